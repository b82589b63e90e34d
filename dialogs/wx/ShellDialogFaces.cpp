#include "dialogs/wx/ShellDialogFaces.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include "dialogs/wx/DlgConvertToTxtOptsFace.h"
#include "dialogs/wx/DlgMatlabFace.h"
#include "dialogs/wx/DlgOptionsFace.h"
#include "dialogs/wx/DlgScanInfoFace.h"
#include "dialogs/wx/DlgSoundFace.h"
#include "dialogs/wx/DlgSplitterFace.h"
#include "ui/wx/ModalFace.h"

wxWindow* ShellDialogParent() {
  auto usable = [](wxWindow* window) {
    return window && window->IsShown() && !window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window);
  };
  if (!wxTheApp) return nullptr;
  if (wxWindow* top = wxTheApp->GetTopWindow(); usable(top)) return top;
  for (wxWindow* window : wxTopLevelWindows)
    if (usable(window)) return window;
  return nullptr;
}

namespace {

template <class TModel, class TFace>
void RegisterShellFace() {
  RegisterDialogRunner(typeid(TModel), [](CDialog& dialog) {
    TFace face(static_cast<TModel&>(dialog), ShellDialogParent());
    RunFaceModal(dialog, face.Widget());
  });
}

}  // namespace

void RegisterShellDialogFaces() {
  RegisterShellFace<CDlgConvertToTxtOpts, CDlgConvertToTxtOptsFace>();
  RegisterShellFace<CDlgMatlab, CDlgMatlabFace>();
  RegisterShellFace<CDlgOptions, CDlgOptionsFace>();
  RegisterShellFace<CDlgScanInfo, CDlgScanInfoFace>();
  RegisterShellFace<CDlgSound, CDlgSoundFace>();
  RegisterShellFace<CDlgSplitter, CDlgSplitterFace>();
}
