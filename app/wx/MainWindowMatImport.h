#pragma once

// The main window's part in the MATLAB import.

#include <string>

class CMainFrame;
class wxWindow;

// Lets the main frame's import dialogs show with their face over parent.
void InstallMatImportFace(CMainFrame& frame, wxWindow* parent);

// True for a path that File Open hands to the MATLAB import (".mat", any case).
bool IsMatImportPath(const std::string& path);
