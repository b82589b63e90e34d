// Chosen variables of a MAT 7.3 file, read through HDF5 itself: matio would
// read every variable's attributes (a structure's field names among them)
// before the one asked for.
#include <algorithm>
#include <cstring>

#include "platform/mat/Hdf5Library.h"
#include "platform/mat/Mat73Reach.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatSelectiveReader.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

namespace {

constexpr int kMaxRank = 32;
// Longer names than MATLAB's are no variable's.
constexpr ssize_t kMaxLinkName = 4096;
// MATLAB's class names are short.
constexpr size_t kMaxClassName = 64;

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

mxClassID ClassNamed(const std::string& name) {
  static const struct {
    const char* name;
    mxClassID id;
  } kClasses[] = {{"double", mxDOUBLE_CLASS}, {"char", mxCHAR_CLASS},     {"single", mxSINGLE_CLASS},
                  {"int8", mxINT8_CLASS},     {"uint8", mxUINT8_CLASS},   {"int16", mxINT16_CLASS},
                  {"uint16", mxUINT16_CLASS}, {"int32", mxINT32_CLASS},   {"uint32", mxUINT32_CLASS},
                  {"int64", mxINT64_CLASS},   {"uint64", mxUINT64_CLASS}, {"cell", mxCELL_CLASS},
                  {"struct", mxSTRUCT_CLASS}};
  for (const auto& c : kClasses)
    if (name == c.name) return c.id;
  return mxUNKNOWN_CLASS;
}

// The root's link at index of the names listed; false when its name could
// not be read.
bool RootLinkName(const std::vector<std::string>& names, hsize_t index, std::string& name) {
  if (index >= names.size() || names[index].size() > static_cast<size_t>(kMaxLinkName)) return false;
  name = names[index];
  return true;
}

// Where MATLAB keeps the contents of cells and objects: never read here.
bool IsHiddenGroup(const std::string& name) { return name == "#refs#" || name == "#subsystem#"; }

// Every variable of the file, before any is read: its link leads to an
// object of the file (a soft one to one of the wanted variables), and a
// dataset keeps its data in the file. "" when so; else what leads out,
// naming the variable.
std::string CheckRootLinks(const SHdf5& h, hid_t file, const std::string& path, const std::vector<std::string>& names,
                           const std::vector<std::string>& wanted) {
  for (hsize_t i = 0; i < names.size(); ++i) {
    std::string name;
    // One that cannot be named is refused when it is met.
    if (!RootLinkName(names, i, name) || name.empty() || IsHiddenGroup(name)) continue;
    const std::string where = "variable \"" + name + "\" of " + path + " ";
    std::vector<std::string> target;
    if (const std::string problem = LinkLeavingFile(h, file, name, &target); !problem.empty()) return where + problem;
    H5L_info_t link{};
    if (h.linkInfo(file, name.c_str(), &link, H5P_DEFAULT) >= 0 && link.type == H5L_TYPE_SOFT &&
        (target.size() != 1 || std::find(wanted.begin(), wanted.end(), target[0]) == wanted.end())) {
      std::string to = "/", names;
      for (size_t t = 0; t < target.size(); ++t) to += (t ? "/" : "") + target[t];
      for (size_t w = 0; w < wanted.size(); ++w)
        names += (w == 0 ? " " : w + 1 == wanted.size() ? " and " : ", ") + wanted[w];
      return where + "is a link to \"" + to + "\"" + (names.empty() ? "" : ", which is none of the variables" + names);
    }
    CHdf5Handle object(h.objectOpen(file, name.c_str(), H5P_DEFAULT), h.objectClose);
    H5O_info_t info{};
    if (!object.Valid() || h.objectInfo(object.Get(), &info, H5O_INFO_BASIC) < 0 || info.type != H5O_TYPE_DATASET)
      continue;
    if (const std::string problem = DataLeavingFile(h, object.Get()); !problem.empty()) return where + problem;
  }
  return "";
}

class CMat73Selective : public CMatSelectiveReader {
 public:
  CMat73Selective(const SHdf5& h, std::string path, hid_t file, uint64_t fileBytes, hsize_t links,
                  std::vector<std::string> names, std::string problem)
      : m_h(h),
        m_path(std::move(path)),
        m_file(file, h.fileClose),
        m_fileBytes(fileBytes),
        m_links(links),
        m_names(std::move(names)) {
    m_error = std::move(problem);
  }

  bool Next(SMatVariableInfo& info) override {
    CHdf5QuietErrors quiet(m_h);
    m_variable.reset();
    info = {};
    while (m_error.empty() && m_nextLink < m_links) {
      const hsize_t index = m_nextLink++;
      m_number = m_variables + 1;
      m_name.clear();
      std::string name;
      if (!RootLinkName(m_names, index, name)) return Fail("cannot be read: its name cannot be read");
      if (IsHiddenGroup(name)) continue;
      m_variables = m_number;
      info.name = name;
      m_name = name;
      if (name.empty()) return Fail("cannot be read: it has no name");
      m_variable =
          std::make_unique<CHdf5Handle>(m_h.objectOpen(m_file.Get(), name.c_str(), H5P_DEFAULT), m_h.objectClose);
      H5O_info_t object{};
      if (!m_variable->Valid() || m_h.objectInfo(m_variable->Get(), &object, H5O_INFO_BASIC) < 0)
        return Fail("cannot be read");
      if (object.type != H5O_TYPE_DATASET) {
        // Structures, objects and sparse arrays are groups: none is read.
        info.classId = mxSTRUCT_CLASS;
        info.dims = {1, 1};
        info.count = 1;
        m_info = info;
        return true;
      }
      if (!Describe(info)) return false;
      m_info = info;
      return true;
    }
    return false;
  }

  MxArrayPtr Read() override {
    CHdf5QuietErrors quiet(m_h);
    if (!m_variable || !m_error.empty()) return nullptr;
    const std::string where = "variable \"" + m_info.name + "\" of " + m_path;
    if (m_info.classId != mxDOUBLE_CLASS && m_info.classId != mxCHAR_CLASS) {
      m_error = where + " is no double or char array";
      return nullptr;
    }
    std::vector<mwSize> dims(m_info.dims.begin(), m_info.dims.end());
    if (m_info.count == 0) return MxArrayPtr(MakeArray(m_info.classId, dims.data(), dims.size()).release());
    const hid_t dataset = m_variable->Get();
    CHdf5Handle type(m_h.datasetType(dataset), m_h.typeClose);
    CHdf5Handle creation(m_h.createList(dataset), m_h.listClose);
    if (!type.Valid() || !creation.Valid()) return Damaged(where, "its type cannot be read");
    // The data must be there, compressed at most as deflate can.
    const uint64_t bytes = SaturatingProduct(m_info.count, m_h.typeSize(type.Get()));
    const uint64_t stored = m_h.storageSize(dataset);
    const uint64_t held = m_h.filterCount(creation.Get()) > 0 ? SaturatingProduct(stored, kMaxDeflateRatio) : stored;
    if (bytes > held || bytes > SaturatingProduct(m_fileBytes, kMaxDeflateRatio)) {
      m_error = where + " declares " + Declared() + " elements, more than the " + std::to_string(stored) +
                " bytes the file holds for it can give";
      return nullptr;
    }
    const H5T_class_t typeClass = m_h.typeClass(type.Get());
    hid_t memory = m_info.classId == mxDOUBLE_CLASS ? *m_h.nativeDouble : *m_h.nativeUint16;
    std::unique_ptr<CHdf5Handle> realPart;
    if (typeClass == H5T_COMPOUND && m_info.classId == mxDOUBLE_CLASS) {
      // A complex array: its real part.
      if (m_h.memberIndex(type.Get(), "real") < 0) return Damaged(where, "its values are of no known type");
      realPart = std::make_unique<CHdf5Handle>(m_h.typeCreate(H5T_COMPOUND, sizeof(double)), m_h.typeClose);
      if (!realPart->Valid() || m_h.typeInsert(realPart->Get(), "real", 0, *m_h.nativeDouble) < 0)
        return Damaged(where, "its values are of no known type");
      memory = realPart->Get();
    } else if (typeClass != H5T_INTEGER && typeClass != H5T_FLOAT) {
      return Damaged(where, "its values are of no known type");
    }
    std::unique_ptr<mxArray> array = MakeArray(m_info.classId, dims.data(), dims.size());
    if (!array) {
      m_error = "Not enough memory to read " + where;
      return nullptr;
    }
    if (m_h.datasetRead(dataset, memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, array->data.get()) < 0)
      return Damaged(where, "its values cannot be read");
    return MxArrayPtr(array.release());
  }

 private:
  // Class and dimensions of a dataset, from its own attributes when they
  // are short fixed-length texts or numbers.
  bool Describe(SMatVariableInfo& info) {
    const hid_t dataset = m_variable->Get();
    CHdf5Handle space(m_h.datasetSpace(dataset), m_h.spaceClose);
    if (!space.Valid()) return Fail("cannot be read");
    const int rank = m_h.rank(space.Get());
    if (rank < 0 || rank > kMaxRank)
      return Fail("cannot be read: it is damaged: it has " + std::to_string(rank) + " dimensions");
    hsize_t dims[kMaxRank] = {};
    if (rank > 0 && m_h.dims(space.Get(), dims, nullptr) < 0) return Fail("cannot be read");
    // HDF5 keeps MATLAB's dimensions last to first; a scalar has none.
    info.count = rank == 0 ? static_cast<uint64_t>(std::max<hssize_t>(m_h.points(space.Get()), 0)) : 1;
    for (int i = rank - 1; i >= 0; --i) {
      info.dims.push_back(dims[i]);
      info.count = SaturatingProduct(info.count, dims[i]);
    }
    if (rank == 0) info.dims = {info.count, info.count};
    if (info.dims.size() == 1) info.dims.push_back(1);
    std::string className;
    info.classId = TextAttribute("MATLAB_class", className) ? ClassNamed(className) : mxUNKNOWN_CLASS;
    // An empty array keeps its dimensions as its values.
    uint64_t empty = 0;
    if (NumberAttribute("MATLAB_empty", empty) && empty != 0) {
      info.count = 0;
      info.dims = {0, 0};
    }
    return true;
  }

  // A scalar attribute of fixed-length text, read as it is stored.
  bool TextAttribute(const char* name, std::string& text) {
    const hid_t object = m_variable->Get();
    if (m_h.attributeExists(object, name) <= 0) return false;
    CHdf5Handle attribute(m_h.attributeOpen(object, name, H5P_DEFAULT), m_h.attributeClose);
    if (!attribute.Valid()) return false;
    CHdf5Handle type(m_h.attributeType(attribute.Get()), m_h.typeClose);
    CHdf5Handle space(m_h.attributeSpace(attribute.Get()), m_h.spaceClose);
    if (!type.Valid() || !space.Valid() || m_h.typeClass(type.Get()) != H5T_STRING ||
        m_h.isVariableString(type.Get()) != 0 || m_h.points(space.Get()) != 1)
      return false;
    const size_t size = m_h.typeSize(type.Get());
    if (size == 0 || size > kMaxClassName) return false;
    std::vector<char> bytes(size + 1, '\0');
    if (m_h.attributeRead(attribute.Get(), type.Get(), bytes.data()) < 0) return false;
    text.assign(bytes.data(), strnlen(bytes.data(), size));
    return true;
  }

  // A scalar integer attribute.
  bool NumberAttribute(const char* name, uint64_t& value) {
    const hid_t object = m_variable->Get();
    if (m_h.attributeExists(object, name) <= 0) return false;
    CHdf5Handle attribute(m_h.attributeOpen(object, name, H5P_DEFAULT), m_h.attributeClose);
    if (!attribute.Valid()) return false;
    CHdf5Handle type(m_h.attributeType(attribute.Get()), m_h.typeClose);
    CHdf5Handle space(m_h.attributeSpace(attribute.Get()), m_h.spaceClose);
    if (!type.Valid() || !space.Valid() || m_h.typeClass(type.Get()) != H5T_INTEGER || m_h.points(space.Get()) != 1)
      return false;
    return m_h.attributeRead(attribute.Get(), *m_h.nativeUint64, &value) >= 0;
  }

  std::string Declared() const {
    std::string text;
    for (uint64_t d : m_info.dims) text += (text.empty() ? "" : " x ") + std::to_string(d);
    return text;
  }

  bool Fail(const std::string& what) {
    m_error = (m_name.empty() ? "Variable " + std::to_string(m_number) : "variable \"" + m_name + "\"") + " of " +
              m_path + " " + what;
    m_variable.reset();
    return false;
  }

  MxArrayPtr Damaged(const std::string& where, const std::string& what) {
    m_error = where + " is damaged: " + what;
    return nullptr;
  }

  const SHdf5& m_h;
  std::string m_path;
  CHdf5Handle m_file;
  uint64_t m_fileBytes;
  hsize_t m_links;                   // as the root says
  std::vector<std::string> m_names;  // of the root's links, listed once
  hsize_t m_nextLink = 0;
  size_t m_variables = 0;                   // met so far
  size_t m_number = 0;                      // of the one being met
  std::string m_name;                       // of the one being met, once known
  std::unique_ptr<CHdf5Handle> m_variable;  // the one Next gave
  SMatVariableInfo m_info;
};

}  // namespace

std::unique_ptr<CMatSelectiveReader> OpenMat73Selective(const std::string& path, const std::vector<std::string>& wanted,
                                                        std::string& error) {
  const SHdf5* h = Hdf5();
  if (!h) {
    error = "MATLAB 7.3 files cannot be read: the HDF5 library is not available";
    return nullptr;
  }
  CHdf5QuietErrors quiet(*h);
  const hid_t file = h->fileOpen(path.c_str(), kHdf5ReadOnly, H5P_DEFAULT);
  if (file < 0) {
    error = "The file " + path + " is not a MAT file";
    return nullptr;
  }
  hsize_t fileBytes = 0;
  H5G_info_t root{};
  if (h->fileSize(file, &fileBytes) < 0 || h->groupInfo(file, &root) < 0) {
    h->fileClose(file);
    error = "The file " + path + " is not a MAT file (its variables cannot be listed)";
    return nullptr;
  }
  std::vector<std::string> names = LinkNames(*h, file);
  std::string problem = CheckRootLinks(*h, file, path, names, wanted);
  return std::make_unique<CMat73Selective>(*h, path, file, fileBytes, root.nlinks, std::move(names),
                                           std::move(problem));
}

}  // namespace matlayer
