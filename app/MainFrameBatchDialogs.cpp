// The main frame's commands of the batch drivers (menu batch, list
// conversions, multi-format converter), and their enabling.

#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/SorvaleView.h"

// Run and Validate act only when the batch is ready, yet they still report the command as handled,
// so a click on a batch that is not ready is quietly taken. Any id not listed here goes on to the
// base frame window.
bool CMainFrame::OnBatchCommand(uint32_t id) {
  switch (id) {
    case ID_SHOW_BATCH_OPTIONS: ShowBatchOptions(); return true;
    case ID_RUN_BATCH:
      if (IsBatchReady()) RunBatch();
      return true;
    case ID_VALIDATE_BATCH:
      if (IsBatchReady()) ValidateBatch();
      return true;
    case ID_CONVERT_LIST_TEXT: ConvertFileList(eOutputNameText, false); return true;
    case ID_CONVERT_LIST_MATRIX: ConvertFileList(eOutputNameTextMatrix, false); return true;
    case ID_CONVERT_LIST_MATLAB: ConvertFileListToMatlab(false); return true;
    case ID_SHOW_MULTI_CONVERTER: ShowMultiConverterOptions(); return true;
    case ID_RUN_MULTI_CONVERTER:
      if (m_multiConverter.CanRun()) RunMultiConverter();
      return true;
    // OnCommand reaches this only after OnDialogCommand returned false, so an id that neither
    // handler knows ends in the base class.
    default: return CFrameWindow::OnCommand(id);
  }
}

// The enabling follows OnBatchCommand's checks. Run and Validate share IsBatchReady, the three
// list conversions share the convert-all driver's IsListAvailable, and both Show commands are
// always enabled.
bool CMainFrame::OnUpdateBatchCommand(uint32_t id, SCommandState& state) {
  switch (id) {
    case ID_SHOW_BATCH_OPTIONS: state.enabled = true; return true;
    case ID_RUN_BATCH:
    case ID_VALIDATE_BATCH: state.enabled = IsBatchReady(); return true;
    case ID_CONVERT_LIST_TEXT:
    case ID_CONVERT_LIST_MATRIX:
    case ID_CONVERT_LIST_MATLAB: state.enabled = m_convertAll.IsListAvailable(); return true;
    case ID_SHOW_MULTI_CONVERTER: state.enabled = true; return true;
    case ID_RUN_MULTI_CONVERTER: state.enabled = m_multiConverter.CanRun(); return true;
    default: return CFrameWindow::OnUpdateCommand(id, state);
  }
}
