/*
 * Pairs six dialog models with their wx faces in the runner. Each Register call names the model
 * type first and the face type second.
 */
#include "dialogs/wx/DialogFaces.h"

#include "dialogs/wx/DlgConvertToTxtOptsFace.h"
#include "dialogs/wx/DlgMatlabFace.h"
#include "dialogs/wx/DlgOptionsFace.h"
#include "dialogs/wx/DlgScanInfoFace.h"
#include "dialogs/wx/DlgSoundFace.h"
#include "dialogs/wx/DlgSplitterFace.h"
#include "ui/wx/WxDialogRunner.h"

void RegisterDialogFaces(CWxDialogRunner& runner) {
  runner.Register<CDlgConvertToTxtOpts, CDlgConvertToTxtOptsFace>();
  runner.Register<CDlgMatlab, CDlgMatlabFace>();
  runner.Register<CDlgOptions, CDlgOptionsFace>();
  runner.Register<CDlgScanInfo, CDlgScanInfoFace>();
  runner.Register<CDlgSound, CDlgSoundFace>();
  runner.Register<CDlgSplitter, CDlgSplitterFace>();
}
