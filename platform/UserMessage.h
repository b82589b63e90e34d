#pragma once

// A message for the user, with only OK to answer, that code which does not
// reach the user itself hands to its caller: as a value, or through a
// function the caller passes (ShowOnShell puts it on the program's shell).

#include <functional>
#include <string>

#include "platform/PromptKind.h"

struct SUserMessage {
  std::string caption;
  std::string text;
  EPromptKind kind = EPromptKind::eInfo;

  bool operator==(const SUserMessage&) const = default;
};

using FShowUserMessage = std::function<void(const SUserMessage&)>;
