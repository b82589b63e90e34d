/*
 * Formats and manages one output file's saving parameters. It builds the indexed file name, hands
 * out the folder list in order, and writes the record to the log trace.
 */
#include "engine/FileSavingParams.h"

#include <cstdio>

#include "common/DatedTrace.h"

namespace {

const char* SavingTypeText(int32_t type) {
  switch (type) {
    case eManual: return "Manual";
    case eTrigger: return "Trigger";
    case eTrigAdvConfirm: return "TrigAdv.Confirm";
    case eTrigAdvNoConfirm: return "TrigAdv.NoConfirm";
    case eSameFile: return "SameFile";
    // Any value outside ESavingType prints as "Unknown type".
    default: return "Unknown type";
  }
}

}  // namespace

void CFileSavingParams::IncrementIndex() {
  if (m_uIndex != kNoIndex) ++m_uIndex;
}

std::string CFileSavingParams::GetFullFileName() const {
  if (m_uIndex == kNoIndex) return m_sFilePath + m_sFileName + m_sFileExt;
  char index[16];
  // "%.4d" pads to at least four digits and does not truncate. For example, path "/data/", name
  // "run", index 7 and extension ".plx" give "/data/run0007.plx"; index 12345 prints in full.
  std::snprintf(index, sizeof index, "%.4d", static_cast<int32_t>(m_uIndex));
  return m_sFilePath + m_sFileName + index + m_sFileExt;
}

int CFileSavingParams::AddDirectory(const std::string& folder) {
  // Duplicates are kept, and the result is always 1.
  m_aDirectories.push_back(folder);
  return 1;
}

std::string CFileSavingParams::GetDirectory(int32_t index) const {
  // Negative or too-large indices give "".
  if (index < 0 || index >= GetDirectoriesCount()) return std::string();
  return m_aDirectories[static_cast<size_t>(index)];
}

std::string CFileSavingParams::GetNextDirectory() {
  // Once the list is used up, "" is returned and the index stops advancing. Folders added later
  // are still handed out in turn.
  if (m_uNextDirectoryIndex >= m_aDirectories.size()) return std::string();
  return m_aDirectories[m_uNextDirectoryIndex++];
}

void CFileSavingParams::Dump() const {
  WriteTrace(kLogTrace, "**********************   File Saving Params   **********************\n");
  WriteTraceF(kLogTrace, "      Type____________________%s\n", SavingTypeText(m_eSavingType));
  WriteTraceF(kLogTrace, "      DirectoriesCount________%d\n", GetDirectoriesCount());
  for (int32_t i = 0; i < GetDirectoriesCount(); ++i)
    WriteTraceF(kLogTrace, "      Dir%d___________________%s\n", i, m_aDirectories[static_cast<size_t>(i)].c_str());
  WriteTraceF(kLogTrace, "      m_uNextDirectoryIndex_______%u\n", m_uNextDirectoryIndex);
  WriteTraceF(kLogTrace, "      m_sFileName_____________%s\n", m_sFileName.c_str());
  WriteTraceF(kLogTrace, "      m_sFilePath_____________%s\n", m_sFilePath.c_str());
  WriteTraceF(kLogTrace, "      m_sFileExt______________%s\n", m_sFileExt.c_str());
  WriteTraceF(kLogTrace, "      m_uIndex________________%u\n", m_uIndex);
  WriteTraceF(kLogTrace, "      m_bLogCommands__________%s\n", m_bLogCommands ? "TRUE" : "FALSE");
  WriteTraceF(kLogTrace, "      m_bTriggerOnUp__________%s\n", m_bTriggerOnUp ? "TRUE" : "FALSE");
  WriteTraceF(kLogTrace, "      m_TriggerChannel________%d\n", static_cast<int>(m_TriggerChannel));
  WriteTraceF(kLogTrace, "      m_AdvancedChannel_______%d\n", static_cast<int>(m_AdvancedChannel));
  WriteTraceF(kLogTrace, "      m_MaxFileSize___________%d\n", static_cast<int>(m_MaxFileSize));
  WriteTraceF(kLogTrace, "      m_MaxFileTime___________%d\n", static_cast<int>(m_MaxFileTime));
  WriteTraceF(kLogTrace, "      m_MinFreeSize___________%d\n", static_cast<int>(m_MinFreeSize));
}
