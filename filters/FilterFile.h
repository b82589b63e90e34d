#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "filters/Filter.h"
#include "filters/Params.h"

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

// A source stage reading one file: the file, a map-record buffer and a
// pipe-record buffer. A source has no input pipe; its output pipe is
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

  // 9 for an empty name or a file that cannot be opened.
  int OpenFile(const std::string& name);
  std::string GetCurrentFileName() const;
  bool IsFileOpen() const { return m_bOpen; }
  // The read position in the open file; -1 without one.
  int64_t GetReadPosition() const { return m_bOpen ? Tell() : -1; }

 protected:
  // Reads exactly count bytes; false on a short read.
  bool ReadExact(void* destination, size_t count);
  bool SeekTo(int64_t offset);
  int64_t Tell() const;
  int64_t FileLength() const { return m_nFileLength; }
  void CloseFile();

  struct SFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, SFileCloser> m_pFile;
  bool m_bOpen = false;
  int64_t m_nFileLength = 0;
  CFilterFileParams m_Params;
  std::vector<uint8_t> m_MapRecord;
  std::vector<uint8_t> m_PipeRecord;  // built by the record builders, which size it
};
