#include "dialogs/wx/DialogFaces.h"

#include "dialogs/wx/DlgBatchFace.h"
#include "dialogs/wx/DlgBatchModeFace.h"
#include "ui/wx/ModalFace.h"

void RegisterDialogFaces() {
  RegisterModalFace<CDlgBatch, CDlgBatchFace>();
  RegisterModalFace<CDlgBatchMode, CDlgBatchModeFace>();
}
