#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/StagedOutput.h"

// A RIFF/WAVE PCM writer: a 44-byte header followed by the samples. The
// header is written with provisional sizes when the file is opened and
// rewritten with the final sizes by Close.
//
// The file is written under a temporary name beside its path (see
// CStagedOutput). Every failure returns false and leaves its text in GetError(). Once a write
// has failed the file is marked failed: later writes are refused and Close
// reports false, so a damaged file is never reported as complete.
class CWaveFile {
 public:
  static constexpr uint32_t kHeaderBytes = 44;
  // Largest data size whose RIFF size (data + 36) still fits 32 bits.
  static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

  CWaveFile() = default;
  ~CWaveFile();
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;

  // Closes an open file first, creates the path and writes the header.
  bool Open(const std::string& path);
  // Writes the 44-byte header at the start of file (this object's file when
  // null).
  bool WriteHeader(std::FILE* file = nullptr);
  // Rewrites a dirty header and closes; the file takes its path when nothing
  // failed, else it is removed. True when nothing was open.
  bool Close();
  // Closes and removes the file (also done on destruction before Close).
  void Abandon();

  // Returns the block align.
  uint16_t SetFormat(uint32_t rate, uint16_t bits, uint16_t channels);
  void SetFormatTag(uint16_t tag) { m_uFormatTag = tag; m_bHeaderDirty = true; }
  void SetChannels(uint16_t channels) { m_uChannels = channels; m_bHeaderDirty = true; }
  void SetSampleRate(uint32_t rate) { m_uSampleRate = rate; m_bHeaderDirty = true; }
  void SetByteRate(uint32_t rate) { m_uByteRate = rate; m_bHeaderDirty = true; }
  void SetBlockAlign(uint16_t align) { m_uBlockAlign = align; m_bHeaderDirty = true; }
  void SetBitsPerSample(uint16_t bits) { m_uBitsPerSample = bits; m_bHeaderDirty = true; }
  void SetDataBytes(uint32_t bytes) { m_uDataBytes = bytes; m_bHeaderDirty = true; }
  // False (nothing changed) when the frames would pass the size limit.
  bool SetFrameCount(uint32_t frames);

  uint32_t GetDataBytes() const { return m_uDataBytes; }
  bool SameFormat(const CWaveFile& other) const;

  // True when n more bytes fit under the size limit; else false with the
  // size-limit error.
  bool HasRoom(uint64_t n);
  bool WriteRaw(const void* bytes, size_t n);
  bool Write8(uint8_t sample);
  bool Write16(int16_t sample);
  bool Write8Frames(const uint8_t* data, size_t frames);
  bool Write16Frames(const int16_t* data, size_t frames);
  // n zero-valued bytes, in chunks.
  bool WriteZeros(uint64_t n);
  bool WriteFloat(double x);
  bool WriteFloat(float x) { return WriteFloat(static_cast<double>(x)); }

  // Text of the last error (the step that failed and its cause), or null.
  const char* GetError() const { return m_sError.empty() ? nullptr : m_sError.c_str(); }
  bool HasFailed() const { return m_bFailed; }
  // Closed under its name, its folder could not be put on the disk.
  bool FolderNotSynced() const { return m_bFolderNotSynced; }

 private:
  bool Fail(const std::string& text);
  static std::string SamplesFailure();
  bool WriteSamples16(const int16_t* data, size_t count);

  CStagedOutput m_output;
  std::FILE* m_pFile = nullptr;
  uint16_t m_uFormatTag = 0;
  uint16_t m_uChannels = 0;
  uint32_t m_uSampleRate = 0;
  uint32_t m_uByteRate = 0;
  uint16_t m_uBlockAlign = 0;
  uint16_t m_uBitsPerSample = 0;
  uint32_t m_uDataBytes = 0;
  std::string m_sError;
  bool m_bHeaderDirty = false;
  bool m_bFailed = false;
  bool m_bFolderNotSynced = false;
};
