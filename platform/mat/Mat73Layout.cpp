#include "platform/mat/Mat73Layout.h"

#include <dlfcn.h>
#include <hdf5.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatioLibrary.h"

namespace matlayer {

namespace {

// The HDF5 functions the check uses, from the library matio was linked with
// (found through matio's handle: nothing of HDF5 is linked here).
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
  decltype(&::H5Dget_space) datasetSpace;
  decltype(&::H5Dget_type) datasetType;
  decltype(&::H5Dget_storage_size) storageSize;
  decltype(&::H5Dget_create_plist) createList;
  decltype(&::H5Dread) datasetRead;
  decltype(&::H5Pget_nfilters) filterCount;
  decltype(&::H5Pclose) listClose;
  decltype(&::H5Sget_simple_extent_ndims) rank;
  decltype(&::H5Sget_simple_extent_dims) dims;
  decltype(&::H5Sclose) spaceClose;
  decltype(&::H5Tget_class) typeClass;
  decltype(&::H5Tget_size) typeSize;
  decltype(&::H5Tclose) typeClose;
  decltype(&::H5Rdereference2) dereference;
  hid_t* objectReference;  // H5T_STD_REF_OBJ
};

SHdf5 g_hdf5{};
bool g_resolved = false;

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

void ResolveHdf5() {
  void* library = MatioHandle();
  if (!library) return;
  SHdf5& h = g_hdf5;
  g_resolved = Resolve(library, "H5open", h.open) && Resolve(library, "H5Eget_auto2", h.getAuto) &&
               Resolve(library, "H5Eset_auto2", h.setAuto) && Resolve(library, "H5Eclear2", h.clearErrors) &&
               Resolve(library, "H5Fopen", h.fileOpen) &&
               Resolve(library, "H5Fclose", h.fileClose) && Resolve(library, "H5Fget_filesize", h.fileSize) &&
               Resolve(library, "H5Oopen", h.objectOpen) && Resolve(library, "H5Oclose", h.objectClose) &&
               Resolve(library, "H5Oget_info2", h.objectInfo) && Resolve(library, "H5Gget_info", h.groupInfo) &&
               Resolve(library, "H5Lget_name_by_idx", h.linkName) &&
               Resolve(library, "H5Dget_space", h.datasetSpace) && Resolve(library, "H5Dget_type", h.datasetType) &&
               Resolve(library, "H5Dget_storage_size", h.storageSize) &&
               Resolve(library, "H5Dget_create_plist", h.createList) && Resolve(library, "H5Dread", h.datasetRead) &&
               Resolve(library, "H5Pget_nfilters", h.filterCount) && Resolve(library, "H5Pclose", h.listClose) &&
               Resolve(library, "H5Sget_simple_extent_ndims", h.rank) &&
               Resolve(library, "H5Sget_simple_extent_dims", h.dims) && Resolve(library, "H5Sclose", h.spaceClose) &&
               Resolve(library, "H5Tget_class", h.typeClass) && Resolve(library, "H5Tget_size", h.typeSize) &&
               Resolve(library, "H5Tclose", h.typeClose) && Resolve(library, "H5Rdereference2", h.dereference) &&
               Resolve(library, "H5T_STD_REF_OBJ_g", h.objectReference) && h.open() >= 0;
}

const SHdf5* Hdf5() {
  static std::once_flag once;
  std::call_once(once, ResolveHdf5);
  return g_resolved ? &g_hdf5 : nullptr;
}

// An HDF5 identifier closed with its own close function.
class CHandle {
 public:
  CHandle(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
  ~CHandle() {
    if (m_id >= 0) m_close(m_id);
  }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  hid_t Get() const { return m_id; }
  bool Valid() const { return m_id >= 0; }

 private:
  hid_t m_id;
  herr_t (*m_close)(hid_t);
};

// HDF5's own printing of errors is off while the check runs.
class CQuietErrors {
 public:
  explicit CQuietErrors(const SHdf5& h) : m_h(h) {
    m_h.getAuto(H5E_DEFAULT, &m_function, &m_data);
    m_h.setAuto(H5E_DEFAULT, nullptr, nullptr);
  }
  ~CQuietErrors() { m_h.setAuto(H5E_DEFAULT, m_function, m_data); }
  CQuietErrors(const CQuietErrors&) = delete;
  CQuietErrors& operator=(const CQuietErrors&) = delete;

 private:
  const SHdf5& m_h;
  H5E_auto2_t m_function = nullptr;
  void* m_data = nullptr;
};

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

constexpr int kMaxRank = 32;
// Bytes of the file every object a variable reaches takes at least (the
// reference that reaches it).
constexpr uint64_t kReferenceBytes = sizeof(hobj_ref_t);

class CVariableWalk {
 public:
  CVariableWalk(const SHdf5& h, const std::string& path, uint64_t fileBytes)
      : m_h(h), m_path(path), m_fileBytes(fileBytes) {}

  // The variable (a dataset or a group) and all it reaches.
  bool Variable(hid_t object, const std::string& where) {
    m_topWhere = where;
    m_bytes = 0;
    m_visits = 0;
    return Object(object, 0, where);
  }

  const std::string& Problem() const { return m_problem; }

 private:
  bool Object(hid_t object, int depth, const std::string& where) {
    H5O_info_t info{};
    if (m_h.objectInfo(object, &info, H5O_INFO_BASIC) < 0) return true;  // matio meets it and says why
    if (depth > kMaxNestingDepth)
      return Damaged("its arrays are nested more than " + std::to_string(kMaxNestingDepth) + " deep");
    if (std::find(m_holding.begin(), m_holding.end(), info.addr) != m_holding.end())
      return Damaged("an array refers back to an array holding it");
    if (++m_visits > m_fileBytes / kReferenceBytes + 1)
      return Damaged("it reaches its arrays more often than the file holds references to them");
    m_holding.push_back(info.addr);
    bool ok = true;
    if (info.type == H5O_TYPE_DATASET) ok = Dataset(object, depth, where);
    if (info.type == H5O_TYPE_GROUP) ok = Group(object, depth, where);
    m_holding.pop_back();
    return ok;
  }

  bool Group(hid_t group, int depth, const std::string& where) {
    H5G_info_t info{};
    if (m_h.groupInfo(group, &info) < 0) return true;
    for (hsize_t i = 0; i < info.nlinks; ++i) {
      const std::string name = LinkName(group, i);
      CHandle child(m_h.objectOpen(group, name.c_str(), H5P_DEFAULT), m_h.objectClose);
      if (!child.Valid()) continue;
      if (!Object(child.Get(), depth + 1, Nested(depth, "field \"" + name + "\" of " + where))) return false;
    }
    return true;
  }

  bool Dataset(hid_t dataset, int depth, const std::string& where) {
    CHandle space(m_h.datasetSpace(dataset), m_h.spaceClose);
    CHandle type(m_h.datasetType(dataset), m_h.typeClose);
    CHandle creation(m_h.createList(dataset), m_h.listClose);
    if (!space.Valid() || !type.Valid() || !creation.Valid()) return true;
    const int rank = m_h.rank(space.Get());
    if (rank < 0 || rank > kMaxRank) return Damaged("an array has " + std::to_string(rank) + " dimensions");
    hsize_t dims[kMaxRank] = {};
    if (rank > 0 && m_h.dims(space.Get(), dims, nullptr) < 0) return true;
    uint64_t count = 1;
    std::string declared;
    // HDF5 keeps MATLAB's dimensions last to first.
    for (int i = rank - 1; i >= 0; --i) {
      count = SaturatingProduct(count, dims[i]);
      declared += (declared.empty() ? "" : " x ") + std::to_string(dims[i]);
    }
    const uint64_t bytes = SaturatingProduct(count, m_h.typeSize(type.Get()));
    const uint64_t stored = m_h.storageSize(dataset);
    const uint64_t held = m_h.filterCount(creation.Get()) > 0 ? SaturatingProduct(stored, kMaxDeflateRatio) : stored;
    m_bytes = bytes > UINT64_MAX - m_bytes ? UINT64_MAX : m_bytes + bytes;
    if (bytes > held || m_bytes > SaturatingProduct(m_fileBytes, kMaxDeflateRatio)) {
      m_problem = where + " of " + m_path + " declares " + declared + " elements, more than the " +
                  std::to_string(stored) + " bytes the file holds for it can give";
      return false;
    }
    if (m_h.typeClass(type.Get()) != H5T_REFERENCE || count == 0) return true;
    // A cell: each reference leads to an element (its data held above).
    std::vector<hobj_ref_t> references(static_cast<size_t>(count));
    if (m_h.datasetRead(dataset, *m_h.objectReference, H5S_ALL, H5S_ALL, H5P_DEFAULT, references.data()) < 0)
      return true;
    for (size_t i = 0; i < references.size(); ++i) {
      CHandle element(m_h.dereference(dataset, H5P_DEFAULT, H5R_OBJECT, &references[i]), m_h.objectClose);
      if (!element.Valid()) continue;
      if (!Object(element.Get(), depth + 1, Nested(depth, "element " + std::to_string(i + 1) + " of " + where)))
        return false;
    }
    return true;
  }

  std::string LinkName(hid_t group, hsize_t index) const {
    const ssize_t length = m_h.linkName(group, ".", H5_INDEX_NAME, H5_ITER_INC, index, nullptr, 0, H5P_DEFAULT);
    if (length <= 0) return {};
    std::string name(static_cast<size_t>(length) + 1, '\0');
    m_h.linkName(group, ".", H5_INDEX_NAME, H5_ITER_INC, index, name.data(), name.size(), H5P_DEFAULT);
    name.resize(static_cast<size_t>(length));
    return name;
  }

  // Arrays deep down are named by their depth.
  std::string Nested(int depth, std::string where) const {
    return depth + 1 > 3 ? "an array " + std::to_string(depth + 1) + " deep in " + m_topWhere : where;
  }

  bool Damaged(const std::string& what) {
    m_problem = m_topWhere + " of " + m_path + " is damaged: " + what;
    return false;
  }

  const SHdf5& m_h;
  const std::string& m_path;
  uint64_t m_fileBytes;
  std::string m_topWhere;
  uint64_t m_bytes = 0;   // declared by the arrays of the variable so far
  uint64_t m_visits = 0;  // arrays of the variable reached so far
  std::vector<haddr_t> m_holding;
  std::string m_problem;
};

}  // namespace

std::string CheckMat73Arrays(const std::string& path, size_t& variables) {
  variables = 0;
  const SHdf5* h = Hdf5();
  if (!h) return "";
  CQuietErrors quiet(*h);
  // Read only: H5F_ACC_RDONLY without the call to the library its macro makes.
  constexpr unsigned kReadOnly = 0x0000u;
  CHandle file(h->fileOpen(path.c_str(), kReadOnly, H5P_DEFAULT), h->fileClose);
  if (!file.Valid()) return "";
  hsize_t fileBytes = 0;
  H5G_info_t root{};
  if (h->fileSize(file.Get(), &fileBytes) < 0 || h->groupInfo(file.Get(), &root) < 0) return "";
  CVariableWalk walk(*h, path, fileBytes);
  for (hsize_t i = 0; i < root.nlinks; ++i) {
    const ssize_t length = h->linkName(file.Get(), ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    std::string name(static_cast<size_t>(std::max<ssize_t>(length, 0)) + 1, '\0');
    if (length > 0) h->linkName(file.Get(), ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(), name.size(), H5P_DEFAULT);
    name.resize(static_cast<size_t>(std::max<ssize_t>(length, 0)));
    // matio reads the cells' elements through their references only.
    if (name == "#refs#" || name == "#subsystem#") continue;
    // One that cannot even be named is one matio cannot read either.
    ++variables;
    if (name.empty()) continue;
    CHandle variable(h->objectOpen(file.Get(), name.c_str(), H5P_DEFAULT), h->objectClose);
    if (!variable.Valid()) continue;
    if (!walk.Variable(variable.Get(), "variable \"" + name + "\"")) return walk.Problem();
  }
  return "";
}

void ClearMat73Errors() {
  if (const SHdf5* h = Hdf5()) h->clearErrors(H5E_DEFAULT);
}

}  // namespace matlayer
