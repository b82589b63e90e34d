/*
 * Builds what a recording's window shows and reports from the document passed in: the header
 * summary lines with their y positions, the scroll size for them, the status-pane texts and a
 * one-page print range. Most builders are static and read only the document, so the text can be
 * laid out without a view. HeaderSummaryLines takes its text from HeaderSummaryLayout, which
 * places a header block first when the header was read, then a board-count line, then six lines
 * per board.
 */
#include "app/SorvaleView.h"

#include "app/SorvaleDoc.h"
#include "platform/FormatText.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/SetBoards.h"

CSorvaleView::CSorvaleView(CWindow& childFrame, CSorvaleDoc& document)
    : CViewWindow(childFrame, &document), m_doc(document) {}

std::string CSorvaleView::WindowCaption(const CSorvaleDoc& document) { return document.GetSourcePath(); }

std::string CSorvaleView::MainTitle(const std::string& frameTitle, const std::string& activeCaption) {
  return activeCaption.empty() ? frameTitle : frameTitle + " - " + activeCaption;
}

// The sign is dropped and each decimal digit is joined by dots: 65 gives "6.5", and -123 gives
// "1.2.3".
std::string CSorvaleView::BuildVersionText(int version) {
  std::string digits = std::to_string(version < 0 ? -version : version);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i) text += '.';
    text += digits[i];
  }
  return text;
}

std::vector<std::string> CSorvaleView::HeaderSummaryLines(const CSorvaleDoc& doc) {
  std::vector<std::string> lines;
  // A line height of 0 is passed because the y values are thrown away here.
  for (SSummaryLine& line : HeaderSummaryLayout(doc, 0)) lines.push_back(std::move(line.text));
  return lines;
}

std::vector<CSorvaleView::SSummaryLine> CSorvaleView::HeaderSummaryLayout(const CSorvaleDoc& doc, int h) {
  std::vector<SSummaryLine> lines;
  if (!doc.Boards()) return lines;
  int boardLineY = 2;
  const SRecordingHeader& header = doc.Header();
  if (header.read) {
    // Low versions with an early map format print as a plain number (7 stays "7"); any other
    // version is dotted.
    const std::string version = (header.appVersion <= 10 && header.mapFormat <= 3)
                                    ? std::to_string(header.appVersion)
                                    : BuildVersionText(header.appVersion);
    const int year = header.Year();
    lines.push_back({2, FormatText("Recorded by %s Application Version %s ; MapFormat Version %d ; Date Created - "
                                   "%.2d:%.2d:%.2d ;Time - %02d:%02d:%02d:%02d",
                                   header.program.c_str(), version.c_str(), header.mapFormat, header.date[1],
                                   header.date[0], year, header.time[0], header.time[1], header.time[2],
                                   header.time[3])});
    // A start time of -1.0 marks a header without times, so only a rule of dashes is shown.
    if (header.startTime == -1.0)
      lines.push_back({h + 4, "--------------------"});
    else
      lines.push_back({h + 4, FormatText("--------Start Time=%.3f sec,End Time=%.3f sec-----", header.startTime,
                                         header.endTime)});
    // The board-count line moves down past the two header lines when a header was read; otherwise
    // it sits at y 2.
    boardLineY = 2 * h + 10;
  }
  const CSetBoards& boards = *doc.Boards();
  std::string boardLine = FormatText("Total number of boards - %d", boards.GetBoardCount());
  // An erase-row count of -1 leaves that part out of the line.
  if (header.eraseRows != -1) boardLine += FormatText("  Total erase rows - %d", header.eraseRows);
  lines.push_back({boardLineY, boardLine});
  const int step = h + 2;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    // Each board block holds six lines spaced h+2 apart. With h 16 and a header: step 18,
    // boardLineY 42, board 0 starts at 64 and board 1 at 172. A null board is skipped but keeps
    // its slot.
    const int y0 = boardLineY + h + 6 + b * 6 * step;
    const CBoard* board = boards.GetBoard(b);
    if (!board) continue;
    int analog = 0, digital = 0, modes[4] = {0, 0, 0, 0};
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const AChannel* channel = board->GetChannel(c);
      if (!channel) continue;
      if (channel->IsAnalog()) {
        ++analog;
        const auto* analogChannel = dynamic_cast<const AChanAnalog*>(channel);
        const int mode = analogChannel ? analogChannel->m_nMode : -1;
        // An analog channel that is not an AChanAnalog, or whose mode is outside 0..3, is counted
        // as analog but in no mode.
        if (mode >= 0 && mode < 4) ++modes[mode];
      } else {
        ++digital;
      }
    }
    lines.push_back({y0, FormatText("Board %d", board->m_nBoardNumber)});
    if (analog)
      lines.push_back({y0 + step, FormatText("Total number of Analog Input -  %d,work channels -%d (Level - "
                                             "%d,Continuous - %d,External trigger - %d,Window Discriminator - %d)",
                                             board->m_nAnIn, analog, modes[1], modes[0], modes[2], modes[3])});
    else
      lines.push_back(
          {y0 + step, FormatText("Total number of Analog Input -  %d,work channels -%d", board->m_nAnIn, 0)});
    lines.push_back({y0 + 2 * step, FormatText("Total number of Digital Input -  %d,work channels -%d",
                                               board->m_nDigIn, digital)});
    lines.push_back({y0 + 3 * step, FormatText("Total number of Analog Output -  %d", board->m_nAnOut)});
    lines.push_back({y0 + 4 * step, FormatText("Total number of Digital Output -  %d", board->m_nDigOut)});
    lines.push_back({y0 + 5 * step, "--------------------"});
  }
  return lines;
}

const char* CSorvaleView::ScrollSampleLine() {
  return "Total number of Analog Input -  999,work channels -999 (Level - 999,Continuous - 999,External trigger - "
         "999, Window Discriminator - 999)";
}

CSorvaleView::SScrollSize CSorvaleView::ScrollSize(const CSorvaleDoc& doc, int sampleWidth, int lineHeight) {
  const int boards = doc.Boards() ? doc.Boards()->GetBoardCount() : 0;
  // Ten rows per board, plus three when a header was read. For example, 2 boards with a header and
  // a line height of 16 give 23 rows, which is 368.
  const int rows = doc.Header().read ? 10 * boards + 3 : 10 * boards;
  return {sampleWidth + 10, rows * lineHeight};
}

bool CSorvaleView::IsDocumentBusy(const CSorvaleDoc& doc) { return doc.IsBusy(); }

std::string CSorvaleView::PaneText(const CSorvaleDoc& doc, uint32_t pane) {
  switch (pane) {
    // For example, a progress of 42 gives "42  %".
    case kPaneProgress: return FormatText("%d  %%", doc.Run().Progress());
    case kPaneState: return doc.StatusText(EStatusPane::eState);
    case kPaneChannel: return doc.StatusText(EStatusPane::eChannel);
    // Any other pane, kPaneProgressBar included, gets no text.
    default: return {};
  }
}

bool CSorvaleView::OnPreparePrinting(SPrintInfo& info) const {
  info.minPage = 1;
  info.maxPage = 1;
  return true;
}

bool CSorvaleView::OnPrint(const SPrintInfo& info, int page) const {
  // With the range set to 1..1, only page 1 prints, and it draws nothing.
  return page >= info.minPage && page <= info.maxPage;
}
