#pragma once

// CSorvaleView: the window of one open recording. It gives the header
// summary it shows and the texts of its status panes.

#include <string>
#include <vector>

#include "app/OutputFormats.h"
#include "platform/window/FrameWindow.h"

class CSorvaleDoc;

class CSorvaleView : public CViewWindow {
 public:
  CSorvaleView(CWindow& childFrame, CSorvaleDoc& document);

  CSorvaleDoc& GetSorvaleDocument() const { return m_doc; }

  // The dotted version text of the header line (65 gives 6.5).
  static std::string BuildVersionText(int version);

  // The child window's caption: the recording's full path.
  static std::string WindowCaption(const CSorvaleDoc& document);
  // The main window's title with a recording active ("Sorvale Converter - path").
  static std::string MainTitle(const std::string& frameTitle, const std::string& activeCaption);

  // The lines of the header summary, top to bottom.
  static std::vector<std::string> HeaderSummaryLines(const CSorvaleDoc& document);

  // The summary lines with the y of each (scroll position 0; x is 2), for a
  // text height of lineHeight.
  struct SSummaryLine {
    int y;
    std::string text;
  };
  static std::vector<SSummaryLine> HeaderSummaryLayout(const CSorvaleDoc& document, int lineHeight);
  // The line whose width sets the scroll width.
  static const char* ScrollSampleLine();
  // Scroll size for the sample line's width and the line height.
  struct SScrollSize {
    int cx;
    int cy;
  };
  static SScrollSize ScrollSize(const CSorvaleDoc& document, int sampleWidth, int lineHeight);

  // The status panes: 2002 progress, 2003 conversion state or output file
  // name, 2005 channel being exported.
  static constexpr uint32_t kPaneProgress = 2002;
  static constexpr uint32_t kPaneProgressBar = 2004;
  static constexpr uint32_t kPaneState = 2003;
  static constexpr uint32_t kPaneChannel = 2005;
  static std::string PaneText(const CSorvaleDoc& document, uint32_t pane);
  // The document works (the wait cursor shows).
  static bool IsDocumentBusy(const CSorvaleDoc& document);
  bool IsDocumentBusy() const { return IsDocumentBusy(m_doc); }
  // Printing and print preview (the framework's commands) give one empty
  // page: the summary is drawn on screen only.
  static constexpr uint32_t ID_FILE_PRINT = 57607;
  static constexpr uint32_t ID_FILE_PRINT_PREVIEW = 57609;
  struct SPrintInfo {
    int minPage = 1;
    int maxPage = 1;
    bool preview = false;
  };
  // Sets the page range; false cancels the job.
  bool OnPreparePrinting(SPrintInfo& info) const;
  void OnBeginPrinting(const SPrintInfo&) const {}
  // Draws page `page` (nothing); false for a page out of the range.
  bool OnPrint(const SPrintInfo& info, int page) const;
  void OnEndPrinting(const SPrintInfo&) const {}

 private:
  CSorvaleDoc& m_doc;
};
