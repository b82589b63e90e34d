/*
 * Formats, saves and loads the four identity fields of a display object, each under its own key
 * below the path made of the prefix and the name.
 */
#include "display/KVBase.h"

#include <cinttypes>
#include <cstdio>

#include "display/XmlStore.h"

std::string CKVBase::GetIdentity() const {
  char ids[64];
  // The two numbers need at most 40 characters here, so 64 is enough.
  std::snprintf(ids, sizeof ids, "&Type=%u&ID=%" PRIu64, Type, ID);
  return "Name=" + Name + "&Class=" + Class + ids;
}

void CKVBase::Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const {
  const std::string path = CXmlStore::Path(pathPrefix, name);
  store.SetString(CXmlStore::Path(path, "Name"), Name);
  store.SetString(CXmlStore::Path(path, "Class"), Class);
  store.SetInt(CXmlStore::Path(path, "Type"), static_cast<int64_t>(Type));
  store.SetInt(CXmlStore::Path(path, "ID"), static_cast<int64_t>(ID));
}

void CKVBase::Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store) {
  const std::string path = CXmlStore::Path(pathPrefix, name);
  Name = store.GetString(CXmlStore::Path(path, "Name"), Name);
  Class = store.GetString(CXmlStore::Path(path, "Class"), Class);
  // Type is read back through int64, the type Save wrote it as.
  Type = static_cast<uint32_t>(store.GetInt(CXmlStore::Path(path, "Type"), Type));
  ID = static_cast<uint64_t>(store.GetInt(CXmlStore::Path(path, "ID"), static_cast<int64_t>(ID)));
}

void CKVBase::SetIdentity(const std::string& className, uint32_t type) {
  Class = className;
  Type = type;
  Name.clear();
  // A fresh identity has no name and the no-id value, whatever it held before.
  ID = kNoID;
}
