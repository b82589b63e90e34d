#pragma once

// A settings file of the recording model (a private-profile file): typed
// reading that keeps the first damaged value it meets, and writing that keeps
// the first failure.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Profile.h"

class CModelSettings {
 public:
  explicit CModelSettings(const std::string& path) : m_sPath(path) {}

  bool Has(const std::string& section, const std::string& key) const;
  std::string Text(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // The numbers of a value, separated by blanks or commas. A value that is
  // there but does not hold count numbers (each within 32 bits) is damage: it is recorded
  // and the defaults come back.
  std::vector<double> Numbers(const std::string& section, const std::string& key, size_t count,
                              const std::vector<double>& defaults);
  double Number(const std::string& section, const std::string& key, double defaultValue);
  // A whole number within [low, high] (damage otherwise).
  int32_t Int(const std::string& section, const std::string& key, int32_t defaultValue, int64_t low = INT32_MIN,
              int64_t high = UINT32_MAX);

  void Fail(const std::string& message);
  bool Failed() const { return m_bFailed; }
  const std::string& Error() const { return m_sError; }

  // Writing: the keys are kept and go to the file in one write by Flush.
  void Put(const std::string& section, const std::string& key, const std::string& value);
  bool Flush();

  // "%.<decimals>f" of v, or more digits when that text would not read back
  // as the same float.
  static std::string Float(double v, int decimals);
  // printf into a string.
  static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

 private:
  // The file read once, on the first look-up; a Flush reads it again.
  const CProfileSnapshot& File() const;

  std::string m_sPath;
  mutable CProfileSnapshot m_file;
  mutable bool m_bRead = false;
  mutable bool m_bFailed = false;
  mutable std::string m_sError;
  std::vector<SProfileEntry> m_pending;
};

// A number read by Numbers as a 32-bit integer (truncated; wraps like the
// file's unsigned fields).
inline int32_t WholeOf(double v) { return static_cast<int32_t>(static_cast<int64_t>(v)); }

// Section names: "BOARD 1", "CHANNEL 10001", ...
std::string SettingsSection(const char* kind, int number);
