#pragma once

// The functions of the HDF5 library matio was linked with, found through
// matio's handle (nothing of HDF5 is linked here, only its headers are used),
// for reading MAT 7.3 files and checking them before matio does.

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <vector>

namespace matlayer {

struct SHdf5 {
  decltype(&::H5open) open;
  decltype(&::H5Eget_auto2) getAuto;
  decltype(&::H5Eset_auto2) setAuto;
  decltype(&::H5Eclear2) clearErrors;
  decltype(&::H5Fopen) fileOpen;
  decltype(&::H5Fclose) fileClose;
  decltype(&::H5Fget_filesize) fileSize;
  decltype(&::H5Oopen) objectOpen;
  decltype(&::H5Oclose) objectClose;
  decltype(&::H5Oget_info2) objectInfo;
  decltype(&::H5Gget_info) groupInfo;
  decltype(&::H5Lget_name_by_idx) linkName;
  decltype(&::H5Literate) iterateLinks;
  decltype(&::H5Lget_info) linkInfo;
  decltype(&::H5Lget_val) linkValue;
  decltype(&::H5Lunpack_elink_val) unpackExternalLink;
  decltype(&::H5Aexists) attributeExists;
  decltype(&::H5Aopen) attributeOpen;
  decltype(&::H5Aclose) attributeClose;
  decltype(&::H5Aget_type) attributeType;
  decltype(&::H5Aget_space) attributeSpace;
  decltype(&::H5Aread) attributeRead;
  decltype(&::H5Dget_space) datasetSpace;
  decltype(&::H5Dget_type) datasetType;
  decltype(&::H5Dget_storage_size) storageSize;
  decltype(&::H5Dget_create_plist) createList;
  decltype(&::H5Dread) datasetRead;
  decltype(&::H5Pget_nfilters) filterCount;
  decltype(&::H5Pget_layout) layout;
  decltype(&::H5Pget_external_count) externalCount;
  decltype(&::H5Pget_external) external;
  decltype(&::H5Pclose) listClose;
  decltype(&::H5Sget_simple_extent_ndims) rank;
  decltype(&::H5Sget_simple_extent_dims) dims;
  decltype(&::H5Sget_simple_extent_npoints) points;
  decltype(&::H5Sclose) spaceClose;
  decltype(&::H5Tget_class) typeClass;
  decltype(&::H5Tget_size) typeSize;
  decltype(&::H5Tis_variable_str) isVariableString;
  decltype(&::H5Tget_member_index) memberIndex;
  decltype(&::H5Tcreate) typeCreate;
  decltype(&::H5Tinsert) typeInsert;
  decltype(&::H5Tclose) typeClose;
  decltype(&::H5Rdereference2) dereference;
  hid_t* objectReference;  // H5T_STD_REF_OBJ
  hid_t* nativeDouble;     // H5T_NATIVE_DOUBLE
  hid_t* nativeUint16;     // H5T_NATIVE_USHORT
  hid_t* nativeUint64;     // H5T_NATIVE_ULLONG
};

// The functions, resolved once for the process; null when matio is not
// loaded or its HDF5 lacks one of them.
const SHdf5* Hdf5();

// The names of a group's links in the order of their names, listed in one
// pass (asked for by index one at a time, each asking sorts the links of a
// large group anew). Fewer than the group holds when a damaged link stops
// the listing (whole, when given, then says false). The kind of each link
// goes to types, when given.
std::vector<std::string> LinkNames(const SHdf5& h, hid_t group, std::vector<H5L_type_t>* types = nullptr,
                                   bool* whole = nullptr);

// An HDF5 identifier closed with its own close function.
class CHdf5Handle {
 public:
  CHdf5Handle(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
  ~CHdf5Handle() {
    if (m_id >= 0) m_close(m_id);
  }
  CHdf5Handle(const CHdf5Handle&) = delete;
  CHdf5Handle& operator=(const CHdf5Handle&) = delete;
  hid_t Get() const { return m_id; }
  bool Valid() const { return m_id >= 0; }

 private:
  hid_t m_id;
  herr_t (*m_close)(hid_t);
};

// Frees the errors HDF5 kept for the calling thread when it ends. HDF5 keeps
// them until they are cleared, and a thread that ends leaves them allocated:
// every call into HDF5, ours or matio's, runs inside one. h may be null (no
// HDF5), when nothing was called.
class CHdf5ErrorsCleared {
 public:
  explicit CHdf5ErrorsCleared(const SHdf5* h) : m_h(h) {}
  ~CHdf5ErrorsCleared() {
    if (m_h) m_h->clearErrors(H5E_DEFAULT);
  }
  CHdf5ErrorsCleared(const CHdf5ErrorsCleared&) = delete;
  CHdf5ErrorsCleared& operator=(const CHdf5ErrorsCleared&) = delete;

 private:
  const SHdf5* m_h;
};

// HDF5's own printing of errors is off while this lives (on this thread),
// and the errors it kept are freed when it ends.
class CHdf5QuietErrors {
 public:
  explicit CHdf5QuietErrors(const SHdf5& h) : m_h(h), m_cleared(&h) {
    m_h.getAuto(H5E_DEFAULT, &m_function, &m_data);
    m_h.setAuto(H5E_DEFAULT, nullptr, nullptr);
  }
  ~CHdf5QuietErrors() { m_h.setAuto(H5E_DEFAULT, m_function, m_data); }
  CHdf5QuietErrors(const CHdf5QuietErrors&) = delete;
  CHdf5QuietErrors& operator=(const CHdf5QuietErrors&) = delete;

 private:
  const SHdf5& m_h;
  CHdf5ErrorsCleared m_cleared;  // ends after the printing is restored
  H5E_auto2_t m_function = nullptr;
  void* m_data = nullptr;
};

// Read only: H5F_ACC_RDONLY without the call to the library its macro makes.
inline constexpr unsigned kHdf5ReadOnly = 0x0000u;

}  // namespace matlayer
