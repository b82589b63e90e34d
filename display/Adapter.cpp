/*
 * Implements the base display adapter and the display adapter. Both constructors set the identity
 * name and type. The base destructor detaches the adapter from every window that still lists it.
 * Save and Load first pass through to CKVBase, then handle the parameters under a path built from
 * the prefix and name. SetParams is a chain: EnsureParams creates the adapter's own parameter
 * object on the first call, each level then copies its own fields, and the base sets the ID.
 */
#include "display/Adapter.h"

#include "display/WindowAdapterContainer.h"
#include "display/XmlStore.h"

CAdapter::CAdapter() { SetIdentity("CAdapter", kType); }

CAdapter::~CAdapter() {
  // A window still listing the adapter would route the mouse to freed memory.
  while (CWindowAdapterContainer* window = GetWindowAt(GetWindowCount() - 1)) {
    if (window->Remove(this) != 0) RemoveWindow(window);
  }
}

void CAdapter::Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const {
  CKVBase::Save(pathPrefix, name, store);
  // Before the first SetParams there are no parameters, so only the CKVBase part is written.
  if (m_params) m_params->Save(CXmlStore::Path(pathPrefix, name), store);
}

void CAdapter::Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store) {
  CKVBase::Load(pathPrefix, name, store);
  if (m_params) m_params->Load(CXmlStore::Path(pathPrefix, name), store);
}

void CAdapter::Clear() { m_params.reset(); }

int CAdapter::SetParams(CAdapterParams* params) {
  if (const int result = EnsureParams<CAdapterParams>(params)) return result;
  m_params->ID = params->ID;
  // The ID goes through uint32_t before widening, so it is zero-extended: an ID of -1 becomes
  // 4294967295, not a 64-bit -1.
  ID = static_cast<uint64_t>(static_cast<uint32_t>(params->ID));
  return 0;
}

void CAdapter::CopyParams(CAdapterParams& params) {
  if (m_params) m_params->ID = params.ID;
}

CAdapterDisplay::CAdapterDisplay() { SetIdentity("CAdapterDisplay", kType); }

int CAdapterDisplay::SetParams(CAdapterParams* params) {
  if (const int result = EnsureParams<CAdapterDisplayParams>(params)) return result;
  auto* own = dynamic_cast<CAdapterDisplayParams*>(m_params.get());
  auto* given = dynamic_cast<CAdapterDisplayParams*>(params);
  // Passing the adapter's own parameter object skips the copy, since the fields would only be
  // copied onto themselves.
  if (own && given && own != given) {
    own->ID = given->ID;
    own->Position = given->Position;
    own->ServerID = given->ServerID;
  }
  // The base call passes EnsureParams at once, because the parameters now exist, and then copies
  // the ID.
  return CAdapter::SetParams(params);
}

void CAdapterDisplay::CopyParams(CAdapterParams& params) {
  CAdapter::CopyParams(params);
  auto* own = dynamic_cast<CAdapterDisplayParams*>(m_params.get());
  auto* given = dynamic_cast<CAdapterDisplayParams*>(&params);
  if (own && given) {
    own->Position = given->Position;
    own->ServerID = given->ServerID;
  }
}
