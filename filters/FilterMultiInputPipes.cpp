/*
 * Reads several bound input pipes record by record and hands each record to the derived stage's
 * ProcessRecord. Each input keeps its own block and offset in a CPipeInfo. Peek frames the next
 * record, joining one that spills into the following block into m_assembled, and MakeCurrent
 * points the base filter's read state at it. ProcessNext hands the record over, and Skip moves
 * past it only when it was accepted. Process runs the header phase until every remaining input has
 * reached its first data record, then the merge phase, which lets SelectNextInput decide the
 * order, and finally commits what was written.
 */
#include "filters/FilterMultiInputPipes.h"

#include "filters/PipeRecords.h"

// Binding needs Init first, because m_pInputs is only created there. Inputs are appended, so the
// list order is the binding order that later walks and tie-breaks follow.
int CFilterMultiInputPipes::SetInputPipe(IPipe* pipe) {
  if (pipe == nullptr || !m_pInputs) return eNullPointer;
  if (m_nBound >= m_Params.m_uInputCount) return eOverFlow;
  CPipeInfo input;
  input.m_pPipe = pipe;
  m_pInputs->push_back(input);
  ++m_nBound;
  return eOK;
}

// Running Init again discards every bound input and its read position, so pipes must be bound
// again afterwards. Only the channel maps pointer is taken; the maps themselves are not copied.
int CFilterMultiInputPipes::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsMultiInputPipes) return Fail(eInvalidType);
  const auto& source = static_cast<const CFilterMultiInputPipesParams&>(*params);
  m_pInputs = std::make_unique<CPipesDataBase>();
  m_Params.m_pChannelMaps = source.m_pChannelMaps;
  m_Params.m_uInputCount = source.m_uInputCount;
  m_Params.m_uExpectedStopRecords = source.m_uExpectedStopRecords;
  m_nBound = 0;
  m_bHeadersDone = false;
  m_pCurrent = nullptr;
  return eOK;
}

// The base read state is cleared too, so no block pointer of a destroyed input remains current.
int CFilterMultiInputPipes::Close() {
  m_pInputs.reset();
  m_pCurrent = nullptr;
  m_pInputPipe = nullptr;
  m_pInputBlock = nullptr;
  return eOK;
}

// This only marks the input as finished. It stays in the list, and its remaining records are still
// read, until it is found drained and removed.
int CFilterMultiInputPipes::SetInputDone(IPipe* pipe) {
  if (pipe == nullptr || !m_pInputs) return eNullPointer;
  for (CPipeInfo& input : *m_pInputs) {
    if (input.m_pPipe != pipe) continue;
    input.m_bFinished = true;
    return eOK;
  }
  return eNotFound;
}

// Every Peek, ProcessNext and removal goes through here, so the base filter's record accessors see
// exactly one input's position. The fragment and payload flags are reset because records handed
// out here are whole.
void CFilterMultiInputPipes::MakeCurrent(CPipeInfo& input) {
  m_pCurrent = &input;
  m_pInputPipe = input.m_pPipe;
  // An assembled record stands in for the input block while it is handled.
  m_pInputBlock = input.m_bAssembled ? input.m_assembled.data() : input.m_pReadBlock;
  m_uReadOffset = input.m_bAssembled ? 0 : input.m_uReadOffset;
  m_bFragment = false;
  m_bDataRecord = false;
  m_pPayload = nullptr;
}

int CFilterMultiInputPipes::Peek(CPipeInfo& input, const uint8_t*& record) {
  MakeCurrent(input);
  record = nullptr;
  if (input.m_bAssembled) {
    record = input.m_assembled.data();
    return eOK;
  }
  IPipe& pipe = *input.m_pPipe;
  if (input.m_pReadBlock == nullptr) {
    input.m_pReadBlock = pipe.GetReadBlock();
    input.m_uReadOffset = 0;
  }
  // Committed blocks are complete: an empty or finished one is released.
  while (input.m_pReadBlock != nullptr && input.m_uReadOffset >= pipe.GetReadBlockLength()) {
    pipe.ReleaseReadBlock();
    input.m_pReadBlock = pipe.GetReadBlock();
    input.m_uReadOffset = 0;
  }
  // The loop above may have released the block captured by the first MakeCurrent, so the current
  // state is refreshed.
  MakeCurrent(input);
  if (input.m_pReadBlock == nullptr) return eOK;
  const uint32_t length = pipe.GetReadBlockLength();
  const uint32_t remaining = length - input.m_uReadOffset;
  // The block must fit the pipe's block size and must still hold at least a record head at the
  // offset.
  if (length > static_cast<uint32_t>(pipe.GetBlockSize()) || remaining < piperec::kHeadSize)
    return Fail(eInvalidFormat);
  const uint8_t* next = input.m_pReadBlock + input.m_uReadOffset;
  const uint16_t size = piperec::GetSize(next);
  // A size must be even and at least one head; a data record must also hold its full data header.
  // For example, a size of 7 fails with eInvalidFormat.
  if (size < piperec::kHeadSize || (size & 1) != 0 ||
      (piperec::GetType(next) == 'd' && size < piperec::kDataHeaderSize))
    return Fail(eInvalidFormat);
  if (size <= remaining) {
    record = next;
    return eOK;
  }
  // The rest is in the next block: wait for it, then put the record together.
  if (pipe.GetUsedCount() < 2) return eOK;
  // A record may continue into the next block only; needing more than that block's committed
  // length breaks the framing.
  if (size - remaining > pipe.GetCommittedLength(1)) return Fail(eInvalidFormat);
  input.m_assembled.assign(next, next + remaining);
  pipe.ReleaseReadBlock();
  input.m_pReadBlock = pipe.GetReadBlock();
  input.m_assembled.insert(input.m_assembled.end(), input.m_pReadBlock, input.m_pReadBlock + (size - remaining));
  // The offset now lies past the tail in the new block, so reading resumes there once the
  // assembled record is skipped. For example, size 40 with 12 bytes left copies 28 bytes from the
  // new block and sets the offset to 28.
  input.m_uReadOffset = size - remaining;
  input.m_bAssembled = true;
  MakeCurrent(input);
  record = input.m_assembled.data();
  return eOK;
}

// An assembled record is left by clearing the flag alone, since Peek already moved the block
// offset past its tail.
void CFilterMultiInputPipes::Skip(CPipeInfo& input) {
  if (input.m_bAssembled) {
    input.m_bAssembled = false;
    return;
  }
  input.m_uReadOffset += piperec::GetSize(input.m_pReadBlock + input.m_uReadOffset);
}

// Any status other than eOK leaves the record unread, so it is offered again on the next Process
// call.
int CFilterMultiInputPipes::ProcessNext(CPipeInfo& input) {
  MakeCurrent(input);
  const int rc = ProcessRecord();
  if (rc == eOK) Skip(input);
  return rc;
}

// When the removed input is current, the current pointers are cleared first, so none of them point
// into the erased element.
CPipesDataBase::iterator CFilterMultiInputPipes::RemoveInput(CPipesDataBase::iterator input) {
  if (m_pCurrent == &*input) {
    m_pCurrent = nullptr;
    m_pInputBlock = nullptr;
  }
  return m_pInputs->erase(input);
}

CMergeChannelMap* CFilterMultiInputPipes::CurrentChannelMap() const {
  if (m_pCurrent == nullptr || m_Params.m_pChannelMaps == nullptr) return nullptr;
  const auto it = m_Params.m_pChannelMaps->find(m_pCurrent->m_pPipe);
  return it == m_Params.m_pChannelMaps->end() ? nullptr : &it->second;
}

ChannelNewNumAndSamplingRate* CFilterMultiInputPipes::FindChannel(uint16_t number) const {
  CMergeChannelMap* map = CurrentChannelMap();
  if (map == nullptr) return nullptr;
  const auto it = map->find(number);
  return it == map->end() ? nullptr : &it->second;
}

// eEmptyPipe means the pass ended normally. Output written so far is flushed even when a record
// failed.
int CFilterMultiInputPipes::Process() {
  if (!m_pInputs) return Fail(eNullPointer);
  int rc = m_bHeadersDone ? eOK : HeaderPhase();
  if (rc == eOK && m_bHeadersDone) rc = MergePhase();
  if (m_pOutputBlock != nullptr && m_uWriteOffset > 0) FlushOutput();
  return rc == eOK ? eEmptyPipe : rc;
}

// Two rounds let each input pass a start record and then a header, in either order. An input with
// nothing ready is left for a later call, or removed once it is finished.
int CFilterMultiInputPipes::HeaderPhase() {
  // Start records and headers first, each input's at most two.
  for (int round = 0; round < 2; ++round) {
    for (auto it = m_pInputs->begin(); it != m_pInputs->end();) {
      if (!it->m_bInHeader) {
        ++it;
        continue;
      }
      const uint8_t* record = nullptr;
      int rc = Peek(*it, record);
      if (rc != eOK) return rc;
      if (record == nullptr) {
        it = it->m_bFinished ? RemoveInput(it) : std::next(it);
        continue;
      }
      const char type = piperec::GetType(record);
      // Any other record stays unread here and waits for the definitions stage below.
      if (type == 'M' || type == 'h') {
        rc = ProcessNext(*it);
        if (rc != eOK) return rc;
      }
      ++it;
    }
  }
  // Then each input's definitions, up to its first data record, once every
  // input's start record and header are in: the merged ones go first.
  for (CPipeInfo& input : *m_pInputs) {
    if (!input.m_bInHeader) continue;
    const uint8_t* record = nullptr;
    const int rc = Peek(input, record);
    if (rc != eOK) return rc;
    // The definitions stage waits while any input could still produce a start record or header.
    if (record == nullptr && !input.m_bFinished) return eOK;
    if (record != nullptr && (piperec::GetType(record) == 'M' || piperec::GetType(record) == 'h')) return eOK;
  }
  size_t ready = 0;
  // Each input's records up to its first data record go out. That data record is left unread and
  // marks the input as ready.
  for (auto it = m_pInputs->begin(); it != m_pInputs->end();) {
    bool removed = false;
    while (it->m_bInHeader) {
      const uint8_t* record = nullptr;
      int rc = Peek(*it, record);
      if (rc != eOK) return rc;
      if (record == nullptr) {
        if (it->m_bFinished) {
          it = RemoveInput(it);
          removed = true;
        }
        break;
      }
      if (piperec::GetType(record) == 'd') {
        it->m_bInHeader = false;
        break;
      }
      rc = ProcessNext(*it);
      if (rc != eOK) return rc;
    }
    // RemoveInput already returned the following position, so the iterator is not advanced again.
    if (removed) continue;
    if (!it->m_bInHeader) ++ready;
    ++it;
  }
  // The merge phase begins only once every remaining input has reached data; otherwise the next
  // Process call resumes the header phase here.
  if (ready == m_pInputs->size()) m_bHeadersDone = true;
  return eOK;
}

// The loop ends when SelectNextInput returns null, meaning some input is not ready or all are
// drained, and it resumes on the next Process call.
int CFilterMultiInputPipes::MergePhase() {
  while (true) {
    CPipeInfo* input = nullptr;
    int rc = SelectNextInput(input);
    if (rc != eOK) return rc;
    if (input == nullptr) return eOK;
    rc = ProcessNext(*input);
    if (rc != eOK) return rc;
  }
}
