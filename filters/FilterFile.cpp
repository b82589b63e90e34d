/*
 * A source stage that owns one open map-file reader and two record buffers. It accepts no input
 * pipe, and Init reopens the named file from scratch.
 */
#include "filters/FilterFile.h"

#include <algorithm>
#include <new>

CFilterFile::~CFilterFile() = default;

int CFilterFile::SetInputPipe(IPipe* pipe) {
  ClearError();
  // Every input pipe is refused: null as a null pointer, anything else as unsupported.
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
  // A failed open is only recorded as the stage's error; Init still returns eOK.
  SetError(OpenFile(m_Params.GetFileName()));
  return eOK;
}

int CFilterFile::OpenFile(const std::string& name) {
  CloseFile();
  // Any open file is closed first, so a failed open leaves none open. The name is stored only
  // after a successful open.
  if (name.empty() || !m_walk.Open(name, m_show)) return Fail(eCouldNotOpenFile);
  m_Params.SetFileName(name);
  m_bOpen = true;
  return eOK;
}

void CFilterFile::CloseFile() {
  m_walk.Close();
  m_bOpen = false;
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
  // The position is clamped to the length, so the result stays within 0..100.
  if (!m_bOpen || m_walk.Length() <= 0) return 100.0;
  return static_cast<double>(std::min(m_walk.Position(), m_walk.Length())) / static_cast<double>(m_walk.Length()) *
         100.0;
}

std::string CFilterFile::GetCurrentFileName() const { return m_bOpen ? m_Params.GetFileName() : std::string(); }
