#pragma once

// A look further into a recording's data than the record being read: the
// next items of a continuous channel, so that a block stamped ahead of its
// channel's sequence can be told from one that begins a new stretch of data
// (AChannel::KeepsItem).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UserMessage.h"
#include "recording/MapRecords.h"
#include "recording/RecordCopy.h"

class AChannel;
class CBoard;
class CRecordFile;
class CSetBoards;

// Samples first..last of an item.
struct SItemSamples {
  int64_t first = 0;
  int64_t last = 0;
};

// Whether the stamp of a continuous channel's first block was made up, by
// the items of its channel that follow it in file order: the first of them
// begins before its end, and one of them lands on its samples, or none
// reaches past it (its place among the records does not bear it out). A
// first block written out of its sequence, whose samples no other block
// holds, is the channel's.
bool FirstBlockStampMadeUp(const SItemSamples& first, const std::vector<SItemSamples>& following);

// Items to look for: as many as the look reaches.
inline constexpr size_t kEveryFollowingItem = SIZE_MAX;

class IItemLookAhead {
 public:
  virtual ~IItemLookAhead() = default;
  // The first and last samples of at most count items of the continuous
  // channel that follow the record being read, in file order (fewer within
  // the distance looked at, or at the end of the data).
  virtual std::vector<SItemSamples> FollowingItems(const AChannel& channel, size_t count) = 0;
  // The time stamps of at most count events of the digital channel or port
  // code of board that follow the record being read, in file order.
  virtual std::vector<int64_t> FollowingEvents(const CBoard& board, int16_t code, bool port, size_t count) = 0;
};

// Reads the recording at path with a reader of its own, from where the
// reader of the data is (position: the offset after the record being read),
// by the rules every reader follows (ReadDataStep), at most a few records far.
// show puts its reader's file errors before the user.
class CItemLookAhead final : public IItemLookAhead {
 public:
  static constexpr int kRecordsLooked = 256;

  CItemLookAhead(std::string path, const CSetBoards& boards, bool closed, std::function<int64_t()> position,
                 FShowUserMessage show);
  ~CItemLookAhead() override;
  CItemLookAhead(const CItemLookAhead&) = delete;
  CItemLookAhead& operator=(const CItemLookAhead&) = delete;

  std::vector<SItemSamples> FollowingItems(const AChannel& channel, size_t count) override;
  std::vector<int64_t> FollowingEvents(const CBoard& board, int16_t code, bool port, size_t count) override;

 private:
  // Gives take the words of the items of code (a channel's, or a port's) of
  // board that follow the record being read, until take has enough.
  void Follow(const CBoard& board, int16_t code, bool port, const std::function<bool(const SMapWords&)>& take);

  std::string m_sPath;
  const CSetBoards& m_boards;
  bool m_bClosed;
  std::function<int64_t()> m_position;
  FShowUserMessage m_show;
  std::unique_ptr<CRecordFile> m_pReader;  // opened at the first look
  CRecordCopy m_record;                    // the record looked at
  bool m_bUnreadable = false;
};
