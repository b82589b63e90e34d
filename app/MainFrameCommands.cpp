// The main frame's own commands: convert all open documents, close all,
// the map-to-Plexon conversion, and the toolbar that goes with the active
// document.

#include <cstdlib>
#include <filesystem>

#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/OpenRecordings.h"
#include "app/PipelineConverter.h"
#include "app/SorvaleView.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/StagedOutput.h"
#include "recording/OutputFormats.h"

bool CMainFrame::OnCommand(uint32_t id) {
  switch (id) {
    case ID_CONVERT_ALL_TEXT:
      ConvertAllOpen(eOutputNameText);
      return true;
    case ID_CONVERT_ALL_MATRIX:
      ConvertAllOpen(eOutputNameTextMatrix);
      return true;
    case ID_CONVERT_ALL_MATLAB:
      ConvertAllOpenToMatlab();
      return true;
    case ID_CLOSE_ALL:
      CloseAllWindows();
      return true;
    case ID_CONVERT_MAP_TO_PLEXON:
      ConvertMapToPlexon();
      return true;
    default:
      return OnDialogCommand(id) || OnBatchCommand(id);
  }
}

bool CMainFrame::OnUpdateCommand(uint32_t id, SCommandState& state) {
  switch (id) {
    case ID_CONVERT_ALL_TEXT:
    case ID_CONVERT_ALL_MATRIX:
    case ID_CONVERT_ALL_MATLAB:
      state.enabled = IsConvertAllAvailable();
      return true;
    case ID_CLOSE_ALL:
      state.enabled = GetActiveChild() != nullptr;
      return true;
    case ID_CONVERT_MAP_TO_PLEXON:
      state.enabled = true;
      return true;
    default:
      return OnUpdateBatchCommand(id, state);
  }
}

void CMainFrame::CloseAllWindows() {
  if (MessageBox("Do you sure you want to close all windows?", "Initialize", EPromptKind::eYesNo, eAnswerNo) !=
      eAnswerYes)
    return;
  // Each document may ask to keep its work; a refusal stops the closing.
  m_documents.CloseAllDocuments(true);
}

int CMainFrame::ActiveDocumentResource() const {
  const CFrameWindow* child = GetActiveChild();
  const CViewWindow* view = child ? child->GetActiveView() : nullptr;
  const CDocument* doc = view ? view->GetDocument() : nullptr;
  const CDocTemplate* docTemplate = doc ? doc->GetDocTemplate() : nullptr;
  const int resource = docTemplate ? docTemplate->GetResourceId() : kMenuNoDocument;
  return resource == kMenuMapDocument || resource == kMenuMpxDocument ? resource : kMenuNoDocument;
}

int CMainFrame::SelectToolBar(int id) {
  if (id != kMenuNoDocument && id != kMenuMapDocument && id != kMenuMpxDocument) return 0;
  m_nToolBar = id;
  return 1;
}

namespace {

// A folder of its own inside the target's folder, removed with what is left in it.
class CScratchFolder {
 public:
  explicit CScratchFolder(const std::string& parent) {
    std::string pattern = JoinPath(parent, ".sorvale-plexon-XXXXXX");
    if (char* made = mkdtemp(pattern.data())) m_path = made;
  }
  ~CScratchFolder() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace

void CMainFrame::ConvertMapToPlexon() {
  const std::optional<std::string> source =
      GetShell().ChooseFile("Open", "Map Files (*.map)|*.map|All Files (*.*)|*.*||", false);
  if (!source) return;
  const std::optional<std::string> target =
      GetShell().ChooseFile("Save As", "Plexon Files (*.plx)|*.plx|All Files (*.*)|*.*||", true);
  if (!target) return;
  std::string targetPath = *target;
  if (ExtensionOf(targetPath).empty()) targetPath += OutputFormatData(EOutputFormat::ePlexon).extension;
  // Nothing replaces the recording read, nor one open in a window.
  if (!MayWriteFromWindows(*this, {*source}, targetPath)) return;

  // The converter names its output after the recording: it writes into a
  // scratch folder beside the target, and the file is then moved to the name
  // the user chose, so nothing else in that folder is touched.
  auto fail = [&](const std::string& cause) {
    MessageBox("Plexon data file is not created: " + cause, targetPath, EPromptKind::eError, eAnswerOk);
    ReportFrameLine("(" + targetPath + ")Plexon data file is not created: " + cause);
  };
  CScratchFolder scratch(FolderOfPath(targetPath).empty() ? "." : FolderOfPath(targetPath));
  if (scratch.Path().empty()) return fail("the target folder cannot be written");
  std::string written;
  std::string lossCause;
  try {
    CQBSorvaleConverter converter(scratch.Path(), *source, 0, 1, m_settings.m_nStrobeEvent);
    int percent = 0;
    for (int steps = 0; !converter.HasFailed() && percent != 100; ++steps) {
      percent = converter.GetProgress();
      if (steps % 64 == 0) {
        if (percent != 20) GetShell().Progress(percent);
        if (!GetShell().PumpOnce()) return fail("stopped");
      }
    }
    if (!converter.HasFailed()) {
      written = converter.GetSink()->GetCurrentFileName();
      if (!converter.Finish()) written.clear();
    }
    lossCause = converter.LossCause();
    if (converter.HasFailed() || written.empty())
      return fail(converter.GetFailureText().empty() ? "the file could not be written" : converter.GetFailureText());
  } catch (const InValidDirectory&) {
    return fail("the target folder does not exist");
  }
  if (const EFileCause cause = RenameDurably(written, targetPath); cause != eCauseNone)
    return fail(GetFileExceptionText(cause));
  GetShell().Progress(100);
  if (!lossCause.empty()) {
    const std::string text = "Plexon data file - incomplete: " + lossCause;
    MessageBox(text, targetPath, EPromptKind::eError, eAnswerOk);
    ReportFrameLine("(" + targetPath + ")" + text);
    return;
  }
  ReportFrameLine("(" + targetPath + ")Plexon data file");
}
