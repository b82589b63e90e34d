/*
 * Keeps a table of runners keyed by a dialog's dynamic type and runs a dialog modally through it.
 * A dialog still open with no result afterwards is sent OK, and then Cancel if OK refused, so
 * DoModal reports only IDOK or IDCANCEL.
 */
#include "ui/DialogRunner.h"

#include <map>

namespace {

std::map<std::type_index, DialogRunner>& Runners() {
  static std::map<std::type_index, DialogRunner> runners;
  return runners;
}

}  // namespace

void RegisterDialogRunner(std::type_index dialogClass, DialogRunner runner) {
  Runners()[dialogClass] = std::move(runner);
}

void UnregisterDialogRunner(std::type_index dialogClass) { Runners().erase(dialogClass); }

int DoModal(CDialog& dialog) {
  auto found = Runners().find(std::type_index(typeid(dialog)));
  if (found != Runners().end() && dialog.IsWindow()) {
    // The runner is copied out of the map, so a runner that registers or unregisters runners does
    // not destroy the function it is running.
    DialogRunner runner = found->second;
    runner(dialog);
  }
  if (dialog.GetResult() == 0 && dialog.IsWindow()) dialog.ExecuteCommand(IDOK);
  if (dialog.GetResult() == 0 && dialog.IsWindow()) dialog.ExecuteCommand(IDCANCEL);
  return dialog.GetResult() == IDOK ? IDOK : IDCANCEL;
}
