#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "postprocessing/ConversionChannelParams.h"
#include "postprocessing/PostProcessingParams.h"

class IShellServices;

// The settings of one post-processing job, kept in one ini file (the
// workspace file): folders, output choices, the strobed port, default
// segmentation values and one record per channel; in memory only, one
// header per channel of the selected map files.
class CConversionWorkspace {
 public:
  CConversionWorkspace() { Reset(); }
  virtual ~CConversionWorkspace() = default;

  const std::string& GetPath() const { return m_sPath; }
  // Marks the header modified; a different path marks every record modified.
  void SetPath(const std::string& path);
  const std::string& GetInputFolder() const { return m_sInputFolder; }
  void SetInputFolder(const std::string& folder);
  const std::string& GetOutputFolder() const { return m_sOutputFolder; }
  void SetOutputFolder(const std::string& folder);
  int GetSaveAsMap() const { return m_nSaveAsMap; }
  void SetSaveAsMap(int on);
  int GetSaveAsPlx() const { return m_nSaveAsPlx; }
  void SetSaveAsPlx(int on);
  int GetSaveAsSmr() const { return m_nSaveAsSmr; }
  void SetSaveAsSmr(int on);
  uint32_t GetStrobedPort() const { return m_uStrobedPort; }
  void SetStrobedPort(uint32_t id);  // marks the header only on a change
  SPostProcessingParams GetDefaults() const { return m_defaults; }
  void SetDefaults(const SPostProcessingParams& defaults);
  int GetPassContinuousInfo() const { return m_nPassContinuousInfo; }
  void SetPassContinuousInfo(int on) { m_nPassContinuousInfo = on; }
  int GetPassSegmentedInfo() const { return m_nPassSegmentedInfo; }
  void SetPassSegmentedInfo(int on) { m_nPassSegmentedInfo = on; }
  void SetHeaderModified(int modified) { m_nHeaderModified = modified; }
  int IsHeaderModified() const { return m_nHeaderModified; }

  // Channel records.
  int GetChannelParamsCount() const { return static_cast<int>(m_channels.size()); }
  // A copy of record i; an all-zero record when i is out of range.
  SConversionChannelParams GetChannelParams(int i) const;
  // Index of the first record with the id; -1 for id 0 or when none has it.
  int FindChannelParams(uint32_t id) const;
  // An unknown id is appended (header and record marked modified). A known
  // id with store set overwrites the stored record (marked modified); with
  // store clear the stored record is copied into params. Returns the index.
  int SetChannelParams(SConversionChannelParams& params, int store);
  // Back to the workspace defaults, through the setters.
  void ResetChannelParams(SConversionChannelParams& params) const;

  // Channel headers.
  int GetChannelHeaderCount() const { return static_cast<int>(m_headers.size()); }
  SInfoChannelHeader GetChannelHeader(int i) const;
  int FindChannelHeader(uint32_t id) const;
  void RemoveAllChannelHeaders() { m_headers.clear(); }
  // Refreshes the rate of the record with the same id, then replaces the
  // header with that id or appends it. Returns its index, -1 when the array
  // cannot grow.
  int SetChannelHeader(const SInfoChannelHeader& header);
  int AddChannelHeaderFromParams(const SConversionChannelParams& params);

  // Reads the channel definitions of one map file into the headers; 1 when
  // the file was opened, 0 when not.
  int ReadChannelHeaders(const std::string& path);
  // Gives every header without a record a new record.
  void AddMissingChannels();

  // Digital channels mapped to a continuous channel.
  int CountDigitalChannelsMappedTo(uint32_t analogId) const;
  // False when some continuous channel has more than 8 digital channels mapped to it.
  bool CheckMappingLimit() const;

  void Reset();
  // 1 when written, 0 when not (no path, or the file could not be written):
  // SaveFailureText() then says so, with the cause. Keys of other owners
  // given in alongside go into the same write of the file: all or none.
  int Save(const std::vector<SProfileEntry>& alongside = {});
  std::string SaveFailureText() const;
  // After a Save that wrote the file: what its user is to be warned of (the
  // file took its name but its folder could not be synced), else "".
  const std::string& GetSaveNote() const { return m_sSaveNote; }
  // 1 when read, 0 when not: nothing changes then, and GetLoadError() says why.
  int Load();
  const std::string& GetLoadError() const { return m_sLoadError; }
  // What a user who chose the file is told when Load failed: notAWorkspace
  // (the caller's words) for a file that is no workspace at all, else the
  // cause, as the folder run gives it (a damaged value by key and section).
  std::string LoadFailureText(const std::string& notAWorkspace) const;
  // After a Load: the report line naming the channel sections the file lacks,
  // which took default records (empty when none).
  const std::string& GetLoadNote() const { return m_sLoadNote; }
  void ReportLoadNote(IShellServices& shell) const;

 private:
  std::string m_sPath;
  std::string m_sInputFolder;
  std::string m_sOutputFolder;
  int m_nSaveAsMap = 1;
  int m_nSaveAsPlx = 0;
  int m_nSaveAsSmr = 0;
  uint32_t m_uStrobedPort = 0;
  SPostProcessingParams m_defaults;
  int m_nHeaderModified = 0;
  std::vector<SConversionChannelParams> m_channels;
  int m_nPassContinuousInfo = 1;
  int m_nPassSegmentedInfo = 1;
  std::vector<SInfoChannelHeader> m_headers;
  std::string m_sSaveError;
  std::string m_sSaveNote;
  std::string m_sLoadError;
  bool m_bNotAWorkspace = false;  // the last Load failed on the file's type
  std::string m_sLoadNote;
};

// The most channel records a workspace file may announce.
inline constexpr int kMaxWorkspaceChannels = 65536;
