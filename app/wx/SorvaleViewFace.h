#pragma once

// The child frame of one open recording: the header summary drawn in a
// scrolled window, and a status bar of its own with the progress percent,
// a progress bar, the conversion state and the channel being exported.

#include <string>
#include <vector>

#include <wx/mdi.h>
#include <wx/scrolwin.h>

class CSorvaleDoc;
class CProgressBar;

class wxMenuBar;
class wxStatusBar;

class CSorvaleViewFace : public wxMDIChildFrame {
 public:
  CSorvaleViewFace(wxMDIParentFrame* parent, CSorvaleDoc& document, wxMenuBar* menuBar);

  // Brings title, summary, panes, progress bar and cursor up to the document.
  void UpdateFromDocument();
  // Hidden as the tab it is: the toolkit's hiding of a frame would move it
  // as a window of its own, which a tab is not.
  bool Show(bool show = true) override { return show ? wxMDIChildFrame::Show(true) : wxWindow::Show(false); }

  CSorvaleDoc& Document() const { return m_document; }
  CProgressBar* ProgressBar() const { return m_progress; }
  wxStatusBar* StatusBar() const { return m_status; }
  std::string PaneText(int pane) const;
  bool ShowsWaitCursor() const { return m_busy; }

 private:
  void PlaceProgressBar();
  void PaintSummary();

  CSorvaleDoc& m_document;
  wxScrolledCanvas* m_canvas = nullptr;
  wxStatusBar* m_status = nullptr;
  CProgressBar* m_progress = nullptr;
  std::vector<std::string> m_lines;
  bool m_busy = false;
  bool m_scrollSet = false;
};
