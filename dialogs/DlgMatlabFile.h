#pragma once

// CDlgMatlabFile: the "Matlab file" dialog that imports the channels of a
// MATLAB .mat file into a new map file. A worker thread has the MAT file
// read in a helper process (MatImportHelper: the libraries that read it
// cannot harm the program there) and writes the map file from the channels
// and samples the helper hands back; the dialog polls it every 100 ms,
// shows its channel rows, progress and messages, and ends once it has
// stopped: with OK when the map file was written whole, else with Cancel.
// Cancel while the worker runs ends the helper and asks the worker to stop.
//
// Expected variables (names exact): "ch_name" (char, a row per channel),
// "sizes", "samplingrate" (kHz) and "starttime" (s) (double, an entry per
// channel in the first column) and "data" (double, the samples of all
// channels one after the other).

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/ImportedMapHeader.h"
#include "dialogs/MatImportChannel.h"
#include "dialogs/MatImportSource.h"
#include "platform/FileCause.h"
#include "recording/MapRecords.h"
#include "ui/Dialog.h"

class CImportedMapFile;
class CImportFrameReader;

// What the face shows and how the model tells it.
class IDlgMatlabFileView {
 public:
  virtual ~IDlgMatlabFileView() = default;
  // Rows, progress or the Cancel button's text changed.
  virtual void ImportChanged() = 0;
};

class CDlgMatlabFile : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 116;
  static constexpr uint32_t kChannelList = 1001;
  static constexpr uint32_t kSourceEdit = 1038;
  static constexpr uint32_t kTargetEdit = 1039;
  static constexpr uint32_t kProgressBar = 1040;
  static constexpr uint32_t kPollTimer = 1;
  static constexpr uint32_t kPollMs = 100;
  static constexpr int kProgressRange = 1000;
  static constexpr size_t kNameChars = kImportNameChars;
  static constexpr uint32_t kFirstChannelNumber = 10001;

  // One imported channel. Its samples stay with the reading, which hands
  // them on block by block.
  struct SChannel {
    double m_dRate = 0.0;       // kHz
    double m_dStartTime = 0.0;  // s
    double m_dEndTime = 0.0;    // s
    uint32_t m_uSampleCount = 0;
    char m_szName[kNameChars + 1] = {};
    std::vector<int16_t> m_aBlock;  // block-size samples
    int32_t m_nFirstTimeStamp = 0;
    uint32_t m_uPosition = 0;  // samples already written
    uint32_t m_uChannelNumber = 0;
    int m_nBlockSize = 0;
  };

  // How the worker ended.
  enum class EOutcome { eNone, eWritten, eFailed, eAborted };

  CDlgMatlabFile(CWindow& parent, std::string sourcePath, std::string targetPath);
  CDlgMatlabFile(IEventLoop& loop, std::string sourcePath, std::string targetPath);
  ~CDlgMatlabFile() override;

  // Opens the source and starts the worker (or says why it cannot).
  void OnInitDialog() override;
  // 0 when the thread cannot be made.
  int StartImportThread();
  // The worker thread: runs ImportMatFile, gives 1.
  static int ImportThread(CDlgMatlabFile* dialog);
  // The worker's body.
  void ImportMatFile();

  // Called with the result once the dialog has ended.
  void SetOnEnded(std::function<void(int result)> onEnded) { m_onEnded = std::move(onEnded); }
  void SetView(IDlgMatlabFileView* view) { m_pView = view; }
  // Called on the worker thread after each data record written (tests hold
  // the worker there).
  void SetBlockWrittenHook(std::function<void()> hook) { m_blockWritten = std::move(hook); }
  // The placement written into the map file's '0' and '3' records.
  void SetWindowPlacement(const maprec::SWindowPlacement& placement) { m_Placement = placement; }
  // Where the reading runs (the helper process unless set; the fuzz targets
  // read on a thread).
  void SetSourceMaker(MatImportSourceMaker maker) { m_makeSource = std::move(maker); }

  // ---- state shown by the face (user-interface thread) ----
  using SRow = std::array<std::string, 4>;  // name, rate, start, end
  const std::vector<SRow>& GetRows() const { return m_aRows; }
  int GetProgress() const { return m_nShownProgress; }
  const std::string& GetCancelText() const { return m_sCancelText; }
  bool IsRunning() const { return m_bRunning.load(); }
  bool IsAbortSet() const { return m_bAbort.load(); }
  EOutcome GetOutcome() const { return m_eOutcome.load(); }

  // ---- results of the import, valid once the worker has stopped ----
  const std::vector<SChannel>& GetChannels() const { return m_aChannels; }
  float GetProgressDivisor() const { return m_fProgressDivisor; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}  // Enter does nothing
  void OnCancel() override;
  void OnTimer(uint32_t id) override;
  void OnDestroy() override;

 private:
  // What the worker hands to the user-interface thread, in order.
  struct SNotice {
    enum class EKind { eClearRows, eRow, eMessage } kind = EKind::eClearRows;
    SRow row;
    std::string text;
  };

  void Notify(SNotice notice);
  // A message of the worker, which says the variables passed over first
  // when they have not been said (alone when text is empty).
  void ShowError(const std::string& text);
  // Shows what the worker has handed over; false when a message is still
  // being shown further up the stack.
  bool TakeNotices();
  void StopWorker();

  // Worker steps; false ends the import (the reason has been shown).
  bool ReceiveChannels(CImportFrameReader& frames, IMatImportSource& source);
  void ComputeTimes();
  bool WriteMapFile(CImportFrameReader& frames, IMatImportSource& source);
  // eCauseNone, or the cause of a failed write; false in readingFailed
  // when the samples did not come (the reason has been shown).
  EFileCause WriteBlocks(CImportedMapFile& file, CImportFrameReader& frames, IMatImportSource& source,
                         bool& readingFailed);
  // The message for a reading that ended without its frames.
  void ReadingEnded(IMatImportSource& source, bool timedOut);
  bool Aborted();

  // Header hooks of the map file: the definition records when it opens,
  // the end mark and the time range when it closes.
  EFileCause WriteHeadersNow(CImportedMapFile& file);
  EFileCause UpdateHeadersNow(CImportedMapFile& file, double startSeconds, double endSeconds);

  std::atomic<int> m_nProgress{0};  // set by the worker
  int m_nShownProgress = 0;
  std::vector<SRow> m_aRows;
  std::string m_sSourcePath;
  std::string m_sTargetPath;
  double m_dLatestEnd = 0.0;
  double m_dEarliestStart = 1e9;
  float m_fProgressDivisor = 1.0f;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bAbort{false};
  std::vector<SChannel> m_aChannels;
  // The reading's message on the variables it passed over, said with what
  // ends the import, or once the map file is written (worker only).
  std::string m_sPassedOver;

  MatImportSourceMaker m_makeSource;
  std::mutex m_SourceMutex;
  IMatImportSource* m_pSource = nullptr;  // while the worker reads from it
  maprec::SWindowPlacement m_Placement{2, 1, -1, -1, -1, -1, 0, 0, 0, 0};
  std::atomic<EOutcome> m_eOutcome{EOutcome::eNone};
  std::thread m_Worker;
  std::mutex m_NoticeMutex;
  std::deque<SNotice> m_aNotices;
  bool m_bShowingMessage = false;
  std::string m_sCancelText = "Cancel";
  IDlgMatlabFileView* m_pView = nullptr;
  std::function<void(int)> m_onEnded;
  std::function<void()> m_blockWritten;
};
