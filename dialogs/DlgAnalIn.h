#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/Dialog.h"

class CSetBoards;
class AChannel;

// What the face shows of the model.
class IDlgAnalInView {
 public:
  virtual ~IDlgAnalInView() = default;
  virtual void ContentChanged() = 0;
};

// "Analog Input": a read-only view of the boards, analog channels and
// trigger settings of the open recording.
class CDlgAnalIn : public CDialog {
 public:
  static constexpr uint32_t IDD = 100;
  static constexpr uint32_t IDC_BOARD = 101;
  static constexpr uint32_t IDC_CHANNEL_LIST = 102;
  static constexpr uint32_t IDC_RATE = 106;
  static constexpr uint32_t IDC_AMPLITUDE = 108;
  static constexpr uint32_t IDC_FIRST_DETAIL = 109;
  static constexpr uint32_t IDC_PRE_TRIGGER = 111;
  static constexpr uint32_t IDC_POST_TRIGGER = 113;
  static constexpr uint32_t IDC_LEVEL = 115;
  static constexpr uint32_t IDC_UP = 117;  // + direction: 117 "&Up", 118 "&Down", 119 "&3", 120 "&4"
  static constexpr uint32_t IDC_VIEW = 123;
  static constexpr uint32_t IDC_TRIG_PRE = 126;
  static constexpr uint32_t IDC_TRIG_POST = 128;
  static constexpr uint32_t IDC_TRIGGER_NAME = 130;
  static constexpr uint32_t IDC_TRIGGER_MEMBERS = 131;
  static constexpr uint32_t IDC_LAST_DETAIL = 131;

  CDlgAnalIn(IEventLoop& loop, CSetBoards* boards);

  void SetView(IDlgAnalInView* view) { m_pView = view; }
  const std::vector<std::string>& GetBoardTexts() const { return m_aBoardTexts; }
  int GetCurrentBoard() const { return m_nBoard; }
  const std::vector<std::string>& GetChannelNames() const { return m_aChannelNames; }
  int GetCurrentChannel() const { return m_nChannel; }
  // Board combo selection: refills the channel list and shows its first channel.
  void SelectBoard(int index);
  // Channel list selection.
  void SelectChannel(int row);

  // The text a detail control shows ("" when none), whether it is shown,
  // the checked direction radio (0 when none) and the trigger members.
  std::string GetText(uint32_t id) const;
  bool IsShown(uint32_t id) const { return m_aShown.count(id) != 0; }
  uint32_t GetCheckedDirection() const { return m_nDirectionId; }
  const std::vector<std::string>& GetTriggerMembers() const { return m_aMembers; }

  // volts = level / 6553.4, moved 5e-7 (4e-7 when negative) away from zero, "%.3f".
  static std::string LevelVolts(int level);

 protected:
  void OnDestroy() override { m_pView = nullptr; }

 private:
  void ShowChannel(const AChannel* channel);
  void Changed();

  CSetBoards* m_pBoards;
  std::vector<std::string> m_aBoardTexts;
  int m_nBoard = -1;
  std::vector<std::string> m_aChannelNames;
  std::vector<AChannel*> m_aChannels;  // item data of the channel rows
  int m_nChannel = -1;
  std::map<uint32_t, std::string> m_aTexts;
  std::set<uint32_t> m_aShown;
  uint32_t m_nDirectionId = 0;
  std::vector<std::string> m_aMembers;
  IDlgAnalInView* m_pView = nullptr;
};
