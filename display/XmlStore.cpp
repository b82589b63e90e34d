/*
 * Keeps typed settings in memory under string paths. Each Set overwrites whatever kind was stored
 * and sets the status to ok; each Get sets it to ok or absent.
 */
#include "display/XmlStore.h"

std::string CXmlStore::Path(const std::string& prefix, const std::string& key) {
  // Path("a", "b") gives "a^b"; Path("", "b") gives "b".
  return prefix.empty() ? key : prefix + "^" + key;
}

int CXmlStore::Set(const std::string& path, Value value) {
  m_values[path] = std::move(value);
  m_status = kOk;
  return kOk;
}

template <class T>
T CXmlStore::Get(const std::string& path, const T& fallback) {
  auto it = m_values.find(path);
  // The kind must match exactly: a value stored with SetInt and read through GetDouble gives the
  // fallback and status 3.
  if (it == m_values.end() || !std::holds_alternative<T>(it->second)) {
    m_status = kAbsent;
    return fallback;
  }
  m_status = kOk;
  return std::get<T>(it->second);
}

int CXmlStore::SetInt(const std::string& path, int64_t value) { return Set(path, value); }
int CXmlStore::SetBool(const std::string& path, bool value) { return Set(path, value); }
int CXmlStore::SetDouble(const std::string& path, double value) { return Set(path, value); }
int CXmlStore::SetString(const std::string& path, const std::string& value) { return Set(path, value); }
int CXmlStore::SetRect(const std::string& path, const CFloatRect& value) { return Set(path, value); }

// Each getter instantiates the template with its own type, so the type of the fallback picks the
// variant alternative.
int64_t CXmlStore::GetInt(const std::string& path, int64_t fallback) { return Get(path, fallback); }
bool CXmlStore::GetBool(const std::string& path, bool fallback) { return Get(path, fallback); }
double CXmlStore::GetDouble(const std::string& path, double fallback) { return Get(path, fallback); }
std::string CXmlStore::GetString(const std::string& path, const std::string& fallback) { return Get(path, fallback); }
CFloatRect CXmlStore::GetRect(const std::string& path, const CFloatRect& fallback) { return Get(path, fallback); }
