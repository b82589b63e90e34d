#include "app/outputs/CommandGroups.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/OutputFormats.h"
#include "app/SorvaleMessages.h"

namespace {

// The document's commands that start no output: its dialogs and the writer
// engine's commands that do nothing.
constexpr std::pair<uint32_t, ECommandGroup> kOtherCommands[] = {
    {ID_INPUT_DEFINITION, ECommandGroup::eOptions},
    {ID_MATLAB_OPTIONS, ECommandGroup::eOptions},
    {ID_ANALOG_INPUT, ECommandGroup::eInformation},
    {ID_SCANNING, ECommandGroup::eInformation},
};

}  // namespace

ECommandGroup CommandGroup(uint32_t id) {
  if (id == 0) return ECommandGroup::eNone;
  // The outputs' own commands: the group is their row's.
  for (const SOutputFormat& format : OutputFormats())
    if (format.command == id) return format.group;
  if (const SOutputCommand* command = FindOutputCommand(id)) return command->group;
  for (const auto& [command, group] : kOtherCommands)
    if (command == id) return group;
  if (IsEmptyEngineCommand(id)) return ECommandGroup::eEngineLike;
  return ECommandGroup::eNone;
}

bool IsEmptyEngineCommand(uint32_t id) {
  return std::find(std::begin(kEmptyEngineCommands), std::end(kEmptyEngineCommands), id) !=
         std::end(kEmptyEngineCommands);
}
