#pragma once

// The windows of the program with a display: the main frame (MDI parent with
// the menus, status bar and the report window "File creating report") and
// one child frame per open recording showing its header summary.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/wx/DlgCreateFace.h"
#include "merging/MergeRunSlot.h"
#include "platform/wx/WxShellServices.h"

class CSorvaleApp;
class CSorvaleDoc;
class CSorvaleView;
class CFrameWindow;
class CWxWindowFace;
class wxMDIParentFrame;
class wxFrame;
class wxCommandEvent;
class wxUpdateUIEvent;
class wxDialog;
class wxDropFilesEvent;
class wxMenuBar;
class wxToolBar;

// The report window (model and face), made on the first line. Its face is
// not registered for DoModal: the window is modeless and stays with the main
// window, taking lines while the program runs on.
class CReportWindowFace {
 public:
  CReportWindowFace(IEventLoop& loop, wxFrame* owner) : m_model(loop), m_face(m_model, owner) {}
  void AddLine(const std::string& line) { m_model.AddLine(line); }
  bool IsShown() const { return m_model.IsWindowVisible(); }
  void Show(bool show) { m_model.ShowWindow(show ? SW_SHOW : SW_HIDE); }
  wxFrame* Widget() const { return m_face.Widget(); }
  CReportList* List() const { return m_face.List(); }
  CDlgCreate& Model() { return m_model; }

 private:
  CDlgCreate m_model;
  CDlgCreateFace m_face;
};

class CMainFrameFace;
class CDlgPostProcessing;
class CDlgPostProcessingFace;

// Report lines go to the report window, progress to the status bar.
class CMainShell : public CWxShell {
 public:
  explicit CMainShell(CMainFrameFace& face) : m_face(face) {}
  void ReportLine(const std::string& line) override;
  void Progress(int percent) override;

 private:
  CMainFrameFace& m_face;
};

class CDlgMerging;
class CDlgMergingFace;

class CMainFrameFace {
 public:
  explicit CMainFrameFace(CSorvaleApp& app);
  ~CMainFrameFace();
  CMainFrameFace(const CMainFrameFace&) = delete;
  CMainFrameFace& operator=(const CMainFrameFace&) = delete;

  wxMDIParentFrame* Frame() const { return m_frame; }
  CReportWindowFace& Report();
  bool HasReport() const { return m_report != nullptr; }
  void ToggleReportWindow();
  void SetProgressText(const std::string& text);

  // After start-up: files dropped on the window are opened when the command
  // line was empty.
  void AcceptDroppedFiles();
  void OnDropFiles(wxDropFilesEvent& event);
  // The About box, modal (DoModal: its face is registered in AppFaces.cpp).
  void ShowAboutBox();
  // Prints the active recording's view (the toolkit's print dialog first),
  // or shows its print preview in a frame of its own.
  void PrintActiveView();
  void PreviewActiveView();
  // The post-processing dialog on the folder (empty: the workspace's),
  // modeless with the frame disabled until it closes.
  void ShowPostProcessing(const std::string& folder);
  CDlgPostProcessingFace* PostProcessing() const { return m_postFace.get(); }
  // The merging dialog, modeless with the main frame disabled until it goes.
  void ShowMerging();
  bool HasMerging() const { return m_pMergingFace != nullptr; }
  wxDialog* MergingDialog() const;
  // The toolbar of the active document's type, and the recent files in
  // every File menu (both follow on idle).
  void UpdateToolBar();
  void UpdateRecentFiles();
  // "Sorvale Converter - <path of the active recording>".
  void UpdateTitle();
  // The model's active recording follows the tab shown when its own went.
  void FollowShownTab();
  wxToolBar* ToolBar() const;

 private:
  void AttachChild(CFrameWindow& childFrame, CSorvaleDoc& document);
  void OnMenu(wxCommandEvent& event);
  // The menu event the window received, run now or once the steps on the stack have returned.
  void OnMenuOf(wxWindow& receiver, wxCommandEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);
  void BuildToolBar(int resource);
  // The CAP, NUM and SCRL panes of the status bar.
  void ShowKeyStates();
  CSorvaleView* ActiveView() const;
  void ShowRecentFiles(wxMenuBar* bar) const;

  CSorvaleApp& m_app;
  wxMDIParentFrame* m_frame;
  std::unique_ptr<CWxWindowFace> m_face;
  std::unique_ptr<CReportWindowFace> m_report;
  CMergeRunSlot m_mergeRunSlot;  // the program's one merge run
  std::unique_ptr<CDlgMerging> m_pMerging;
  std::unique_ptr<CDlgMergingFace> m_pMergingFace;
  std::unique_ptr<CDlgPostProcessing> m_postModel;
  std::unique_ptr<CDlgPostProcessingFace> m_postFace;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // expires when the face goes
  int m_nShownToolBar = 0;
  std::string m_sProgressText = "Ready";  // what the first pane was given last
  std::vector<std::string> m_shownRecent;
  bool m_recentShown = false;
};
