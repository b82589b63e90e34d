#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filters/Filter.h"
#include "filters/Params.h"
#include "platform/ShellServices.h"
#include "platform/UserMessage.h"
#include "recording/MapRecordWalk.h"

// Parameters of a file source: the file's name.
class CFilterFileParams : public AParams {
 public:
  CFilterFileParams() : AParams(eParamsFile) {}

  // 1 when set; 0 (the old name kept) for an empty name.
  int SetFileName(const std::string& name) {
    if (name.empty()) return 0;
    m_sFileName = name;
    return 1;
  }
  std::string GetFileName() const { return m_sFileName; }

 private:
  std::string m_sFileName;
};

// A source stage reading one map file, walked by the record reader's rules,
// and a pipe-record buffer. A source has no input pipe; its output pipe is
// connected after Init, which forgets it.
class CFilterFile : public CFilter {
 public:
  static constexpr size_t kBufferSize = 35000;

  CFilterFile() = default;
  ~CFilterFile() override;

  int SetInputPipe(IPipe* pipe) override;
  int Init(AParams* params) override;
  int Close() override;
  int ProcessRecord() override { return eOK; }
  // Read position / length x 100 with an open file; else 100.
  double GetProgress() override;

  // 9 for an empty name or a file that cannot be opened (or is empty).
  int OpenFile(const std::string& name);
  // Where the reader's file errors go from the next file opened on (the
  // program's shell unless set).
  void SetUserMessages(FShowUserMessage show) { m_show = std::move(show); }
  std::string GetCurrentFileName() const;
  bool IsFileOpen() const { return m_bOpen; }
  // The read position in the open file; -1 without one.
  int64_t GetReadPosition() const { return m_bOpen ? m_walk.Position() : -1; }

 protected:
  void CloseFile();

  CMapRecordWalk m_walk;
  FShowUserMessage m_show = ShowOnShell;
  bool m_bOpen = false;
  CFilterFileParams m_Params;
  std::vector<uint8_t> m_MapRecord;
  std::vector<uint8_t> m_PipeRecord;  // built by the record builders, which size it
};
