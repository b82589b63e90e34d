#include "filters/FilterFile.h"

#include <new>

CFilterFile::~CFilterFile() = default;

int CFilterFile::SetInputPipe(IPipe* pipe) {
  ClearError();
  return Fail(pipe == nullptr ? eNullPointer : eUnSupportedMultiPipes);
}

int CFilterFile::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsFile) return Fail(eInvalidType);
  CloseFile();
  m_MapRecord.clear();
  m_PipeRecord.clear();
  m_pOutputPipe = nullptr;
  m_pOutputBlock = nullptr;
  m_Params = *static_cast<CFilterFileParams*>(params);
  try {
    m_MapRecord.assign(kBufferSize, 0);
    m_PipeRecord.assign(kBufferSize, 0);
  } catch (const std::bad_alloc&) {
    return Fail(eCouldNotAllocateMemory);
  }
  SetError(OpenFile(m_Params.GetFileName()));
  return eOK;
}

int CFilterFile::OpenFile(const std::string& name) {
  CloseFile();
  if (name.empty()) return Fail(eCouldNotOpenFile);
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return Fail(eCouldNotOpenFile);
  m_pFile.reset(file);
  if (std::fseek(file, 0, SEEK_END) != 0 || (m_nFileLength = std::ftell(file)) < 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    CloseFile();
    return Fail(eCouldNotOpenFile);
  }
  m_Params.SetFileName(name);
  m_bOpen = true;
  return eOK;
}

void CFilterFile::CloseFile() {
  m_pFile.reset();
  m_bOpen = false;
  m_nFileLength = 0;
}

int CFilterFile::Close() {
  CloseFile();
  m_MapRecord.clear();
  m_PipeRecord.clear();
  m_pOutputPipe = nullptr;
  m_pOutputBlock = nullptr;
  m_nFlag = 0;
  return eOK;
}

double CFilterFile::GetProgress() {
  if (!m_bOpen || m_nFileLength <= 0) return 100.0;
  return static_cast<double>(Tell()) / static_cast<double>(m_nFileLength) * 100.0;
}

std::string CFilterFile::GetCurrentFileName() const { return m_bOpen ? m_Params.GetFileName() : std::string(); }

bool CFilterFile::ReadExact(void* destination, size_t count) {
  if (!m_pFile) return false;
  return std::fread(destination, 1, count, m_pFile.get()) == count;
}

bool CFilterFile::SeekTo(int64_t offset) {
  return m_pFile && offset >= 0 && std::fseek(m_pFile.get(), static_cast<long>(offset), SEEK_SET) == 0;
}

int64_t CFilterFile::Tell() const { return m_pFile ? std::ftell(m_pFile.get()) : 0; }
