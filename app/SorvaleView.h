#pragma once

// CSorvaleView: the window of one open recording. It builds the document's
// output names for the batch drivers, sequences the conversions of a
// menu-batch item, and gives the header summary it shows.

#include <string>
#include <vector>

#include "app/OutputFormats.h"
#include "platform/window/FrameWindow.h"

class CSorvaleDoc;
struct SBatchItem;

// wParam of WM_PREPARE_OUTPUT_NAME: EOutputNameType.
inline constexpr uint32_t WM_PREPARE_OUTPUT_NAME = WM_USER;

class CSorvaleView : public CViewWindow {
 public:
  CSorvaleView(CWindow& childFrame, CSorvaleDoc& document, CWindow* mainFrame);

  CSorvaleDoc& GetSorvaleDocument() const { return m_doc; }

  // The output path for a source in the folder of a target path (a folder
  // ends in '/'): text "<name>.txt",
  // text matrix with the name's first character replaced by 'm', MATLAB
  // "<name>.mat".
  static std::string BuildOutputPath(const std::string& sourcePath, const std::string& targetFolder, int type);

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

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;

 private:
  void PrepareOutputName(int type, const std::string& targetFolder);
  void OnBatchStepDone(int result);
  // Starts the first output the item asks for after the one of doneType
  // (-1: none made yet), in output name order; ends the item when none is left.
  void StartItemOutputAfter(const SBatchItem& item, int doneType);
  // Prepares the format's output name, readies the document and starts it.
  void StartMenuBatchOutput(const SOutputFormat& format);
  void EndItem();

  CSorvaleDoc& m_doc;
  CWindow* m_pMainFrame;
  int m_nBatchStepType = -1;  // the output the menu batch started last on this document
};
