#pragma once

// CDlgPostProcessing: the post-processing dialog (703 "Post Processing").
// Source folder, its list files and their map files; the workspace (recent
// list, open); target folder and output formats; the channel rows of the
// checked map files; detection statistics; and the run, whose passes a
// worker thread makes while a 10 ms timer shows its progress. Shown
// modeless with its owner disabled, so that a segmentation window stays
// usable during a run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/RepaintPacer.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/SourceMapFiles.h"
#include "postprocessing/SpikesWindowLink.h"
#include "ui/Dialog.h"

// Control ids of the dialog.
namespace postdlg {
inline constexpr uint32_t kSourceFolder = 1020, kBrowseSource = 1021, kListFiles = 1000, kMapFiles = 1001;
inline constexpr uint32_t kRecentWorkspaces = 1045, kOpenWorkspace = 1016, kEditTemplate = 1017,
                          kLoadMappingDefaults = 1018;
inline constexpr uint32_t kTargetFolder = 1022, kBrowseTarget = 1015;
inline constexpr uint32_t kSaveAsMap = 1023, kSaveAsPlx = 1024, kSaveAsSmr = 1025;
inline constexpr uint32_t kSavePortText = 1039, kStrobedPort = 1038, kStrobedPortText = 1037;
inline constexpr uint32_t kStatisticsChannel = 1034, kStatistics = 1035, kChannels = 1013, kProperties = 1004;
inline constexpr uint32_t kShowSegmentation = 1064, kStartStop = 1009;
inline constexpr uint32_t kProgress = 1031, kCurrentFile = 1032, kPercent = 1036;
}  // namespace postdlg

// What the face shows again after the model changed.
enum class EPostDialogChange { eLists, eData, eProgress, eStatistics };

class CDlgPostProcessing : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 703;
  static constexpr uint32_t kRunTimer = 1;
  // The run's passes are made by a worker thread; the timer builds the run
  // (its first tick comes at Start itself), hands the segmentation-results
  // window its records and looks at the progress. The worker's end brings a
  // tick at once.
  static constexpr uint32_t kRunTimerPeriodMs = 10;
  // The progress and statistics displays change at most this often during a run.
  static constexpr uint64_t kProgressIntervalMs = 250;
  // The timer's period while the worker hands no records to a window: only
  // the progress is looked at.
  static constexpr uint32_t kQuietRunTimerPeriodMs = static_cast<uint32_t>(kProgressIntervalMs);
  // The period while the worker queues records for the results window: the
  // window repaints no more often than this, and the queue holds several
  // periods' records.
  static constexpr uint32_t kRecordsTimerPeriodMs = static_cast<uint32_t>(CRepaintPacer::kMinSpacing.count());
  // The period while the worker queues records for the results window but
  // the last look found none (no segments cut lately).
  static constexpr uint32_t kIdleQueueTimerPeriodMs = 50;

  // One row of the map-file list: its index into the source map paths.
  struct SFileItem {
    int index = 0;
    bool checked = true;
    bool selected = true;
  };
  // One row of the channel list: the channel row behind it.
  struct SChannelItem {
    uint32_t channelId = 0;
    bool checked = false;
    bool selected = false;
  };
  struct SPortItem {
    std::string name;
    uint32_t channelId = 0;
  };

  CDlgPostProcessing(IEventLoop& loop, const std::string& inputFolder);
  ~CDlgPostProcessing() override;

  void LoadSettings(const std::string& iniPath);
  // False, after a message naming the file and the cause, when the workspace
  // or the recent list could not be written: the dialog keeps its edits, and
  // a workspace not written keeps its place in the recent list.
  bool SaveSettings(const std::string& iniPath);
  // Fills the recent combo, refreshes from the source folder and loads the controls.
  void OnInitDialog() override;

  // Called by the face whenever the model changed what it shows.
  void SetChangeListener(std::function<void(EPostDialogChange)> listener) { m_listener = std::move(listener); }

  // The lists as the face shows them.
  const std::vector<std::string>& ListFiles() const { return m_aListFiles; }
  int GetSelectedListFile() const { return m_nSelectedList; }
  const std::vector<std::string>& SourceMapPaths() const { return m_aSourceMapPaths; }
  const std::vector<SFileItem>& FileItems() const { return m_fileItems; }
  const std::vector<SChannelItem>& ChannelItems() const { return m_channelItems; }
  const std::vector<SPortItem>& PortItems() const { return m_portItems; }
  int GetSelectedPort() const;
  const CPostProcessingChannel* RowOf(const SChannelItem& item) const;
  std::vector<std::string> RecentWorkspaces() const;
  int GetSelectedRecent() const { return m_nSelectedRecent; }
  std::vector<std::string> StatisticsChannels() const;
  const std::string& GetStatisticsChannel() const { return m_sStatisticsChannel; }
  // The rows of the statistics list: name and value.
  std::vector<std::pair<std::string, std::string>> StatisticsRows() const;

  // User actions on the lists.
  void SelectListFile(int index);
  void SetFileItem(int index, bool checked, bool selected, bool shiftOrCtrl = false);
  void SetChannelItem(int index, bool checked, bool selected, bool shiftOrCtrl = false);
  void SelectAllFiles();
  void SelectAllChannels();
  void SelectStrobedPort(int index);
  void SelectRecentWorkspace(int index);
  void SelectStatisticsChannel(const std::string& name);
  void OpenWorkspace(const std::string& path);
  void SetSourceFolder(const std::string& folder);
  void SetTargetFolder(const std::string& folder);
  // A double click on a channel row.
  void OnChannelDoubleClick();

  CConversionWorkspace& Workspace() { return m_workspace; }
  CChannelRows& Rows() { return m_rows; }
  CPostProcessingRun& Run() { return m_run; }
  // The segmentation-results window of the runs (made when a run shows segments).
  CSpikesWindowLink& SpikesWindow() { return m_spikesWindow; }
  int GetShowSegmentation() const { return m_nShowSegmentation; }
  void SetShowSegmentation(int show) { m_nShowSegmentation = show; }
  bool IsRunning() const;
  // The run's progress bar, current file and percent are shown from the
  // start of a run until it ends or is asked to stop, and hidden otherwise.
  bool IsProgressShown() const;

  bool OnCommand(uint32_t id) override;

  // Opens the channel properties of the selected rows; the face puts its
  // segmentation-properties dialog here (none: the command tells that it is missing).
  using PropertiesRunner = std::function<bool(std::vector<CPostProcessingChannel*>&, SPostProcessingParams& defaults,
                                              bool& defaultsChanged)>;
  void SetPropertiesRunner(PropertiesRunner runner) { m_propertiesRunner = std::move(runner); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}  // Enter does not close the dialog
  void OnCancel() override;
  void OnTimer(uint32_t id) override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;

 private:
  void Init(const std::string& inputFolder);
  void Notify(EPostDialogChange change);
  void RefreshFromSourceFolder();
  void LoadListFile();
  void ScanSelectedFiles();
  void FillPortCombo();
  void FillRecentCombo();
  void ExchangeIn();
  void ExchangeOut();
  void StartStop();
  void ChannelProperties();
  void EditTemplate();
  void LoadMappingDefaults();
  void ClearStatistics();
  // The run's statistics as they stand become the ones shown.
  void TakeStatistics();
  void UpdateRunControls();
  // Every failure of the run that just ended: report lines, and one box.
  void ShowRunFailures();

  CConversionWorkspace m_workspace;
  CChannelRows m_rows{m_workspace};
  CRecentFiles m_recent{10};
  CSpikesWindowLink m_spikesWindow{*this};
  CPostProcessingRun m_run;
  std::string m_sInitialFolder;
  std::string m_sIniPath;
  std::string m_sCurrentWorkspacePath;
  int m_nShowSegmentation = 1;

  std::vector<std::string> m_aListFiles;
  int m_nSelectedList = -1;
  std::vector<std::string> m_aSourceMapPaths;
  std::vector<SFileItem> m_fileItems;
  std::vector<SChannelItem> m_channelItems;
  std::vector<SPortItem> m_portItems;
  int m_nSelectedRecent = -1;
  std::string m_sStatisticsChannel;
  // Off while the dialog's own code changes checks and selections.
  bool m_bNotify = true;
  bool m_bTimerOn = false;
  uint32_t m_uTimerPeriodMs = 0;
  bool m_bMismatchPending = false;  // a mismatch warning is posted, not yet shown
  // What the progress display shows, and the statistics texts it has seen.
  struct SShownProgress {
    bool running = false;
    bool shown = false;
    int percent = 0;
    std::string statusText;
    uint64_t atMs = 0;
  } m_shownProgress;
  uint64_t m_uShownStatistics = 0;
  uint64_t m_uStatisticsShownAtMs = 0;
  // The statistics as last shown: the lists read them, the run's texts are
  // parsed once a refresh.
  CStatisticsStore m_shownStatistics;
  // The segmentation-results window handed over its edited templates: its
  // Start follows, which starts a run as the Start button does (once the
  // run its dropped template stopped has ended).
  bool m_bWindowStartPending = false;
  bool m_bStartWhenEnded = false;

  std::function<void(EPostDialogChange)> m_listener;
  PropertiesRunner m_propertiesRunner;
};
