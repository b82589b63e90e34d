#include "platform/mat/MatReader.h"

#include <cerrno>
#include <cstdio>

#include "platform/FileCause.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MatioBridge.h"

namespace matlayer {

namespace {

std::string WithDetail(std::string text, const CMatioMessages& messages) {
  if (!messages.Text().empty()) text += " (" + messages.Text() + ")";
  return text;
}

}  // namespace

std::unique_ptr<CMatReader> CMatReader::Open(const std::string& path, std::string& error) {
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "Cannot open the MAT file " + path + ": " + GetFileExceptionText(FileCauseFromErrno(errno));
    return nullptr;
  }
  CMatioMessages messages;
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (!mat) {
    error = WithDetail("The file " + path + " is not a MAT file", messages);
    return nullptr;
  }
  auto reader = std::make_unique<CMatReader>(path);
  reader->m_mat = mat;
  if (Mat_GetVersion(mat) == MAT_FT_MAT5) {
    // A damaged last variable counts too: reading must stop there with an error.
    std::vector<MatElement> elements;
    std::string why;
    bool whole = ListMatElements(path, elements, why);
    reader->m_expectedCount = elements.size() + (whole ? 0 : 1);
  }
  return reader;
}

CMatReader::~CMatReader() {
  if (m_mat) Mat_Close(m_mat);
}

std::unique_ptr<mxArray> CMatReader::Next(std::string& name) {
  name.clear();
  if (!m_mat) return nullptr;
  CMatioMessages messages;
  MatvarPtr var(Mat_VarReadNext(m_mat));
  if (!var) {
    if (m_readCount < m_expectedCount || !messages.Text().empty()) {
      m_errors.push_back(
          WithDetail("Variable " + std::to_string(m_readCount + 1) + " of " + m_path + " cannot be read", messages));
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
  if (m_mat && Mat_Close(m_mat) != 0) m_errors.push_back("Cannot close the MAT file " + m_path);
  m_mat = nullptr;
  return m_errors.empty();
}

}  // namespace matlayer
