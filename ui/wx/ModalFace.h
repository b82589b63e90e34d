#pragma once

#include <wx/app.h>

#include "ui/DialogRunner.h"

class wxWindow;

// The window a dialog is shown over: the top window, or another shown
// top-level window, never one on its way out (it would take the dialog along).
wxWindow* ModalDialogParent();

// Shows the dialog's face and runs the toolkit's events, with the other
// windows disabled, until the dialog model has ended.
void RunFaceModal(CDialog& model, wxWindow* widget);

// Makes DoModal show dialogs of class TModel through a TFace(model, parent).
template <class TModel, class TFace>
void RegisterModalFace() {
  RegisterDialogRunner(typeid(TModel), [](CDialog& dialog) {
    TFace face(static_cast<TModel&>(dialog), ModalDialogParent());
    RunFaceModal(dialog, face.Widget());
  });
}
