// Chosen variables of a MAT 7.3 file, read through HDF5 itself: matio would
// read every variable's attributes (a structure's field names among them)
// before the one asked for.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/mat/Hdf5Library.h"
#include "platform/mat/Mat73Reach.h"
#include "platform/mat/Mat73RootHeap.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatSelectiveReader.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

namespace {

constexpr int kMaxRank = 32;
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
  } kClasses[] = {{"double", mxDOUBLE_CLASS}, {"char", mxCHAR_CLASS},      {"single", mxSINGLE_CLASS},
                  {"int8", mxINT8_CLASS},     {"uint8", mxUINT8_CLASS},    {"int16", mxINT16_CLASS},
                  {"uint16", mxUINT16_CLASS}, {"int32", mxINT32_CLASS},    {"uint32", mxUINT32_CLASS},
                  {"int64", mxINT64_CLASS},   {"uint64", mxUINT64_CLASS},  {"cell", mxCELL_CLASS},
                  {"struct", mxSTRUCT_CLASS}, {"logical", mxLOGICAL_CLASS}};
  for (const auto& c : kClasses)
    if (name == c.name) return c.id;
  return mxUNKNOWN_CLASS;
}

// The root's link at index of the names listed; false when its name could
// not be read (the listing stopped before it). A name of any length is read:
// a long one is no wanted variable's, and is passed over as any other.
bool RootLinkName(const std::vector<std::string>& names, hsize_t index, std::string& name) {
  if (index >= names.size()) return false;
  name = names[index];
  return true;
}

// Where MATLAB keeps the contents of cells and objects: never read here.
bool IsHiddenGroup(const std::string& name) { return name == "#refs#" || name == "#subsystem#"; }

class CMat73Selective : public CMatSelectiveReader {
 public:
  // file: taken over. links: how many the root holds; names and types:
  // those of its links that could be listed.
  CMat73Selective(const SHdf5& h, std::string path, hid_t file, uint64_t fileBytes, hsize_t links,
                  std::vector<std::string> names, std::vector<H5L_type_t> types)
      : m_h(h),
        m_path(std::move(path)),
        m_file(file, h.fileClose),
        m_fileBytes(fileBytes),
        m_links(links),
        m_names(std::move(names)),
        m_types(std::move(types)) {}

  // Every variable of the file, before any is read, from the root's links:
  // none leads into another file, a soft one leads to one of the wanted
  // variables. Only the wanted ones are opened: each is described, and must
  // keep its data in the file. The others are named by their links alone;
  // a lone one is described too (never refused), so that it is named by its
  // class. False, with Error() naming the variable, when one leads out.
  bool Survey(const std::vector<std::string>& wanted) {
    CHdf5QuietErrors quiet(m_h);
    m_seen.clear();
    m_wanted = wanted;
    std::vector<hsize_t> passedOver;
    for (hsize_t i = 0; i < m_names.size(); ++i) {
      std::string name;
      // One that cannot be named is refused when it is met.
      if (!RootLinkName(m_names, i, name) || name.empty() || IsHiddenGroup(name)) continue;
      const bool wantedName = Wanted(name);
      if (m_types[i] == H5L_TYPE_HARD && !wantedName) {
        passedOver.push_back(i);
        continue;
      }
      const std::string where = "variable \"" + name + "\" of " + m_path + " ";
      if (m_types[i] != H5L_TYPE_HARD) {
        std::vector<std::string> target;
        if (const std::string problem = LinkLeavingFile(m_h, m_file.Get(), name, &target); !problem.empty())
          return Refuse(where + problem);
        if (m_types[i] == H5L_TYPE_SOFT &&
            (target.size() != 1 || std::find(wanted.begin(), wanted.end(), target[0]) == wanted.end())) {
          std::string to = "/", names;
          for (size_t t = 0; t < target.size(); ++t) to += (t ? "/" : "") + target[t];
          for (size_t w = 0; w < wanted.size(); ++w)
            names += (w == 0 ? " " : w + 1 == wanted.size() ? " and " : ", ") + wanted[w];
          return Refuse(where + "is a link to \"" + to + "\"" +
                        (names.empty() ? "" : ", which is none of the variables" + names));
        }
      }
      if (!wantedName) {
        passedOver.push_back(i);
        continue;
      }
      if (!Look(i, name, &where)) return false;
    }
    if (passedOver.size() == 1) Look(passedOver[0], m_names[passedOver[0]], nullptr);
    return true;
  }

  bool Next(SMatVariableInfo& info) override {
    m_current = false;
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
      const auto look = m_seen.find(index);
      if (look == m_seen.end() && !Wanted(name)) {
        info.described = false;
        return true;
      }
      if (look == m_seen.end()) return Fail("cannot be read");
      const SSeen& seen = look->second;
      if (!seen.failure.empty()) return Fail(seen.failure);
      info = seen.info;
      m_info = info;
      m_current = true;
      HeadSeen(info);
      return true;
    }
    return false;
  }

  using CMatSelectiveReader::Read;
  MxArrayPtr Read(MxArrayPtr* imaginary) override {
    if (imaginary) imaginary->reset();
    CHdf5QuietErrors quiet(m_h);
    if (!m_current || !m_error.empty()) return nullptr;
    m_current = false;
    const std::string where = "variable \"" + m_info.name + "\" of " + m_path;
    if (m_info.classId != mxDOUBLE_CLASS && m_info.classId != mxCHAR_CLASS) {
      m_error = where + " is no double or char array";
      return nullptr;
    }
    std::vector<mwSize> dims(m_info.dims.begin(), m_info.dims.end());
    if (m_info.count == 0) return MxArrayPtr(MakeArray(m_info.classId, dims.data(), dims.size()).release());
    CHdf5Handle variable(m_h.objectOpen(m_file.Get(), m_info.name.c_str(), H5P_DEFAULT), m_h.objectClose);
    if (!variable.Valid()) return Damaged(where, "it cannot be opened");
    const hid_t dataset = variable.Get();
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
    const bool complex = typeClass == H5T_COMPOUND && m_info.classId == mxDOUBLE_CLASS;
    if (!complex && typeClass != H5T_INTEGER && typeClass != H5T_FLOAT)
      return Damaged(where, "its values are of no known type");
    // A complex array: its real parts, and its imaginary ones when asked for.
    MxArrayPtr array = complex ? ReadPart(dataset, type.Get(), "real", where)
                               : ReadValues(dataset, m_info.classId == mxDOUBLE_CLASS ? *m_h.nativeDouble
                                                                                     : *m_h.nativeUint16, where);
    if (array && complex && imaginary) {
      *imaginary = ReadPart(dataset, type.Get(), "imag", where);
      if (!*imaginary) array.reset();
    }
    return array;
  }

 private:
  // Opens the variable at index and describes it. where: the variable as
  // named in a refusal of data kept outside the file; null when it is only
  // looked at, for its class (never refused: what cannot be opened or
  // described stays known by its name alone). False when refused.
  bool Look(hsize_t index, const std::string& name, const std::string* where) {
    CHdf5Handle object(m_h.objectOpen(m_file.Get(), name.c_str(), H5P_DEFAULT), m_h.objectClose);
    H5O_info_t info{};
    // A wanted one that cannot be opened is refused when it is met.
    if (!object.Valid() || m_h.objectInfo(object.Get(), &info, H5O_INFO_BASIC) < 0) return true;
    SSeen seen;
    seen.info.name = name;
    if (info.type != H5O_TYPE_DATASET) {
      // Structures, objects and sparse arrays are groups: none is read.
      seen.info.classId = mxSTRUCT_CLASS;
      seen.info.dims = {1, 1};
      seen.info.count = 1;
    } else if (!where) {
      if (!Describe(object.Get(), seen.info, seen.failure)) return true;
    } else {
      if (const std::string problem = DataLeavingFile(m_h, object.Get()); !problem.empty())
        return Refuse(*where + problem);
      Describe(object.Get(), seen.info, seen.failure);
    }
    m_seen[index] = std::move(seen);
    return true;
  }

  bool Wanted(const std::string& name) const {
    return std::find(m_wanted.begin(), m_wanted.end(), name) != m_wanted.end();
  }

  // Class and dimensions of a dataset, from its own attributes when they
  // are short fixed-length texts or numbers.
  bool Describe(hid_t dataset, SMatVariableInfo& info, std::string& failure) {
    CHdf5Handle space(m_h.datasetSpace(dataset), m_h.spaceClose);
    if (!space.Valid()) return Failed(failure, "cannot be read");
    const int rank = m_h.rank(space.Get());
    if (rank < 0 || rank > kMaxRank)
      return Failed(failure, "cannot be read: it is damaged: it has " + std::to_string(rank) + " dimensions");
    hsize_t dims[kMaxRank] = {};
    if (rank > 0 && m_h.dims(space.Get(), dims, nullptr) < 0) return Failed(failure, "cannot be read");
    // HDF5 keeps MATLAB's dimensions last to first; a scalar has none.
    info.count = rank == 0 ? static_cast<uint64_t>(std::max<hssize_t>(m_h.points(space.Get()), 0)) : 1;
    for (int i = rank - 1; i >= 0; --i) {
      info.dims.push_back(dims[i]);
      info.count = SaturatingProduct(info.count, dims[i]);
    }
    if (rank == 0) info.dims = {info.count, info.count};
    if (info.dims.size() == 1) info.dims.push_back(1);
    std::string className;
    info.classId = TextAttribute(dataset, "MATLAB_class", className) ? ClassNamed(className) : mxUNKNOWN_CLASS;
    // An empty array keeps its dimensions as its values.
    uint64_t empty = 0;
    if (NumberAttribute(dataset, "MATLAB_empty", empty) && empty != 0) {
      info.count = 0;
      info.dims = {0, 0};
    }
    return true;
  }

  // A scalar attribute of fixed-length text, read as it is stored.
  bool TextAttribute(hid_t object, const char* name, std::string& text) {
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
  bool NumberAttribute(hid_t object, const char* name, uint64_t& value) {
    if (m_h.attributeExists(object, name) <= 0) return false;
    CHdf5Handle attribute(m_h.attributeOpen(object, name, H5P_DEFAULT), m_h.attributeClose);
    if (!attribute.Valid()) return false;
    CHdf5Handle type(m_h.attributeType(attribute.Get()), m_h.typeClose);
    CHdf5Handle space(m_h.attributeSpace(attribute.Get()), m_h.spaceClose);
    if (!type.Valid() || !space.Valid() || m_h.typeClass(type.Get()) != H5T_INTEGER || m_h.points(space.Get()) != 1)
      return false;
    return m_h.attributeRead(attribute.Get(), *m_h.nativeUint64, &value) >= 0;
  }

  // The values of the dataset as the memory type gives them, into an array
  // of the variable's class and dimensions.
  MxArrayPtr ReadValues(hid_t dataset, hid_t memory, const std::string& where) {
    std::vector<mwSize> dims(m_info.dims.begin(), m_info.dims.end());
    std::unique_ptr<mxArray> array = MakeArray(m_info.classId, dims.data(), dims.size());
    if (!array) {
      m_error = "Not enough memory to read " + where;
      return nullptr;
    }
    if (m_h.datasetRead(dataset, memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, array->data.get()) < 0)
      return Damaged(where, "its values cannot be read");
    return MxArrayPtr(array.release());
  }

  // One member ("real" or "imag") of a complex dataset's values, as doubles.
  MxArrayPtr ReadPart(hid_t dataset, hid_t type, const char* member, const std::string& where) {
    if (m_h.memberIndex(type, member) < 0) return Damaged(where, "its values are of no known type");
    CHdf5Handle part(m_h.typeCreate(H5T_COMPOUND, sizeof(double)), m_h.typeClose);
    if (!part.Valid() || m_h.typeInsert(part.Get(), member, 0, *m_h.nativeDouble) < 0)
      return Damaged(where, "its values are of no known type");
    return ReadValues(dataset, part.Get(), where);
  }

  std::string Declared() const {
    std::string text;
    for (uint64_t d : m_info.dims) text += (text.empty() ? "" : " x ") + std::to_string(d);
    return text;
  }

  bool Fail(const std::string& what) {
    m_error = (m_name.empty() ? "Variable " + std::to_string(m_number) : "variable \"" + m_name + "\"") + " of " +
              m_path + " " + what;
    m_current = false;
    return false;
  }

  static bool Failed(std::string& failure, const std::string& what) {
    failure = what;
    return false;
  }

  bool Refuse(const std::string& why) {
    m_error = why;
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
  hsize_t m_links;                    // as the root says
  std::vector<std::string> m_names;   // of the root's links, listed once
  std::vector<H5L_type_t> m_types;    // of the same links
  std::vector<std::string> m_wanted;  // by the caller
  // What the survey saw of each variable it opened, by its link's index.
  struct SSeen {
    std::string failure;  // why it cannot be read, when so
    SMatVariableInfo info;
  };
  std::unordered_map<hsize_t, SSeen> m_seen;
  hsize_t m_nextLink = 0;
  size_t m_variables = 0;  // met so far
  size_t m_number = 0;     // of the one being met
  std::string m_name;      // of the one being met, once known
  bool m_current = false;  // Next gave m_info, not read yet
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
  std::vector<H5L_type_t> types;
  bool whole = false;
  // Names kept in a heap the file cannot hold cannot be read: HDF5 would
  // first take the memory it declares.
  uint64_t declared = 0;
  std::vector<std::string> names;
  if (Mat73RootHeapFits(path, declared)) names = LinkNames(*h, file, &types, &whole);
  // Counting the root's links walks all of them again: asked only when
  // the listing stopped short, to tell how many could not be named.
  H5G_info_t root{};
  root.nlinks = names.size();
  if (h->fileSize(file, &fileBytes) < 0 || (!whole && h->groupInfo(file, &root) < 0)) {
    h->fileClose(file);
    error = "The file " + path + " is not a MAT file (its variables cannot be listed)";
    return nullptr;
  }
  auto reader =
      std::make_unique<CMat73Selective>(*h, path, file, fileBytes, root.nlinks, std::move(names), std::move(types));
  reader->Survey(wanted);
  return reader;
}

}  // namespace matlayer
