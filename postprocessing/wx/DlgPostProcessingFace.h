#pragma once

#include <memory>

#include "ui/wx/DialogFace.h"

class CDlgPostProcessing;
class CDlgSpikesShowFace;
enum class EPostDialogChange;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// The post-processing dialog: source, workspace and target on the left,
// channel rows and statistics on the right, the run's progress and Start
// below. Lists and combos are filled again from the model whenever it says
// that they changed.
class CDlgPostProcessingFace : public CDialogFace {
 public:
  CDlgPostProcessingFace(CDlgPostProcessing& model, wxWindow* parent);
  ~CDlgPostProcessingFace() override;

  wxListCtrl* MapFiles() const { return m_mapFiles; }
  wxListCtrl* Channels() const { return m_channels; }

 private:
  void OnModelChanged(EPostDialogChange change);
  void FillLists();
  void FillData();
  void ShowProgress();
  // The strobed-port controls follow "Save As Plx" while no run lasts.
  void ShowPortControls();
  void FillStatistics();
  void OnListItem(wxListEvent& event);
  void OnCheckBox(wxCommandEvent& event);
  void OnChoice(wxCommandEvent& event);
  void OnListKey(wxListEvent& event);
  CDlgPostProcessing* PostModel() const;

  CDlgPostProcessing* m_post;
  bool m_filling = false;
  // The run state the controls were last enabled for (-1: none yet).
  int m_shownRunning = -1;
  wxTextCtrl* m_sourceFolder = nullptr;
  wxTextCtrl* m_targetFolder = nullptr;
  wxChoice* m_listFiles = nullptr;
  wxChoice* m_recent = nullptr;
  wxChoice* m_strobedPort = nullptr;
  wxChoice* m_statisticsChannel = nullptr;
  wxListCtrl* m_mapFiles = nullptr;
  wxListCtrl* m_channels = nullptr;
  wxListCtrl* m_statistics = nullptr;
  wxCheckBox* m_saveAs[3] = {};
  wxCheckBox* m_showSegmentation = nullptr;
  wxButton* m_startStop = nullptr;
  wxGauge* m_progress = nullptr;
  wxStaticText* m_currentFile = nullptr;
  wxStaticText* m_percent = nullptr;
  // The face of the segmentation-results window the runs opened.
  std::unique_ptr<CDlgSpikesShowFace> m_spikesFace;
};
