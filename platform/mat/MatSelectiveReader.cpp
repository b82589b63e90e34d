#include "platform/mat/MatSelectiveReader.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/BinaryFile.h"
#include "platform/FileCause.h"
#include "platform/LeBytes.h"
#include "platform/mat/Mat4Layout.h"
#include "platform/mat/Mat5ArrayReader.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MatioBridge.h"

namespace matlayer {

namespace {

mxClassID ClassOfMat5(uint32_t classId) {
  switch (classId) {
    case mxCELL_CLASS:
    case 16:  // function handles, held like cells
      return mxCELL_CLASS;
    case mxSTRUCT_CLASS:
    case 3:  // objects
      return mxSTRUCT_CLASS;
    default:
      return classId == mxCHAR_CLASS || (classId >= mxDOUBLE_CLASS && classId <= mxUINT64_CLASS)
                 ? static_cast<mxClassID>(classId)
                 : mxUNKNOWN_CLASS;
  }
}

SMatVariableInfo InfoOfMat5(const SMat5ArrayHead& head) {
  SMatVariableInfo info;
  info.name = head.name;
  info.classId = head.logical ? mxLOGICAL_CLASS : ClassOfMat5(head.classId);
  info.dims = head.dims;
  info.count = head.count;
  while (info.dims.size() < 2) info.dims.push_back(info.dims.empty() ? 0 : 1);
  return info;
}

// MAT 4 and 5 files: their variables listed and looked at by our own
// parsing. A MAT 5 variable asked for is read straight from its element;
// matio reads MAT 4 files one variable after the other (passing over the
// header of those not asked for).
class CMatioSelective : public CMatSelectiveReader {
 public:
  CMatioSelective(std::string path, mat_t* mat) : m_path(std::move(path)), m_mat(mat) {}
  ~CMatioSelective() override {
    if (m_mat) Matio().Close(m_mat);
  }

  // The elements listed in one pass; the file stays open for the heads.
  void ListMat5() {
    std::string why;
    const EFileCause cause = m_file.Open(m_path, CBinaryFile::eRead);
    if (cause != eCauseNone) {
      Stop("The file " + m_path + " cannot be read (" + FileCauseClause(cause) + ")");
      return;
    }
    bool bigEndian = false;
    const bool whole = ListMatElements(m_file, m_elements, why, &bigEndian);
    // The element the listing stopped at is checked on what the file holds
    // of it: reading must stop there with a reason.
    int64_t length = 0;
    if (!whole && m_file.Length(length) == eCauseNone) {
      const uint64_t offset = m_elements.empty() ? kMatHeaderSize : m_elements.back().offset + m_elements.back().size;
      if (static_cast<uint64_t>(length) > offset)
        m_elements.push_back({offset, static_cast<uint64_t>(length) - offset, bigEndian});
    }
  }

  void ListMat4(SMat4Listing listing) { m_mat4 = std::move(listing); }

  bool Next(SMatVariableInfo& info) override {
    info = {};
    if (!m_mat || !m_error.empty()) return false;
    // The one given last and not read is passed over.
    if (m_pending && !Pass()) return false;
    const size_t index = m_next;
    if (m_mat4) {
      if (index >= m_mat4->heads.size()) {
        if (!m_mat4->problem.empty()) return Stop(m_mat4->problem);
        return false;
      }
      const SMat4Head& head = m_mat4->heads[index];
      info.name = head.name;
      info.classId = head.kind == 0 ? mxDOUBLE_CLASS : head.kind == 1 ? mxCHAR_CLASS : mxUNKNOWN_CLASS;
      info.dims = {head.rows, head.columns};
      info.count = uint64_t(head.rows) * head.columns;
      HeadSeen(info);
    } else {
      if (index >= m_elements.size()) return false;
      // Every variable is checked, in the one pass that reads its head.
      SMat5ArrayHead head;
      bool headRead = false;
      const std::string problem =
          CheckDeclaredSize(m_file, m_path, m_elements[index], &head, &headRead,
                            [&](const SMat5ArrayHead& met) { HeadSeen(InfoOfMat5(met)); });
      if (!problem.empty()) return Stop(problem);
      if (!headRead) return Stop("Variable " + std::to_string(index + 1) + " of " + m_path + " cannot be read");
      info = InfoOfMat5(head);
    }
    m_pending = true;
    return true;
  }

  using CMatSelectiveReader::Read;
  MxArrayPtr Read(MxArrayPtr* imaginary) override {
    if (imaginary) imaginary->reset();
    if (!m_pending || !m_error.empty()) return nullptr;
    m_pending = false;
    if (!m_mat4) return ReadElement(imaginary);
    CMatioMessages messages;
    MatvarPtr var(Matio().VarReadNext(m_mat));
    const size_t number = ++m_next;
    if (!var) {
      Stop(messages.Detailed("Variable " + std::to_string(number) + " of " + m_path + " cannot be read"));
      return nullptr;
    }
    std::string why;
    MxArrayPtr array(TakeFromMatvar(*var, why).release());
    if (array && imaginary && var->class_type == MAT_C_DOUBLE) {
      imaginary->reset(TakeImaginaryFromMatvar(*var, why).release());
      if (!*imaginary && var->isComplex) array.reset();
    }
    if (!array)
      Stop("Cannot read variable \"" + std::string(var->name ? var->name : "") + "\" of " + m_path + ": " + why);
    return array;
  }

 private:
  MxArrayPtr ReadElement(MxArrayPtr* imaginary) {
    const size_t number = ++m_next;
    std::unique_ptr<mxArray> imaginaryParts;
    MxArrayPtr array(ReadMat5Array(m_file, m_elements[number - 1], imaginary ? &imaginaryParts : nullptr).release());
    if (!array) {
      Stop("Variable " + std::to_string(number) + " of " + m_path + " cannot be read");
      return nullptr;
    }
    if (imaginary) imaginary->reset(imaginaryParts.release());
    return array;
  }

  bool Pass() {
    m_pending = false;
    // Elements are read where they lie: only matio must go past one.
    if (!m_mat4) {
      ++m_next;
      return true;
    }
    CMatioMessages messages;
    MatvarPtr var(Matio().VarReadNextInfo(m_mat));
    const size_t number = ++m_next;
    if (!var)
      return Stop(messages.Detailed("Variable " + std::to_string(number) + " of " + m_path + " cannot be read"));
    return true;
  }

  bool Stop(const std::string& why) {
    m_error = why;
    if (m_mat) Matio().Close(m_mat);
    m_mat = nullptr;
    return false;
  }

  std::string m_path;
  mat_t* m_mat;
  CBinaryFile m_file;                  // MAT 5: where the elements are listed and looked at
  std::vector<MatElement> m_elements;  // MAT 5: the elements, the last maybe cut short
  std::optional<SMat4Listing> m_mat4;
  size_t m_next = 0;       // variables gone past
  bool m_pending = false;  // Next gave one not yet gone past
};

// The version a file's header says: 0x0100 MAT 5, 0x0200 MAT 7.3, 0 none.
uint16_t HeaderVersion(const std::string& path) {
  if (!HasMat5Header(path)) return 0;
  CBinaryFile file;
  uint8_t header[kMatHeaderSize];
  size_t got = 0;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone || file.Read(header, sizeof header, got) != eCauseNone ||
      got != sizeof header)
    return 0;
  return header[126] == 'I' ? le::GetU16(header, 124) : static_cast<uint16_t>(header[124] << 8 | header[125]);
}

}  // namespace

std::unique_ptr<CMatSelectiveReader> CMatSelectiveReader::Open(const std::string& path, std::string& error,
                                                               const std::vector<std::string>& wanted) {
  if (!CanReadMatFile(path, error)) return nullptr;
  const uint16_t version = HeaderVersion(path);
  if (version == 0x0200) return OpenMat73Selective(path, wanted, error);
  SMat4Listing mat4;
  mat_t* mat = OpenMatFileToRead(path, version != 0, mat4, error);
  if (!mat) return nullptr;
  auto reader = std::make_unique<CMatioSelective>(path, mat);
  const int read = Matio().GetVersion(mat);
  if (version == 0x0100 && read == MAT_FT_MAT5) {
    reader->ListMat5();
  } else if (version == 0 && read == MAT_FT_MAT4) {
    reader->ListMat4(std::move(mat4));
  } else {
    error = "The file " + path + " is not a MAT file (its header and its contents disagree)";
    return nullptr;
  }
  return reader;
}

}  // namespace matlayer
