#pragma once

// The main window's part in the MATLAB import.

class CMainFrame;
class wxWindow;

// Lets the main frame's import dialogs show with their face over parent.
// Not a face registered for DoModal: the import is modal only in that the
// main window waits; its worker and timer run on the program's own loop, also
// headless, where DoModal would end the dialog at once without an import.
void InstallMatImportFace(CMainFrame& frame, wxWindow* parent);
