// Sound: one channel's raw samples "as sound" in a WAVE file of its own.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SoundOptions.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/WaveFileChannels.h"

namespace {

// The report line logged when a recording without an end mark is not converted, either in batch
// mode or because the user answered No.
constexpr const char* kNotClosed = "Error in the input file (the file is not closed)";
// The size of the RIFF/WAVE header that StartSoundFile writes. FinishSoundFile derives both size
// fields from it.
constexpr size_t kSoundHeaderBytes = 44;

}  // namespace

// ---- sound ------------------------------------------------------------------

int CSorvaleDoc::NearestSoundRate(int rateHz) {
  static const int kRates[] = {8000, 11025, 22050, 32000, 44100, 48000};
  // No marked channel gives 0, which falls back to 44100.
  if (rateHz <= 0) return 44100;
  int best = kRates[0];
  for (int rate : kRates) {
    // Equally near: the higher rate.
    if (std::abs(rate - rateHz) <= std::abs(best - rateHz)) best = rate;
  }
  // The list is ascending and the test is <=, so a tie goes to the higher rate. For example, 38050
  // Hz is 6050 from both 32000 and 44100 and gives 44100, while 9600 gives 11025.
  return best;
}

void CSorvaleDoc::OnSaveAsSound() {
  if (!m_pRecordFile || !m_pBoards) return;
  CDlgSoundData dialog(m_pBoards.get());
  if (!m_pHost || !m_pHost->RunSoundDialog(dialog) || !dialog.Ok()) return;
  // Conversion starts again from the data start, whatever an earlier pass left.
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  // The target names the question and the report from here on.
  m_sOutputPath = dialog.m_sTargetPath;
  bool closed = false;
  // This first call only reads the closed flag. The second call below supplies the end position
  // used for the data length.
  m_pRecordFile->CheckClosed(closed);
  if (!closed) {
    // In batch mode there is no prompt, so an unclosed recording is always abandoned.
    if (BatchMode() ||
        GetShell().Prompt(m_sOutputPath, "Error in the input file (the file is not closed).\nContinue?",
                          EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      m_bConverting = false;
      Log(kNotClosed, m_sOutputPath);
      return;
    }
  }
  // The length is held at 0 when the returned end lies before the start.
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nPosition);
  RewindRecording();
  if (!m_prologue.TestCreatePath(m_sOutputPath)) {
    GetShell().Prompt("Can't create file", m_sOutputPath, EPromptKind::eInfo, eAnswerOk);
    Log("Can't create file", m_sOutputPath);
    m_bSoundOutput = false;
    return;
  }
  StartSoundFile();
  // StartSoundFile leaves m_pTextFile null when the writer cannot be created.
  if (!m_pTextFile) {
    Log("Can't create file", m_sOutputPath);
    return;
  }
  m_bConverting = true;
  m_bOutputsReady = true;
}

void CSorvaleDoc::StartSoundFile() {
  int rateHz = 0;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* analog = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      if (analog && analog->m_nAnalog && analog->m_bDumpRaw) {
        // The rate is kept in kHz, so 22.05 becomes 22050 Hz.
        rateHz = static_cast<int>(std::lround(double(analog->m_fRate) * 1000.0));
        break;  // the first marked channel of a board; a later board overrides
      }
    }
  }
  const uint32_t rate = static_cast<uint32_t>(NearestSoundRate(rateHz));
  m_pTextFile = CreateTextWriter(m_sOutputPath);
  if (!m_pTextFile) return;
  le::Writer header;
  // This is a 16-bit PCM mono header, so the byte rate is rate*2 (44100 gives 88200) and the block
  // align is 2. The RIFF and data sizes are patched in FinishSoundFile.
  header.Raw("RIFF", 4).U32(50).Raw("WAVE", 4).Raw("fmt ", 4).U32(16).U16(1).U16(1).U32(rate).U32(rate * 2);
  header.U16(2).U16(16).Raw("data", 4).U32(0);
  m_pTextFile->Put(header.Bytes().data(), header.Size());
  SetModifiedFlag(true);
  RewindRecording();
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) m_pBoards->GetBoard(b)->m_bSoundMode = true;
  m_bSoundOutput = true;
  m_sStreamPath.clear();
}

bool CSorvaleDoc::FinishSoundFile() {
  m_bOutputsReady = false;
  bool ok = true;
  if (m_pTextFile) {
    const uint64_t size = m_pTextFile->Size();
    // For example, a 1044-byte file gets a RIFF size of 1036 at offset 4 and a data size of 1000
    // at offset 40.
    if (size >= kSoundHeaderBytes) {
      uint8_t field[4];
      le::PutU32(field, 0, static_cast<uint32_t>(size - 8));
      m_pTextFile->Overwrite(4, field, 4);
      le::PutU32(field, 0, static_cast<uint32_t>(size - kSoundHeaderBytes));
      m_pTextFile->Overwrite(40, field, 4);
    } else {
      ok = false;
    }
    // Close runs before "&& ok", so the file is closed even when it was too short for its header.
    ok = m_pTextFile->Close() == eCauseNone && ok;
    m_pTextFile.reset();
  }
  if (m_pBoards) {
    // Sound mode is cleared on every board, even when no file was open.
    for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) m_pBoards->GetBoard(b)->m_bSoundMode = false;
  }
  return ok;
}
