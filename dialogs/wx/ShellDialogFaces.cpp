/*
 * Pairs each of six shell dialog models with the face class that builds its widgets, one
 * RegisterModalFace call per pair. DoModal can then show these dialogs through their faces.
 */
#include "dialogs/wx/ShellDialogFaces.h"

#include "dialogs/wx/DlgConvertToTxtOptsFace.h"
#include "dialogs/wx/DlgMatlabFace.h"
#include "dialogs/wx/DlgOptionsFace.h"
#include "dialogs/wx/DlgScanInfoFace.h"
#include "dialogs/wx/DlgSoundFace.h"
#include "dialogs/wx/DlgSplitterFace.h"
#include "ui/wx/ModalFace.h"

void RegisterShellDialogFaces() {
  RegisterModalFace<CDlgConvertToTxtOpts, CDlgConvertToTxtOptsFace>();
  RegisterModalFace<CDlgMatlab, CDlgMatlabFace>();
  RegisterModalFace<CDlgOptions, CDlgOptionsFace>();
  RegisterModalFace<CDlgScanInfo, CDlgScanInfoFace>();
  RegisterModalFace<CDlgSound, CDlgSoundFace>();
  RegisterModalFace<CDlgSplitter, CDlgSplitterFace>();
}
