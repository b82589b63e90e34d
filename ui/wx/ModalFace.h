#pragma once

#include <wx/app.h>

#include "ui/DialogRunner.h"

class wxWindow;

// Shows the dialog's face and runs the toolkit's events, with the other
// windows disabled, until the dialog model has ended.
void RunFaceModal(CDialog& model, wxWindow* widget);

// Makes DoModal show dialogs of class TModel through a TFace(model, parent).
template <class TModel, class TFace>
void RegisterModalFace() {
  RegisterDialogRunner(typeid(TModel), [](CDialog& dialog) {
    TFace face(static_cast<TModel&>(dialog), wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    RunFaceModal(dialog, face.Widget());
  });
}
