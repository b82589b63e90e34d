#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "display/KVBase.h"

// Settings store of the display objects, addressed by paths of key names
// joined with '^'. It keeps the values in memory; nothing in the program
// saves display state through it, so no adapter state outlives a run.
class CXmlStore {
 public:
  static constexpr int kOk = 0;
  static constexpr int kAbsent = 3;

  // prefix + "^" + key (just key for an empty prefix).
  static std::string Path(const std::string& prefix, const std::string& key);

  int SetInt(const std::string& path, int64_t value);
  int SetBool(const std::string& path, bool value);
  int SetDouble(const std::string& path, double value);
  int SetString(const std::string& path, const std::string& value);
  int SetRect(const std::string& path, const CFloatRect& value);

  // The stored value; an absent path (or one of another kind) gives the
  // fallback and status 3.
  int64_t GetInt(const std::string& path, int64_t fallback = 0);
  bool GetBool(const std::string& path, bool fallback = false);
  double GetDouble(const std::string& path, double fallback = 0);
  std::string GetString(const std::string& path, const std::string& fallback = {});
  CFloatRect GetRect(const std::string& path, const CFloatRect& fallback = {});

  int Status() const { return m_status; }
  size_t Count() const { return m_values.size(); }

 private:
  using Value = std::variant<int64_t, bool, double, std::string, CFloatRect>;
  template <class T>
  T Get(const std::string& path, const T& fallback);
  int Set(const std::string& path, Value value);

  std::map<std::string, Value> m_values;
  int m_status = kOk;
};
