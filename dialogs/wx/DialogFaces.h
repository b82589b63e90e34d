#pragma once

class CWxDialogRunner;

// Gives the runner the face of every modal dialog of the shell.
void RegisterDialogFaces(CWxDialogRunner& runner);
