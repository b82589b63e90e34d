#pragma once

#include <functional>
#include <typeindex>

#include "ui/Dialog.h"

// Runs dialog models modally. The program registers a runner (its face)
// for each dialog class; without one, as in headless runs, the dialog takes
// its current values the way OK would, and is cancelled when OK refuses.
using DialogRunner = std::function<void(CDialog& dialog)>;

void RegisterDialogRunner(std::type_index dialogClass, DialogRunner runner);
void UnregisterDialogRunner(std::type_index dialogClass);

// IDOK or IDCANCEL.
int DoModal(CDialog& dialog);
