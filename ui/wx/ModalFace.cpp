/*
 * Finds a parent for modal dialog faces and runs a nested event loop until the dialog's widget is
 * destroyed.
 */
#include "ui/wx/ModalFace.h"

#include <memory>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

wxWindow* ModalDialogParent() {
  auto usable = [](wxWindow* window) {
    return window && window->IsShown() && !window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window);
  };
  if (!wxTheApp) return nullptr;
  if (wxWindow* top = wxTheApp->GetTopWindow(); usable(top)) return top;
  for (wxWindow* window : wxTopLevelWindows)
    if (usable(window)) return window;
  return nullptr;
}

void RunFaceModal(CDialog& model, wxWindow* widget) {
  if (!widget || !model.IsWindow()) return;
  struct SState {
    bool ended = false;
    wxGUIEventLoop* loop = nullptr;
  };
  // The state is shared with the destroy handler, which stays bound after this function returns.
  // The loop pointer is null by then, so a late destroy exits no loop.
  auto state = std::make_shared<SState>();
  // The widget goes when the model ends (destroyed at the next idle time).
  widget->Bind(wxEVT_DESTROY, [state, widget](wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events of other windows that reach this handler are ignored.
    if (event.GetEventObject() != widget) return;
    state->ended = true;
    if (state->loop && state->loop->IsRunning()) state->loop->Exit();
  });
  wxGUIEventLoop loop;
  state->loop = &loop;
  {
    wxWindowDisabler others(widget);
    model.ShowWindow(SW_SHOW);
    // Showing can already end the dialog; then the loop is not run at all.
    if (!state->ended && model.IsWindow()) loop.Run();
  }
  state->loop = nullptr;
}
