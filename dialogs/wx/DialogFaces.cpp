#include "dialogs/wx/DialogFaces.h"

#include "dialogs/wx/DlgAnalInFace.h"
#include "dialogs/wx/DlgBatchFace.h"
#include "dialogs/wx/DlgBatchModeFace.h"
#include "dialogs/wx/DlgDrawListFace.h"
#include "dialogs/wx/DlgFileListFace.h"
#include "ui/wx/ModalFace.h"

void RegisterDialogFaces() {
  RegisterModalFace<CDlgAnalIn, CDlgAnalInFace>();
  RegisterModalFace<CDlgBatch, CDlgBatchFace>();
  RegisterModalFace<CDlgBatchMode, CDlgBatchModeFace>();
  RegisterModalFace<CDlgDrawList, CDlgDrawListFace>();
  RegisterModalFace<CDlgFileList, CDlgFileListFace>();
}
