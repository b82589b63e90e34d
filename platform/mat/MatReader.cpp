#include "platform/mat/MatReader.h"

#include <cerrno>
#include <cstdio>

#include "platform/FileCause.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MatioBridge.h"

namespace matlayer {

std::unique_ptr<CMatReader> CMatReader::Open(const std::string& path, std::string& error) {
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "Cannot open the MAT file " + path + ": " + GetFileExceptionText(FileCauseFromErrno(errno));
    return nullptr;
  }
  std::string why;
  if (!LoadMatio(why)) {
    error = "MATLAB files cannot be read: " + why;
    return nullptr;
  }
  CMatioMessages messages;
  mat_t* mat = Matio().Open(path.c_str(), MAT_ACC_RDONLY);
  if (!mat) {
    error = messages.Detailed("The file " + path + " is not a MAT file");
    return nullptr;
  }
  auto reader = std::make_unique<CMatReader>(path);
  reader->m_mat = mat;
  if (Matio().GetVersion(mat) == MAT_FT_MAT5) {
    // A damaged last variable counts too: reading must stop there with an error.
    std::vector<MatElement> elements;
    std::string why;
    bool whole = ListMatElements(path, elements, why);
    reader->m_expectedCount = elements.size() + (whole ? 0 : 1);
    reader->m_elements = std::move(elements);
  }
  return reader;
}

CMatReader::~CMatReader() {
  if (m_mat) Matio().Close(m_mat);
}

std::unique_ptr<mxArray> CMatReader::Next(std::string& name) {
  name.clear();
  if (!m_mat) return nullptr;
  // A variable whose declared size the file cannot fill is not read at all:
  // the reader would allocate what it declares.
  if (m_nextElement < m_elements.size()) {
    const std::string problem = CheckDeclaredSize(m_path, m_elements[m_nextElement]);
    if (!problem.empty()) {
      m_errors.push_back(problem);
      Matio().Close(m_mat);
      m_mat = nullptr;
      return nullptr;
    }
  }
  CMatioMessages messages;
  MatvarPtr var(Matio().VarReadNext(m_mat));
  if (var) ++m_nextElement;
  if (!var) {
    if (m_readCount < m_expectedCount || !messages.Text().empty()) {
      m_errors.push_back(
          messages.Detailed("Variable " + std::to_string(m_readCount + 1) + " of " + m_path + " cannot be read"));
    }
    return nullptr;
  }
  std::string why;
  auto array = FromMatvar(*var, why);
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
  if (m_mat && Matio().Close(m_mat) != 0) m_errors.push_back("Cannot close the MAT file " + m_path);
  m_mat = nullptr;
  return m_errors.empty();
}

}  // namespace matlayer
