/*
 * Holds what the Analog Input dialog shows of the boards. The constructor lists the boards and
 * selects the first, SelectBoard lists that board's analog channels and selects row 0, and
 * SelectChannel derives per-control texts, the set of shown control ids, the checked direction
 * radio and the trigger members from the chosen channel. The face reads these through the getters
 * and is told of each change through the view, which OnDestroy detaches.
 */
#include "dialogs/DlgAnalIn.h"

#include "platform/FormatText.h"
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/SetBoards.h"
#include "recording/Trigger.h"

namespace {

std::string Number3(double value) { return FormatText("%.3f", value); }

}  // namespace

CDlgAnalIn::CDlgAnalIn(IEventLoop& loop, CSetBoards* boards) : CDialog(loop, IDD), m_pBoards(boards) {
  SetWindowText("Analog Input");
  if (!m_pBoards) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b)
    m_aBoardTexts.push_back(FormatText("Board %d", m_pBoards->GetBoard(b)->m_nBoardNumber));
  // With no boards nothing is selected, and both current indexes stay -1.
  if (!m_aBoardTexts.empty()) SelectBoard(0);
}

void CDlgAnalIn::Changed() {
  if (m_pView) m_pView->ContentChanged();
}

std::string CDlgAnalIn::LevelVolts(int level) {
  // Example: 13107 / 6553.4 is about 2.00003, printed as "2.000"; the nudge moves the value away
  // from zero before "%.3f" rounds it.
  double volts = level / 6553.4;
  volts += volts < 0 ? -4e-7 : 5e-7;
  return Number3(volts);
}

std::string CDlgAnalIn::GetText(uint32_t id) const {
  auto found = m_aTexts.find(id);
  return found == m_aTexts.end() ? std::string() : found->second;
}

void CDlgAnalIn::SelectBoard(int index) {
  m_aChannelNames.clear();
  m_aChannels.clear();
  m_nChannel = -1;
  m_nBoard = -1;
  if (m_pBoards && index >= 0 && index < m_pBoards->GetBoardCount()) {
    m_nBoard = index;
    CBoard* board = m_pBoards->GetBoard(index);
    // Channel numbers of board b start at b*10000+1 and span m_nAnIn numbers. Numbers with no
    // channel on the board get no row, so there can be fewer rows than m_nAnIn.
    const int first = board->m_nBoardNumber * 10000 + 1;
    for (int number = first; number < first + board->m_nAnIn; ++number) {
      if (AChannel* channel = board->FindChannel(static_cast<int16_t>(number))) {
        m_aChannelNames.push_back(channel->m_sName);
        m_aChannels.push_back(channel);
      }
    }
  }
  // On an empty list, row 0 takes SelectChannel's out-of-range path and leaves no channel
  // selected.
  SelectChannel(0);
}

void CDlgAnalIn::SelectChannel(int row) {
  // Clearing first means no text, shown id or member of the previous channel lingers, even when
  // the row is out of range.
  m_aTexts.clear();
  m_aShown.clear();
  m_nDirectionId = 0;
  m_aMembers.clear();
  if (row < 0 || row >= static_cast<int>(m_aChannels.size())) {
    m_nChannel = -1;
    Changed();
    return;
  }
  m_nChannel = row;
  ShowChannel(m_aChannels[static_cast<size_t>(row)]);
  Changed();
}

void CDlgAnalIn::ShowChannel(const AChannel* channel) {
  // Every channel gets its rate; only analog channels go on to amplitude and the controls of their
  // mode.
  m_aTexts[IDC_RATE] = Number3(channel->m_fRate);
  auto shown = [this](uint32_t from, uint32_t to) {
    for (uint32_t id = from; id <= to; ++id) m_aShown.insert(id);
  };
  const auto* analog = dynamic_cast<const AChanAnalog*>(channel);
  if (!analog) return;
  m_aTexts[IDC_AMPLITUDE] = Number3(analog->m_fAmplitude);
  switch (analog->m_nMode) {
    case 0:
      // The shown range follows m_nMode while the texts follow the object's class, so a channel
      // whose class does not match its mode shows those controls with empty texts.
      shown(121, 123);
      if (const auto* cont = dynamic_cast<const CContinAnalog*>(channel)) m_aTexts[IDC_VIEW] = Number3(cont->m_fSegmentMs);
      break;
    case 1:
      shown(109, 120);
      if (const auto* level = dynamic_cast<const CChannelLevel*>(channel)) {
        // Level modes 0 to 3 check radios 117 to 120; any other mode leaves no radio checked.
        if (level->m_nLevelMode >= 0 && level->m_nLevelMode <= 3)
          m_nDirectionId = IDC_UP + static_cast<uint32_t>(level->m_nLevelMode);
        m_aTexts[IDC_PRE_TRIGGER] = Number3(level->m_fPreWindow);
        m_aTexts[IDC_POST_TRIGGER] = Number3(level->m_fPostWindow);
        m_aTexts[IDC_LEVEL] = LevelVolts(level->m_nLevel);
      }
      break;
    case 2:
      shown(124, 131);
      if (const auto* triggered = dynamic_cast<const CChanAnalExtTrigger*>(channel)) {
        m_aTexts[IDC_TRIG_PRE] = Number3(triggered->m_fPreWindow);
        m_aTexts[IDC_TRIG_POST] = Number3(triggered->m_fPostWindow);
        if (const CTrigger* trigger = triggered->m_pTrigger) {
          m_aTexts[IDC_TRIGGER_NAME] = trigger->m_sName;
          for (int m = 0; m < trigger->GetChannelCount(); ++m) {
            const CInfoTrigChannel* member = trigger->GetChannel(m);
            static const char* const kModes[] = {"(Up)", "(Down)", "(Change)"};
            const std::string name = member->m_pChannel ? member->m_pChannel->m_sName : std::string();
            // Each member reads as its channel name plus a mode suffix, for example "Ch1(Down)"
            // for mode 1. A member with no channel gives an empty name, and a mode outside 0..2
            // gives no suffix.
            m_aMembers.push_back(name + (member->m_nMode >= 0 && member->m_nMode <= 2 ? kModes[member->m_nMode] : ""));
          }
        }
      }
      break;
    // Other modes add no id to the shown set.
    default:
      break;
  }
}
