// The worker side of the MATLAB import: the reading started, the channels
// it hands back checked and the map file written from their samples.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "dialogs/DlgMatlabFile.h"
#include "dialogs/ImportedMapFile.h"
#include "dialogs/MatImportFrames.h"
#include "platform/FileCause.h"
#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/mat/Windows1252.h"

namespace {

// Channel numbers are 16-bit and the board record counts them in 15 bits.
constexpr size_t kMaxChannels = 32767;
// Rates are in kHz, so this bound allows up to 1e9 samples per second.
constexpr double kMaxRateKHz = 1.0e6;

// Channels as the reading checked them: anything else is no frame of it.
bool Plausible(const std::vector<SImportChannel>& channels) {
  // An empty list, or one longer than kMaxChannels, is refused before any channel is looked at.
  // Each channel then needs a rate in (0, kMaxRateKHz] and a finite start of zero or more; a NaN
  // rate fails both comparisons and is refused.
  if (channels.empty() || channels.size() > kMaxChannels) return false;
  return std::all_of(channels.begin(), channels.end(), [](const SImportChannel& c) {
    return c.rateKHz > 0.0 && c.rateKHz <= kMaxRateKHz && c.startSeconds >= 0.0 && std::isfinite(c.startSeconds);
  });
}

// How often a reading that sends nothing is looked at for work.
constexpr std::chrono::milliseconds kWorkLook(250);

// The reading's next frame, waited for as long as the reading works: it is
// stuck once it has gone its reading time without work, counted from when
// it was last seen working (or the wait began), not from when it was asked.
CImportFrameReader::EResult NextFrame(CImportFrameReader& frames, IMatImportSource& source, SImportFrame& frame,
                                      const std::atomic<bool>& abort) {
  using Clock = std::chrono::steady_clock;
  // Each call starts lastWorked afresh, so every frame gets the whole reading time.
  const auto allowed = source.ReadingTime();
  auto lastWorked = Clock::now();
  while (true) {
    // Each wait ends at the earlier of the stall deadline and the next work look, so a silent
    // source is checked every 250 ms.
    const auto result = frames.Next(frame, std::min(lastWorked + allowed, Clock::now() + kWorkLook), abort);
    // A frame, an abort, or a closed or damaged channel goes straight back to the caller; only a
    // timeout is weighed here.
    if (result != CImportFrameReader::EResult::eTimedOut) return result;
    const auto now = Clock::now();
    // A source that is still working moves the deadline on. An idle one is given up only once now
    // passes lastWorked + allowed, so a timeout caused by a 250 ms look alone is retried.
    if (source.Working())
      lastWorked = now;
    else if (now >= lastWorked + allowed)
      return result;
  }
}

}  // namespace

// When the abort flag is set, records the outcome as aborted and returns true. Callers use it
// wherever a stop must win over whatever outcome would come next.
bool CDlgMatlabFile::Aborted() {
  if (!m_bAbort) return false;
  m_eOutcome = EOutcome::eAborted;
  return true;
}

// Runs the whole import on the worker. It clears the shown rows and previous channels, makes and
// starts the source, takes the channel list, derives times and writes the map file. m_eOutcome
// stays eFailed unless the file is written or an abort is seen.
void CDlgMatlabFile::ImportMatFile() {
  // Cleared as the worker's very last action, whatever way it ends.
  struct SLastAction {
    std::atomic<bool>& running;
    ~SLastAction() { running = false; }
  } last{m_bRunning};
  m_eOutcome = EOutcome::eFailed;
  Notify({SNotice::EKind::eClearRows, {}, {}});
  if (Aborted()) return;
  m_aChannels.clear();
  m_sPassedOver.clear();
  try {
    // A factory supplied in m_makeSource takes the place of the helper source.
    std::unique_ptr<IMatImportSource> source = m_makeSource ? m_makeSource() : MakeHelperImportSource();
    // Known to Cancel from here on, which then ends the reading at once.
    struct SShown {
      CDlgMatlabFile& dialog;
      ~SShown() {
        std::lock_guard<std::mutex> lock(dialog.m_SourceMutex);
        dialog.m_pSource = nullptr;
      }
    } shown{*this};
    {
      std::lock_guard<std::mutex> lock(m_SourceMutex);
      m_pSource = source.get();
    }
    // The abort flag is checked again for a stop that came before Cancel could see the source.
    if (Aborted()) return;
    std::string why;
    if (!source->Start(m_sSourcePath, why)) {
      ShowError("The MAT file could not be read: reading " + m_sSourcePath + " could not start (" + why + ").");
      return;
    }
    // The frame reader reads the started source's channel, so it is built only after Start
    // succeeds.
    CImportFrameReader frames(source->Channel());
    if (!ReceiveChannels(frames, *source)) return;
    // ComputeTimes needs the channel list, and WriteMapFile relies on the block sizes and first
    // stamps it sets.
    ComputeTimes();
    if (WriteMapFile(frames, *source)) {
      m_eOutcome = EOutcome::eWritten;
      ShowError("");
    }
  } catch (const std::bad_alloc&) {
    m_aChannels.clear();
    ShowError("Could not allocate memory.");
  }
}

// Finishes the source first, then stays silent if the user aborted. Otherwise it reports a timeout
// as the reading time in whole seconds (30 s for a 30000 ms limit). Any other end is reported with
// the source's own account, or a generic end when it gives none.
void CDlgMatlabFile::ReadingEnded(IMatImportSource& source, bool timedOut) {
  const std::string how = source.Finish(timedOut);
  if (Aborted()) return;
  std::string what;
  if (timedOut) {
    what = FormatText(
        "made no progress for %lld s",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(source.ReadingTime()).count()));
  } else {
    what = how.empty() ? "ended before it was done" : how;
  }
  ShowError("The MAT file could not be read: reading " + m_sSourcePath + " " + what + ".");
}

// Takes frames until the channel list arrives, collecting messages in m_sPassedOver and skipping
// them. A refusal, an unopenable file, an implausible list or any other frame kind returns false.
// On true, m_aChannels holds one entry per listed channel, in the order sent.
bool CDlgMatlabFile::ReceiveChannels(CImportFrameReader& frames, IMatImportSource& source) {
  SImportFrame frame;
  while (true) {
    switch (NextFrame(frames, source, frame, m_bAbort)) {
      case CImportFrameReader::EResult::eFrame:
        break;
      case CImportFrameReader::EResult::eAborted:
        // On abort, the source is finished as timed out and the outcome is marked aborted.
        source.Finish(true);
        Aborted();
        return false;
      case CImportFrameReader::EResult::eTimedOut:
        ReadingEnded(source, true);
        return false;
      case CImportFrameReader::EResult::eClosed:
      case CImportFrameReader::EResult::eDamaged:
        ReadingEnded(source, false);
        return false;
    }
    switch (frame.kind) {
      case EImportFrame::eMessage:
        // Messages are joined one per line: "a" then "b" gives "a\nb".
        m_sPassedOver += (m_sPassedOver.empty() ? "" : "\n") + frame.text;
        continue;
      case EImportFrame::eCannotOpen:
        ShowError("Could not open matlab file.");
        return false;
      case EImportFrame::eRefusal:
        ShowError(frame.text);
        return false;
      case EImportFrame::eChannels:
        // An implausible list is reported as a reading that ended before it was done, unless the
        // source says more.
        if (!Plausible(frame.channels)) {
          ReadingEnded(source, false);
          return false;
        }
        for (const SImportChannel& read : frame.channels) {
          SChannel& channel = m_aChannels.emplace_back();
          channel.m_dRate = read.rateKHz;
          channel.m_dStartTime = read.startSeconds;
          channel.m_uSampleCount = read.sampleCount;
          // The name is copied at the full size of m_szName and is later shown through a
          // Windows-1252 conversion.
          std::memcpy(channel.m_szName, read.name, sizeof channel.m_szName);
        }
        return true;
      // Samples, an end frame or any other kind before the channel list counts as a broken
      // reading.
      default:
        ReadingEnded(source, false);
        return false;
    }
  }
}

// Derives each channel's end time, first stamp, number and block size, plus the earliest start,
// latest end and progress divisor. Rates are in kHz: 10000 samples at 2 kHz starting at 1.5 s end
// at 10000 / 2000 + 1.5 = 6.5 s, with a first stamp of trunc(1.5 * 2000) = 3000.
void CDlgMatlabFile::ComputeTimes() {
  std::vector<double> rates;
  for (const SChannel& channel : m_aChannels) rates.push_back(channel.m_dRate);
  // Block sizes are worked out from all the rates together, one per channel in list order.
  const std::vector<int> blockSizes = ImportBlockSizes(rates);
  uint32_t largestCount = 0;
  for (size_t j = 0; j < m_aChannels.size(); ++j) {
    SChannel& channel = m_aChannels[j];
    channel.m_dEndTime = channel.m_uSampleCount / (channel.m_dRate * 1000.0) + channel.m_dStartTime;
    channel.m_nFirstTimeStamp =
        static_cast<int32_t>(static_cast<uint32_t>(std::trunc(channel.m_dStartTime * channel.m_dRate * 1000.0)));
    channel.m_uPosition = 0;
    // Channels are numbered from kFirstChannelNumber in list order, so the third channel is
    // kFirstChannelNumber + 2.
    channel.m_uChannelNumber = kFirstChannelNumber + static_cast<uint32_t>(j);
    // Block buffers are allocated only when writing starts.
    channel.m_aBlock.clear();
    channel.m_nBlockSize = blockSizes[j];
    m_dEarliestStart = std::min(m_dEarliestStart, channel.m_dStartTime);
    m_dLatestEnd = std::max(m_dLatestEnd, channel.m_dEndTime);
    largestCount = std::max(largestCount, channel.m_uSampleCount);
  }
  // Progress is measured against the longest channel: 500000 samples give a divisor of 500, so a
  // block ending at sample 250000 reads 500.
  m_fProgressDivisor = static_cast<float>(largestCount) / 1000.0f;
}

// Creates the file, shows a row per channel, writes the header and every sample block, then
// patches the header times and closes. On any false return, the file object's destructor discards
// the unfinished file.
bool CDlgMatlabFile::WriteMapFile(CImportFrameReader& frames, IMatImportSource& source) {
  CImportedMapFile file;
  if (const EFileCause cause = file.Create(m_sTargetPath); cause != eCauseNone) {
    // The source is stopped before the report, since nothing more will be read.
    source.Finish(true);
    ShowError("Could not create the map file " + m_sTargetPath + ": " + GetFileExceptionText(cause));
    return false;
  }
  for (SChannel& channel : m_aChannels) {
    // Each buffer holds at least one sample, even for a block size of zero or less, and starts
    // zeroed.
    channel.m_aBlock.assign(static_cast<size_t>(std::max(channel.m_nBlockSize, 1)), 0);
    Notify({SNotice::EKind::eRow,
            {Windows1252ToUtf8(channel.m_szName), FormatText("%f", channel.m_dRate),
             FormatText("%f", channel.m_dStartTime), FormatText("%f", channel.m_dEndTime)},
            {}});
  }
  bool readingFailed = false;
  // Blocks are written only after a header that was written without error.
  EFileCause cause = WriteHeadersNow(file);
  if (cause == eCauseNone) cause = WriteBlocks(file, frames, source, readingFailed);
  // Block buffers are replaced with empty vectors on every path past this point.
  for (SChannel& channel : m_aChannels) channel.m_aBlock = {};
  // Both an abort and a failed reading have already had their report or need none, so nothing more
  // is shown here.
  if (Aborted() || readingFailed) return false;  // the file goes with the writer
  // A header that failed to write leaves the source unfinished, because WriteBlocks never ran.
  if (cause != eCauseNone) source.Finish(true);
  // The times are patched only into a file whose blocks all went out.
  if (cause == eCauseNone) cause = UpdateHeadersNow(file, m_dEarliestStart, m_dLatestEnd);
  if (cause != eCauseNone) {
    ShowError("Could not write the map file " + m_sTargetPath + ": " + GetFileExceptionText(cause));
    return false;
  }
  return true;
}

// Walks the blocks in ForEachImportBlock's order, expecting one samples frame per block for the
// same channel and size. Each block is written as a record stamped with the channel's first stamp
// plus the block's first sample index. After the last block, it requires an end frame and a clean
// Finish. readingFailed marks a reading fault that has already been reported.
EFileCause CDlgMatlabFile::WriteBlocks(CImportedMapFile& file, CImportFrameReader& frames, IMatImportSource& source,
                                       bool& readingFailed) {
  std::vector<uint32_t> counts;
  std::vector<int> blockSizes;
  for (const SChannel& channel : m_aChannels) {
    counts.push_back(channel.m_uSampleCount);
    blockSizes.push_back(channel.m_nBlockSize);
  }
  EFileCause cause = eCauseNone;
  SImportFrame frame;
  // The next frame, which must be of that kind: else the reading failed.
  auto take = [&](EImportFrame kind) {
    const auto result = NextFrame(frames, source, frame, m_bAbort);
    if (result == CImportFrameReader::EResult::eAborted) return false;
    if (result == CImportFrameReader::EResult::eFrame && frame.kind == kind) return true;
    readingFailed = true;
    ReadingEnded(source, result == CImportFrameReader::EResult::eTimedOut);
    return false;
  };
  const bool whole = ForEachImportBlock(counts, blockSizes, [&](size_t j, uint32_t first, uint32_t n) {
    if (m_bAbort) return false;
    SChannel& channel = m_aChannels[j];
    if (!take(EImportFrame::eSamples)) return false;
    // A frame for another channel, a count that differs from the block, or a block larger than the
    // buffer counts as a broken reading.
    if (frame.channel != j || frame.samples.size() != n || n > channel.m_aBlock.size()) {
      readingFailed = true;
      ReadingEnded(source, false);
      return false;
    }
    std::copy(frame.samples.begin(), frame.samples.end(), channel.m_aBlock.begin());
    // A first stamp of 3000 and a block starting at sample 4096 give 7096; the unsigned sum wraps
    // modulo 2^32.
    const uint32_t stamp = first + static_cast<uint32_t>(channel.m_nFirstTimeStamp);
    cause = file.WriteBlock(static_cast<uint16_t>(channel.m_uChannelNumber), channel.m_aBlock.data(), n, stamp);
    if (cause != eCauseNone) return false;
    if (m_fProgressDivisor > 0.0f) {
      // Progress only rises and never passes kProgressRange: with a divisor of 500, a block of
      // 1000 starting at 249000 gives 500.
      const double value = (static_cast<double>(first) + n) / m_fProgressDivisor;
      if (value > m_nProgress.load() && value <= kProgressRange) m_nProgress = static_cast<int>(value);
    }
    // The position records how far the channel has been written.
    channel.m_uPosition = first + n;
    if (m_blockWritten) m_blockWritten();
    return true;
  });
  // A stop midway finishes the source as timed out, unless ReadingEnded has already finished it.
  if (!whole || m_bAbort) {
    if (!readingFailed) source.Finish(true);
    return cause;
  }
  // Every sample came: the reading must end as it should.
  if (!take(EImportFrame::eEnd)) return cause;
  // A source that reports anything on its normal finish fails the import, even though every sample
  // was written.
  if (const std::string how = source.Finish(false); !how.empty()) {
    readingFailed = true;
    ShowError("The MAT file could not be read: reading " + m_sSourcePath + " " + how + ".");
  }
  return cause;
}

// Builds the header from the channel numbers, rates and block sizes, the earliest start and latest
// end known now, the placement, and the current date and time. It is written ahead of the blocks
// through the buffered writer.
EFileCause CDlgMatlabFile::WriteHeadersNow(CImportedMapFile& file) {
  SImportedMapHeader header;
  for (const SChannel& channel : m_aChannels)
    header.channels.push_back({static_cast<uint16_t>(channel.m_uChannelNumber), channel.m_dRate, channel.m_nBlockSize});
  header.startTime = m_dEarliestStart;
  header.endTime = m_dLatestEnd;
  header.placement = m_Placement;
  CFileSerializable::GetHeaderDateTime(header.date, header.time);
  const std::vector<uint8_t> records = BuildImportedMapHeader(header);
  return file.Write(records.data(), records.size());
}

// Packs 20 little-endian bytes: the start time, the end time, then a zero 32-bit value. Finish
// writes them at kHeaderTimesOffset once the end mark is out.
EFileCause CDlgMatlabFile::UpdateHeadersNow(CImportedMapFile& file, double startSeconds, double endSeconds) {
  uint8_t times[20];
  le::PutF64(times, 0, startSeconds);
  le::PutF64(times, 8, endSeconds);
  le::PutI32(times, 16, 0);
  return file.Finish(kHeaderTimesOffset, times, sizeof times);
}
