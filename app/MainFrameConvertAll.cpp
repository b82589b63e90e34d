// The main frame's "convert all open documents" commands.

#include <algorithm>
#include <cstdio>

#include "app/MainFrame.h"
#include "app/OutputFormats.h"
#include "app/SorvaleMessages.h"
#include "app/SorvaleView.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "ui/TargetFolderPicker.h"

namespace {

// Returns the active view of the document's frame, or null when that frame is not a frame window
// or its view is not a sorvale view. Callers then skip the naming message but still send the
// convert command.
CSorvaleView* ViewOf(CSorvaleDoc& doc) {
  auto* frame = dynamic_cast<CFrameWindow*>(doc.GetFrame());
  return frame ? dynamic_cast<CSorvaleView*>(frame->GetActiveView()) : nullptr;
}

}  // namespace

std::string CMainFrame::ChooseWritableTargetFolder() {
  // The picker opens in the active recording's folder.
  const std::string start = FolderOfPath(ActiveDocumentPath());
  // Repeats until the user picks a writable folder, cancels the picker, or declines to choose
  // another one.
  for (;;) {
    std::string chosen;
    // Any Browse result other than 1 counts as giving up and yields the empty string.
    if (CTargetFolderPicker(chosen, GetHandle()).Browse("Select target folder", start) != 1) return std::string();
    const std::optional<std::string> folder = chosen;
    // The probe never touches a file of the user's (an "aaa.aaa" there stays as it is).
    if (IsFolderWritable(*folder)) return JoinPath(*folder, "aaa.aaa");
    // Answering No returns the empty string, as a cancel does; Yes opens the picker again at the
    // same start folder.
    if (MessageBox("An attempt was made to  write on read only device\nChoose another device?", *folder,
                   EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
      return std::string();
  }
}

void CMainFrame::ConvertAllOpen(int type) {
  const SOutputFormat* format = FindOutputFormatByOutputNameType(type);
  // An output-name type with no known format does nothing, not even asking for a folder.
  if (!format) return;
  const std::string target = ChooseWritableTargetFolder();
  if (target.empty()) return;
  m_bConvertingAll = true;
  bool skippedMpx = false;
  for (CSorvaleDoc* doc : SorvaleDocuments()) {
    // Only the text-matrix type skips .mpx files, matched without case, so "Rec.MPX" is skipped
    // too. The warning is shown once, after the loop.
    if (type == eOutputNameTextMatrix && EqualsNoCase(ExtensionOf(doc->GetPathName()), ".mpx")) {
      skippedMpx = true;
      continue;
    }
    // The view learns the type and the target before the document gets the format's batch command.
    if (CSorvaleView* view = ViewOf(*doc)) view->SendMessage(WM_PREPARE_OUTPUT_NAME, type, 0, target);
    doc->OnCommand(format->batchCommand);
  }
  if (skippedMpx) MessageBox("Mpx files will not be converted to matrix.", "Warning", EPromptKind::eWarning, eAnswerOk);
  m_bConvertingAll = false;
}

void CMainFrame::ConvertAllOpenToMatlab() {
  const std::string target = ChooseWritableTargetFolder();
  if (target.empty()) return;
  // The chain keeps serials, not pointers, so a document closed before its turn is not found later
  // and is skipped.
  m_aMatlabChain.clear();
  for (CSorvaleDoc* doc : SorvaleDocuments()) {
    if (CSorvaleView* view = ViewOf(*doc)) view->SendMessage(WM_PREPARE_OUTPUT_NAME, eOutputNameMatlab, 0, target);
    m_aMatlabChain.push_back(doc->GetSerial());
  }
  // Only the first document starts here; each later one is sent by a WM_CONVERT_NEXT_MATLAB
  // message.
  OnConvertNextMatlab();
}

int CMainFrame::OnConvertNextMatlab() {
  while (!m_aMatlabChain.empty()) {
    const uint64_t serial = m_aMatlabChain.front();
    m_aMatlabChain.erase(m_aMatlabChain.begin());
    // A serial with no open sorvale document is dropped and the loop tries the next one. The
    // function returns 1 after one is sent, and 0 once the chain is empty.
    if (auto* doc = dynamic_cast<CSorvaleDoc*>(m_documents.FindBySerial(serial))) {
      doc->ClearChannelMarks();
      doc->OnCommand(ID_BATCH_CONVERT_MATLAB);
      return 1;
    }
  }
  return 0;
}
