/*
 * Reads and writes model settings kept in a profile file. The file is read lazily into a snapshot
 * the first time a value is asked for. Text values are parsed into numbers with bounds checks. Put
 * only queues writes, and Flush writes them together, then forces the next lookup to re-read the
 * file. The first failure's message is kept as the error, and after any failure Flush writes
 * nothing.
 */
#include "recording/ModelSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/FormatText.h"
#include "platform/Profile.h"

namespace {

// A marker no settings value holds, to tell an absent key from an empty one.
constexpr const char* kAbsent = "\x01";
// Every value of a settings file fits 32 bits.
constexpr double kLargest = 4294967295.0;

}  // namespace

// m_bRead is set even when the read fails, so the file is not tried again until Flush clears it. A
// failed read that reports no error text is not recorded as a failure.
const CProfileSnapshot& CModelSettings::File() const {
  if (!m_bRead) {
    if (!m_file.Read(m_sPath) && !m_file.Error().empty() && !m_bFailed) {
      m_sError = m_file.Error();
      m_bFailed = true;
    }
    m_bRead = true;
  }
  return m_file;
}

bool CModelSettings::Has(const std::string& section, const std::string& key) const {
  // The kAbsent marker tells a key that is missing apart from one that is present but empty.
  return File().GetString(section, key, kAbsent) != kAbsent;
}

std::string CModelSettings::Text(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return File().GetString(section, key, defaultValue);
}

std::vector<double> CModelSettings::Numbers(const std::string& section, const std::string& key, size_t count,
                                            const std::vector<double>& defaults) {
  const std::string text = File().GetString(section, key, kAbsent);
  if (text == kAbsent) return defaults;
  std::vector<double> values;
  const char* p = text.c_str();
  // Reads up to count numbers separated by spaces, tabs or commas, and ignores any text after
  // them. It stops at the first text that is not a number, or at a number whose magnitude exceeds
  // kLargest or is NaN. For "1, 2.5", count 2 gives {1, 2.5}, while count 3 fails and returns
  // defaults.
  while (values.size() < count) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || !(std::fabs(v) <= kLargest)) break;
    values.push_back(v);
    p = end;
  }
  if (values.size() < count) {
    Fail("[" + section + "] " + key + "=" + text + ": expected " + std::to_string(count) + " number" +
         (count > 1 ? "s" : ""));
    return defaults;
  }
  return values;
}

double CModelSettings::Number(const std::string& section, const std::string& key, double defaultValue) {
  // An absent key yields defaultValue, because it becomes Numbers' one-element default.
  return Numbers(section, key, 1, {defaultValue})[0];
}

int32_t CModelSettings::Int(const std::string& section, const std::string& key, int32_t defaultValue, int64_t low,
                            int64_t high) {
  const double v = Number(section, key, defaultValue);
  // The value must be whole and within low..high, so 3.5 or a value above high fails and returns
  // defaultValue.
  if (v != std::trunc(v) || v < static_cast<double>(low) || v > static_cast<double>(high)) {
    Fail("[" + section + "] " + key + ": " + Text(section, key, "") + " is not a whole number from " +
         std::to_string(low) + " to " + std::to_string(high));
    return defaultValue;
  }
  // Passing through uint32_t keeps the low 32 bits, so 4294967295, where high allows it, comes
  // back as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

void CModelSettings::Fail(const std::string& message) {
  // Only the first failure's message is kept; later failures only keep m_bFailed set.
  if (!m_bFailed) m_sError = message;
  m_bFailed = true;
}

void CModelSettings::Put(const std::string& section, const std::string& key, const std::string& value) {
  m_pending.push_back({section, key, value});
}

bool CModelSettings::Flush() {
  // After any earlier failure the queued writes are dropped unwritten. Clearing m_bRead makes the
  // next lookup see the file as written.
  if (!m_bFailed && !m_pending.empty() && !WritePrivateProfileStrings(m_pending, m_sPath))
    Fail(m_sPath + " could not be written");
  m_pending.clear();
  m_bRead = false;
  return !m_bFailed;
}

std::string CModelSettings::Float(double v, int decimals) {
  std::string text = Format("%.*f", decimals, v);
  // Fixed decimals are used only if they read back as the same float; otherwise %.9g is used. For
  // example, 0.0001 with 2 decimals gives "0.00", which differs, so "0.0001" is written.
  if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != static_cast<float>(v)) text = Format("%.9g", v);
  return text;
}

std::string CModelSettings::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

// For example, ("Board", 2) gives "Board 2".
std::string SettingsSection(const char* kind, int number) { return std::string(kind) + " " + std::to_string(number); }
