/*
 * Counts the channels and ports of each board in a board set: all of them, or only those whose
 * m_bSelected flag marks them for export.
 */
#include "app/outputs/RecordingView.h"

#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"

int CountChannelsAndPorts(const CSetBoards* boards) {
  int count = 0;
  // A null board set counts as zero.
  if (!boards) return 0;
  for (int b = 0; b < boards->GetBoardCount(); ++b) {
    const CBoard* board = boards->GetBoard(b);
    count += board->GetChannelCount() + board->GetPortCount();
  }
  return count;
}

int CountExportedItems(const CSetBoards& boards) {
  int count = 0;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) count += board->GetChannel(c)->m_bSelected ? 1 : 0;
    for (int p = 0; p < board->GetPortCount(); ++p) count += board->GetPort(p)->m_bSelected ? 1 : 0;
  }
  return count;
}
