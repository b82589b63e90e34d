#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How saving into output files is controlled.
enum ESavingType : int32_t {
  eManual = 0,
  eTrigger = 1,
  eTrigAdvConfirm = 2,
  eTrigAdvNoConfirm = 3,
  eSameFile = 4,
};

// The parameters of one output file of the writer engine: folder, name,
// extension and index, saving type, trigger channels and split limits.
class CFileSavingParams {
 public:
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

  CFileSavingParams() = default;
  CFileSavingParams(const CFileSavingParams&) = default;
  CFileSavingParams& operator=(const CFileSavingParams&) = default;
  virtual ~CFileSavingParams() = default;

  void SetType(int32_t v) { m_eSavingType = v; }
  int32_t GetType() const { return m_eSavingType; }
  void SetIndex(uint32_t v) { m_uIndex = v; }
  uint32_t GetIndex() const { return m_uIndex; }
  // Adds 1 unless the index is kNoIndex.
  void IncrementIndex();
  void SetFileName(const std::string& v) { m_sFileName = v; }
  std::string GetFileName() const { return m_sFileName; }
  // The folder, with its final separator (joined to the name as it is).
  void SetFilePath(const std::string& v) { m_sFilePath = v; }
  std::string GetFilePath() const { return m_sFilePath; }
  void SetFileExt(const std::string& v) { m_sFileExt = v; }
  std::string GetFileExt() const { return m_sFileExt; }
  // Folder + name + the index as four digits (none for kNoIndex) + extension.
  std::string GetFullFileName() const;

  void SetLogCommands(int32_t v) { m_bLogCommands = v; }
  int32_t GetLogCommands() const { return m_bLogCommands; }
  void SetTriggerOnUp(int32_t v) { m_bTriggerOnUp = v; }
  int32_t GetTriggerOnUp() const { return m_bTriggerOnUp; }
  void SetAdvancedOnUp(int32_t v) { m_bAdvancedOnUp = v; }
  int32_t GetAdvancedOnUp() const { return m_bAdvancedOnUp; }
  void SetTriggerChannel(uint16_t v) { m_TriggerChannel = v; }
  uint16_t GetTriggerChannel() const { return m_TriggerChannel; }
  void SetAdvancedChannel(uint16_t v) { m_AdvancedChannel = v; }
  uint16_t GetAdvancedChannel() const { return m_AdvancedChannel; }
  void SetMaxFileSize(uint16_t v) { m_MaxFileSize = v; }
  uint16_t GetMaxFileSize() const { return m_MaxFileSize; }
  void SetMaxFileTime(uint16_t v) { m_MaxFileTime = v; }
  uint16_t GetMaxFileTime() const { return m_MaxFileTime; }
  void SetMinFreeSize(uint16_t v) { m_MinFreeSize = v; }
  uint16_t GetMinFreeSize() const { return m_MinFreeSize; }

  int AddDirectory(const std::string& folder);
  int32_t GetDirectoriesCount() const { return static_cast<int32_t>(m_aDirectories.size()); }
  // "" when the index is outside the list.
  std::string GetDirectory(int32_t index) const;
  uint32_t GetNextDirectoryIndex() const { return m_uNextDirectoryIndex; }
  // The next folder of the list (advancing), or "" when none is left.
  std::string GetNextDirectory();

  // Writes the record to the log trace file.
  void Dump() const;

 private:
  std::vector<std::string> m_aDirectories;
  uint32_t m_uNextDirectoryIndex = 0;
  std::string m_sFileName;
  std::string m_sFilePath;
  std::string m_sFileExt;
  uint32_t m_uIndex = 0;
  int32_t m_eSavingType = eManual;
  int32_t m_bLogCommands = 1;
  int32_t m_bTriggerOnUp = 1;
  int32_t m_bAdvancedOnUp = 1;
  uint16_t m_TriggerChannel = 0;
  uint16_t m_AdvancedChannel = 0;
  uint16_t m_MaxFileSize = 150;
  uint16_t m_MaxFileTime = 1;
  uint16_t m_MinFreeSize = 30;
};
