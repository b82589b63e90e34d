#include "dialogs/wx/DialogsFaces.h"

#include "dialogs/wx/DlgAnalInFace.h"
#include "dialogs/wx/DlgBatchFace.h"
#include "dialogs/wx/DlgBatchModeFace.h"
#include "dialogs/wx/DlgConvertToTxtOptsFace.h"
#include "dialogs/wx/DlgDrawListFace.h"
#include "dialogs/wx/DlgFileListFace.h"
#include "dialogs/wx/DlgMatlabFace.h"
#include "dialogs/wx/DlgOptionsFace.h"
#include "dialogs/wx/DlgScanInfoFace.h"
#include "dialogs/wx/DlgSoundFace.h"
#include "dialogs/wx/DlgSplitterFace.h"
#include "ui/wx/ModalFace.h"

// Not here: the report window (CDlgCreate) and the MATLAB import
// (CDlgMatlabFile) take their faces from the main window (app/wx), the one
// modeless, the other run on the program's loop rather than by DoModal; the
// command-line batch's status window (CDlgStatus) stays hidden, so the
// program makes no face for it.
void RegisterDialogsFaces() {
  RegisterModalFace<CDlgAnalIn, CDlgAnalInFace>();
  RegisterModalFace<CDlgBatch, CDlgBatchFace>();
  RegisterModalFace<CDlgBatchMode, CDlgBatchModeFace>();
  RegisterModalFace<CDlgDrawList, CDlgDrawListFace>();
  RegisterModalFace<CDlgFileList, CDlgFileListFace>();
  RegisterModalFace<CDlgConvertToTxtOpts, CDlgConvertToTxtOptsFace>();
  RegisterModalFace<CDlgMatlab, CDlgMatlabFace>();
  RegisterModalFace<CDlgOptions, CDlgOptionsFace>();
  RegisterModalFace<CDlgScanInfo, CDlgScanInfoFace>();
  RegisterModalFace<CDlgSound, CDlgSoundFace>();
  RegisterModalFace<CDlgSplitter, CDlgSplitterFace>();
}
