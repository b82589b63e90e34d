#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "filters/ChannelNewNumAndSamplingRate.h"
#include "filters/Filter.h"
#include "filters/Params.h"

// Parameters of a stage with several inputs: the channel maps of the inputs
// (not owned), how many inputs it takes and how many stop records to wait for
// (the recordings of all inputs together).
class CFilterMultiInputPipesParams : public AParams {
 public:
  CFilterMultiInputPipesParams() : AParams(eParamsMultiInputPipes) {}

  CMergeChannelMaps* m_pChannelMaps = nullptr;  // the merger fills each channel's last position
  uint16_t m_uInputCount = 0;
  uint16_t m_uExpectedStopRecords = 0;
};

// The read position of one bound input.
struct CPipeInfo {
  IPipe* m_pPipe = nullptr;
  uint8_t* m_pReadBlock = nullptr;  // null until the first read
  uint32_t m_uReadOffset = 0;
  bool m_bFinished = false;  // its source has ended (SetInputDone)
  bool m_bInHeader = true;   // no data record met yet
  // A record that continued into the next block, put together; the read
  // position is then past it.
  std::vector<uint8_t> m_assembled;
  bool m_bAssembled = false;
};

// The bound inputs in binding order, which is the order they are walked in.
using CPipesDataBase = std::list<CPipeInfo>;

// Base of a stage that reads several input pipes. An input record may
// continue into the next block, as pipe writers leave them, but no further;
// one that breaks the framing stops Process with 3.
//
// Process has two phases. Header phase: the start records and headers of all
// inputs, then, once no input has a start record or header still to come,
// each input's records up to its first data record. Merge phase:
// one record after another from the input SelectNextInput chooses, until it
// chooses none; the output block is then committed and 56 returned.
class CFilterMultiInputPipes : public CFilter {
 public:
  // -2 for null, 58 when every input is bound already; -2 before Init.
  int SetInputPipe(IPipe* pipe) override;
  // -2 for null, 51 for parameters of another kind (both stored).
  int Init(AParams* params) override;
  int Close() override;
  // 56 after a normal pass, else the first nonzero status of a record
  // handled; -2 (stored) before Init.
  int Process() override;
  // The input's source has ended: once the input is drained it is removed.
  // -2 for null, 64 for a pipe that is not bound.
  virtual int SetInputDone(IPipe* pipe);

  // Inputs not yet drained and removed.
  int GetInputCount() const { return m_pInputs ? static_cast<int>(m_pInputs->size()) : 0; }
  bool HeadersDone() const { return m_bHeadersDone; }

 protected:
  // The input whose next record goes out next, or null when none may go yet.
  // A nonzero status stops Process.
  virtual int SelectNextInput(CPipeInfo*& chosen) = 0;

  // Makes the input current and returns its next record, or null when none
  // is ready. 3 (stored) for a record that breaks the framing.
  int Peek(CPipeInfo& input, const uint8_t*& record);
  // Hands the current input's next record to ProcessRecord and moves past
  // it when accepted.
  int ProcessNext(CPipeInfo& input);
  // Moves past the current input's next record without handling it.
  void Skip(CPipeInfo& input);
  // Removes a drained input; returns the position after it.
  CPipesDataBase::iterator RemoveInput(CPipesDataBase::iterator input);
  // The channel map of the current input, or null when it has none.
  CMergeChannelMap* CurrentChannelMap() const;
  ChannelNewNumAndSamplingRate* FindChannel(uint16_t number) const;
  int GetBoundCount() const { return m_nBound; }
  const CFilterMultiInputPipesParams& GetParams() const { return m_Params; }

  std::unique_ptr<CPipesDataBase> m_pInputs;
  CPipeInfo* m_pCurrent = nullptr;

 private:
  int HeaderPhase();
  int MergePhase();
  void MakeCurrent(CPipeInfo& input);

  CFilterMultiInputPipesParams m_Params;
  int m_nBound = 0;
  bool m_bHeadersDone = false;
};
