#include "platform/mat/Mat73Layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mat/Hdf5Library.h"
#include "platform/mat/Mat73Reach.h"
#include "platform/mat/Mat73RootHeap.h"
#include "platform/mat/MatDeclaredSize.h"

namespace matlayer {

namespace {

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
    // A link that cannot be named is one matio cannot read either.
    for (const std::string& name : LinkNames(m_h, group)) {
      const std::string field = Nested(depth, "field \"" + name + "\" of " + where);
      if (const std::string problem = LinkLeavingFile(m_h, group, name); !problem.empty())
        return Leaving(field, problem);
      CHdf5Handle child(m_h.objectOpen(group, name.c_str(), H5P_DEFAULT), m_h.objectClose);
      if (!child.Valid()) continue;
      if (!Object(child.Get(), depth + 1, field)) return false;
    }
    return true;
  }

  bool Dataset(hid_t dataset, int depth, const std::string& where) {
    // Before its space: that of a virtual dataset comes from the others.
    if (const std::string problem = DataLeavingFile(m_h, dataset); !problem.empty()) return Leaving(where, problem);
    CHdf5Handle space(m_h.datasetSpace(dataset), m_h.spaceClose);
    CHdf5Handle type(m_h.datasetType(dataset), m_h.typeClose);
    CHdf5Handle creation(m_h.createList(dataset), m_h.listClose);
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
      CHdf5Handle element(m_h.dereference(dataset, H5P_DEFAULT, H5R_OBJECT, &references[i]), m_h.objectClose);
      if (!element.Valid()) continue;
      if (!Object(element.Get(), depth + 1, Nested(depth, "element " + std::to_string(i + 1) + " of " + where)))
        return false;
    }
    return true;
  }

  // Arrays deep down are named by their depth.
  std::string Nested(int depth, std::string where) const {
    return depth + 1 > 3 ? "an array " + std::to_string(depth + 1) + " deep in " + m_topWhere : where;
  }

  bool Leaving(const std::string& where, const std::string& what) {
    m_problem = where + " of " + m_path + " " + what;
    return false;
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
  CHdf5QuietErrors quiet(*h);
  CHdf5Handle file(h->fileOpen(path.c_str(), kHdf5ReadOnly, H5P_DEFAULT), h->fileClose);
  if (!file.Valid()) return "";
  hsize_t fileBytes = 0;
  H5G_info_t root{};
  if (h->fileSize(file.Get(), &fileBytes) < 0 || h->groupInfo(file.Get(), &root) < 0) return "";
  CVariableWalk walk(*h, path, fileBytes);
  // Names kept in a heap the file cannot hold: HDF5 would first take the
  // memory it declares.
  uint64_t declared = 0;
  if (!Mat73RootHeapFits(path, declared))
    return "the names of the variables of " + path + " declare " + std::to_string(declared) +
           " bytes, more than the file holds";
  const std::vector<std::string> names = LinkNames(*h, file.Get());
  // Those that cannot even be named are ones matio cannot read either.
  if (root.nlinks > names.size()) variables += static_cast<size_t>(root.nlinks - names.size());
  for (const std::string& name : names) {
    // matio reads the cells' elements through their references only.
    if (name == "#refs#" || name == "#subsystem#") continue;
    ++variables;
    if (name.empty()) continue;
    if (const std::string problem = LinkLeavingFile(*h, file.Get(), name); !problem.empty())
      return "variable \"" + name + "\" of " + path + " " + problem;
    CHdf5Handle variable(h->objectOpen(file.Get(), name.c_str(), H5P_DEFAULT), h->objectClose);
    if (!variable.Valid()) continue;
    if (!walk.Variable(variable.Get(), "variable \"" + name + "\"")) return walk.Problem();
  }
  return "";
}

}  // namespace matlayer
