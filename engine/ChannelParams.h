/*
 * Defines the channel type and port saving codes and CChannelParams, a plain value record
 * describing one output channel. CEventChannelFifo keeps its own copy, and the FIFOs read the id,
 * sampling rate, block size, type and save flag from it. Almost every field has a matching setter
 * and getter. The master/slave pairing is the exception: it lives in a flag and a partner number
 * that only SetMaster and SetSlave write and GetMaster and GetSlave report.
 */
#pragma once

#include <cstdint>
#include <string>

// Stored as a plain int32_t through SetType, so any value fits. The FIFOs compare against these
// codes; for example, CContinuousChannelFifo writes eChannelCompactDigital channels as digital
// records.
enum EChannelType : int32_t {
  eChannelNone = 0,
  eChannelLevel = 1,
  eChannelWindowDiscriminator = 2,
  eChannelExternalTrigger = 3,
  eChannelContinuous = 4,
  eChannelCommand = 5,
  eChannelMessages = 6,
  eChannelDigital = 7,
  eChannelPort = 8,
  eChannelCompactDigital = 9,
};

// How a port is saved.
enum EChannelSaving : int32_t {
  // The default of m_eSaving.
  eSavingAlways = 0,
  eSavingNever = 1,
  eSavingByDigital = 2,
};

// One output channel as the writer engine is given it. Plain data; the engine
// keeps its own copy.
class CChannelParams {
 public:
  CChannelParams() = default;
  CChannelParams(const CChannelParams& other);
  CChannelParams& operator=(const CChannelParams& other);
  virtual ~CChannelParams() = default;

  // The setters store their argument as given and check no range.
  void SetSourceChannelId(int32_t v) { m_iSourceChannelId = v; }
  int32_t GetSourceChannelId() const { return m_iSourceChannelId; }
  void SetID(uint32_t v) { m_iID = v; }
  uint32_t GetID() const { return m_iID; }
  void SetBoard(uint16_t v) { m_wBoard = v; }
  // The board is kept in 16 bits and widened on return, so SetBoard can never hold a value above
  // 65535.
  uint32_t GetBoard() const { return m_wBoard; }
  // CContinuousChannelFifo rewrites this when a longer block arrives, and CDigitalChannelFifo
  // sizes its elements from it.
  void SetBlockSize(uint32_t v) { m_iBlockSize = v; }
  uint32_t GetBlockSize() const { return m_iBlockSize; }
  void SetFeedBack(uint32_t v) { m_iFeedBack = v; }
  uint32_t GetFeedBack() const { return m_iFeedBack; }
  // The channel's own clock rate. The event FIFOs multiply engine time by it and divide trace time
  // stamps by it, and it defaults to 0.
  void SetSamplingRate(float v) { m_fSamplingRate = v; }
  float GetSamplingRate() const { return m_fSamplingRate; }
  void SetBitResolution(float v) { m_fBitResolution = v; }
  float GetBitResolution() const { return m_fBitResolution; }
  void SetType(int32_t v) { m_eType = v; }
  int32_t GetType() const { return m_eType; }
  // Nonzero makes a digital FIFO write its queued events. With 0, its window writer returns at
  // once.
  void SetSave(int32_t v) { m_bSave = v; }
  int32_t GetSave() const { return m_bSave; }
  void SetExternal(int32_t v) { m_bExternal = v; }
  int32_t GetExternal() const { return m_bExternal; }
  void SetName(const std::string& v) { m_sName = v; }
  std::string GetName() const { return m_sName; }
  void SetSaving(int32_t v) { m_eSaving = v; }
  int32_t GetSaving() const { return m_eSaving; }
  void SetDigitalChannel(uint32_t v) { m_iDigitalChannel = v; }
  uint32_t GetDigitalChannel() const { return m_iDigitalChannel; }
  void SetMask(uint16_t v) { m_wMask = v; }
  // As with the board, the mask is stored in 16 bits and widened on return.
  uint32_t GetMask() const { return m_wMask; }
  void SetPreValue(float v) { m_fPreValue_mSec = v; }
  float GetPreValue() const { return m_fPreValue_mSec; }
  void SetPostValue(float v) { m_fPostValue_mSec = v; }
  float GetPostValue() const { return m_fPostValue_mSec; }
  void SetPlexonID(int32_t v) { m_iPlexonID = v; }
  int32_t GetPlexonID() const { return m_iPlexonID; }
  void SetCEDID(int32_t v) { m_iCEDID = v; }
  int32_t GetCEDID() const { return m_iCEDID; }
  void SetStrobeForPlexon(int32_t v) { m_bStrobeForPlexon = v; }
  int32_t GetStrobeForPlexon() const { return m_bStrobeForPlexon; }
  void SetTraceFile(int32_t v) { m_bTraceFile = v; }
  int32_t GetTraceFile() const { return m_bTraceFile; }
  void SetGain(float v) { m_fGain = v; }
  float GetGain() const { return m_fGain; }

  // Pairing of two channels (master and slave).
  void SetMaster(uint16_t partner);
  void SetSlave(uint16_t partner);
  // 1 and the partner for the master of a pair; otherwise 0, with the partner
  // (0 when unpaired).
  int32_t GetMaster(uint16_t& partner) const;
  // 1 and the partner for the slave of a pair; otherwise 0, as GetMaster.
  int32_t GetSlave(uint16_t& partner) const;

  // Pre-spike window in samples (truncated).
  int32_t GetPreSamples() const;

  // Writes the record to the log trace file.
  void Dump() const;

 private:
  void CopyFrom(const CChannelParams& other);

  int32_t m_iSourceChannelId = 0;
  uint32_t m_iID = 0;
  uint16_t m_wBoard = 0;
  uint32_t m_iBlockSize = 0;
  uint32_t m_iFeedBack = 0;
  float m_fSamplingRate = 0.0f;
  float m_fBitResolution = 0.0f;
  // Holds an EChannelType code and starts as eChannelNone.
  int32_t m_eType = eChannelNone;
  int32_t m_bSave = 0;
  int32_t m_bExternal = 0;
  std::string m_sName;
  // Holds an EChannelSaving code and starts as eSavingAlways.
  int32_t m_eSaving = eSavingAlways;
  uint32_t m_iDigitalChannel = 0;
  uint16_t m_wMask = 0;
  float m_fPreValue_mSec = 0.0f;
  float m_fPostValue_mSec = 0.0f;
  int32_t m_iPlexonID = 0;
  int32_t m_iCEDID = 0;
  // Pair state, written only through SetMaster and SetSlave rather than by plain setters.
  int32_t m_bMaster = 0;
  uint16_t m_wPartner = 0;
  int32_t m_bStrobeForPlexon = 0;
  int32_t m_bTraceFile = 0;
  float m_fGain = 0.0f;
};
