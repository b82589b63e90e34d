#pragma once

// Lets DoModal show the small dialogs of the shell through their faces.
void RegisterShellDialogFaces();

class wxWindow;
// The window a dialog is shown over: the top window, or another shown
// top-level window, never one on its way out (it would take the dialog along).
wxWindow* ShellDialogParent();
