#include "platform/mat/MatReader.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/FileCause.h"
#include "platform/mat/Hdf5Library.h"
#include "platform/mat/Mat4Layout.h"
#include "platform/mat/Mat73Layout.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MatioBridge.h"

namespace matlayer {

std::unique_ptr<CMatReader> CMatReader::Open(const std::string& path, std::string& error) {
  if (!CanReadMatFile(path, error)) return nullptr;
  SMat4Listing mat4;
  const bool mat5Header = HasMat5Header(path);
  mat_t* mat = OpenMatFileToRead(path, mat5Header, mat4, error);
  if (!mat) return nullptr;
  auto reader = std::make_unique<CMatReader>(path);
  reader->m_mat = mat;
  if (Matio().GetVersion(mat) == MAT_FT_MAT5) {
    // A damaged last variable counts too: reading must stop there with an error.
    std::vector<MatElement> elements;
    std::string why;
    bool bigEndian = false;
    bool whole = ListMatElements(path, elements, why, &bigEndian);
    reader->m_expectedCount = elements.size() + (whole ? 0 : 1);
    // The element the listing stopped at is checked on what the file holds of it.
    if (!whole) {
      const uint64_t offset = elements.empty() ? kMatHeaderSize : elements.back().offset + elements.back().size;
      std::error_code failed;
      const uint64_t length = std::filesystem::file_size(path, failed);
      if (!failed && length > offset) elements.push_back({offset, length - offset, bigEndian});
    }
    reader->m_elements = std::move(elements);
    reader->m_listed = true;
  } else if (Matio().GetVersion(mat) == MAT_FT_MAT73) {
    // Checked whole: which variable matio reads next is its own affair.
    reader->m_mat73 = true;
    reader->m_mat73Problem = CheckMat73Arrays(path, reader->m_expectedCount);
  } else if (Matio().GetVersion(mat) == MAT_FT_MAT4 && !mat5Header) {
    reader->m_expectedCount = mat4.whole + (mat4.problem.empty() ? 0 : 1);
    reader->m_mat4 = std::move(mat4);
    reader->m_listed = true;
  }
  return reader;
}

CMatReader::~CMatReader() {
  const CHdf5ErrorsCleared cleared(m_mat73 ? Hdf5() : nullptr);
  if (m_mat) Matio().Close(m_mat);
}

std::unique_ptr<mxArray> CMatReader::Next(std::string& name) {
  name.clear();
  if (!m_mat) return nullptr;
  const CHdf5ErrorsCleared cleared(m_mat73 ? Hdf5() : nullptr);
  // A variable whose declared sizes the file cannot fill is not read at
  // all: matio would allocate what it declares. Nothing the listing did not
  // see is read either.
  std::string problem;
  if (m_nextElement < m_elements.size()) problem = CheckDeclaredSize(m_path, m_elements[m_nextElement]);
  if (m_mat4 && m_nextElement == m_mat4->whole) problem = m_mat4->problem;
  if (problem.empty()) problem = m_mat73Problem;
  if (!problem.empty()) {
    m_errors.push_back(problem);
    Matio().Close(m_mat);
    m_mat = nullptr;
    return nullptr;
  }
  CMatioMessages messages;
  const size_t listed = m_mat4 ? m_mat4->whole : m_elements.size();
  MatvarPtr var(m_listed && m_nextElement >= listed ? nullptr : Matio().VarReadNext(m_mat));
  if (var) ++m_nextElement;
  if (!var) {
    if (m_readCount < m_expectedCount || !messages.Text().empty()) {
      m_errors.push_back(
          messages.Detailed("Variable " + std::to_string(m_readCount + 1) + " of " + m_path + " cannot be read"));
    }
    return nullptr;
  }
  std::string why;
  auto array = TakeFromMatvar(*var, why);
  std::string varName = var->name ? var->name : "";
  if (!array) {
    m_errors.push_back("Cannot read variable \"" + varName + "\" of " + m_path + ": " + why);
    return nullptr;
  }
  ++m_readCount;
  name = std::move(varName);
  return array;
}

bool CMatReader::Close() {
  const CHdf5ErrorsCleared cleared(m_mat73 ? Hdf5() : nullptr);
  if (m_mat && Matio().Close(m_mat) != 0) m_errors.push_back("Cannot close the MAT file " + m_path);
  m_mat = nullptr;
  return m_errors.empty();
}

}  // namespace matlayer
