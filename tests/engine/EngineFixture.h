/*
 * Shared setup for engine tests: a listener that records every engine notification as a line of
 * text, and builders that fill channel and file-saving parameters with fixed defaults.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ChannelParams.h"
#include "engine/FileSavingParams.h"
#include "engine/LoggingListener.h"

// Listener that keeps every notification as one line, in order.
class CRecordingListener : public CLoggingListener {
 public:
  void OnFileOpened(const char* name, uint32_t ts) override { Add("opened " + std::string(name), ts); }
  void OnFileClosed(const char* name, uint32_t ts) override { Add("closed " + std::string(name), ts); }
  void OnAcquisitionStarted(uint32_t ts) override { Add("acquisition started", ts); }
  void OnAcquisitionStopped() override { events.push_back("acquisition stopped"); }
  void OnSavingEnabled(uint32_t ts) override { Add("saving enabled", ts); }
  void OnSavingDisabled(uint32_t ts) override { Add("saving disabled", ts); }
  // A null status is recorded as error -1.
  void OnError(const SStatus* status) override {
    events.push_back("error " + std::to_string(status ? static_cast<int>(status->m_eCode) : -1));
  }

  std::vector<std::string> events;

 private:
  // Each line is the text, then " @", then the stamp, e.g. "opened x @1000"; readers cut the name
  // out at " @".
  void Add(const std::string& text, uint32_t ts) { events.push_back(text + " @" + std::to_string(ts)); }
};

inline CChannelParams MakeChannel(int32_t type, uint32_t id, const std::string& name, float rate,
                                  uint32_t blockSize) {
  CChannelParams p;
  p.SetType(type);
  p.SetID(id);
  // The board is the id divided by 10000, so 21002 gives board 2 and 12000 gives board 1.
  p.SetBoard(static_cast<uint16_t>(id / 10000));
  p.SetName(name);
  p.SetSamplingRate(rate);
  p.SetBlockSize(blockSize);
  p.SetSave(1);
  p.SetFeedBack(3000);
  p.SetGain(1.0f);
  p.SetBitResolution(5.0f);
  // Only port channels get a mask, with all 16 bits set.
  if (type == eChannelPort) p.SetMask(0xFFFF);
  return p;
}

inline CFileSavingParams MakeSaving(const std::string& folder, const std::string& name, const std::string& ext,
                                    uint32_t index, uint16_t maxMinutes, uint16_t maxMB) {
  CFileSavingParams s;
  s.SetType(eManual);
  s.SetFilePath(folder);
  s.SetFileName(name);
  s.SetFileExt(ext);
  s.SetIndex(index);
  s.SetMaxFileTime(maxMinutes);
  s.SetMaxFileSize(maxMB);
  return s;
}
