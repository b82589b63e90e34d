/*
 * Holds the changes a conversion run makes to the recording's boards: clearing channel marks,
 * applying the converter's channel choice, switching sound mode, and the MATLAB export. The export
 * runs in two steps. BeginChannelExport prepares channels over the boards' export span, and
 * WriteChannelExport later writes what they collected. Both steps take the same only argument:
 * null covers every channel, and non-null covers just the boards' own object that is that channel.
 */
#include "app/RecordingChanges.h"

#include "app/SorvaleDocHost.h"
#include "app/outputs/ConversionRequest.h"
#include "dialogs/SoundOptions.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/ContinAnalog.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"

namespace {

// The boards' own channel that is `channel`, or null.
AChannel* OwnChannel(CSetBoards& boards, const AChannel* channel) {
  // Matches by pointer identity, which turns the caller's const pointer back into the boards'
  // mutable one. A channel that belongs to none of the boards gives null.
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c)
      if (board->GetChannel(c) == channel) return board->GetChannel(c);
  }
  return nullptr;
}

}  // namespace

void ClearChannelMarks(CSetBoards* boards) {
  if (!boards) return;
  for (int b = 0; b < boards->GetBoardCount(); ++b) {
    CBoard* board = boards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) board->GetChannel(c)->ClearMarks();
  }
}

void ApplyChannelChoice(CSetBoards& boards, const SConversionRequest& request) {
  for (const auto& [check, number] : request.channels) {
    // A number is looked up as a channel first, then as a port. A number that is neither is
    // ignored, and its check state is lost.
    if (AChannel* channel = boards.FindChannel(static_cast<int16_t>(number))) {
      channel->m_bSelected = check != 0;
    } else if (CPort* port = boards.FindPort(static_cast<int16_t>(number))) {
      port->m_bSelected = check != 0;
    }
  }
}

std::optional<std::string> RunSoundDialog(CSetBoards* boards, ISorvaleDocHost* host) {
  CDlgSoundData dialog(boards);
  // A missing host, a refused dialog or a dialog that did not end Ok all give nullopt.
  if (!host || !host->RunSoundDialog(dialog) || !dialog.Ok()) return std::nullopt;
  return dialog.m_sTargetPath;
}

void SetSoundMode(CSetBoards& boards, bool on) {
  for (int b = 0; b < boards.GetBoardCount(); ++b) boards.GetBoard(b)->m_bSoundMode = on;
}

int BeginChannelExport(CSetBoards& boards, const AChannel* only, const std::function<void()>& pump,
                       const FShowUserMessage& show) {
  int failures = 0;
  auto prepare = [&](AChannel& channel) {
    auto* continuous = dynamic_cast<CContinAnalog*>(&channel);
    // A continuous channel with interleave 2 is skipped and is not counted as a failure.
    if (continuous && continuous->m_nInterleave == 2) return;
    if (!channel.BeginExport(boards.m_dExportStart, boards.m_dExportEnd, boards, show)) ++failures;
  };
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      // The loop runs even when only is set, so pump still runs once per channel and every board's
      // port buffers are reset.
      pump();
      if (!only) prepare(*board->GetChannel(c));
    }
    board->ResetPortBuffers();
  }
  // A pass over one channel prepares it once.
  if (AChannel* own = only ? OwnChannel(boards, only) : nullptr) prepare(*own);
  return failures;
}

void KeepChannelMark(CSetBoards& boards, int16_t number, uint32_t timeStamp) {
  // Zero and negative numbers are ignored.
  if (number <= 0) return;
  // The board index comes from the number: 10003 gives board 0 and 20001 gives board 1. The mark
  // is dropped when GetBoard gives null.
  if (CBoard* board = boards.GetBoard(number / 10000 - 1)) board->AddMark(number, timeStamp);
}

int WriteChannelExport(CSetBoards& boards, MATFile* file, const AChannel* only, const std::function<void()>& pump) {
  if (only) {
    AChannel* own = OwnChannel(boards, only);
    // In single-channel mode no ports are written, and a channel the boards do not own gives 0
    // failures.
    return own ? own->WriteMatlab(file, boards) : 0;
  }
  int failures = 0;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      pump();
      failures += board->GetChannel(c)->WriteMatlab(file, boards);
    }
    // The ports are written once per board, after all of that board's channels.
    failures += board->WriteMatlabPorts(file);
  }
  return failures;
}
