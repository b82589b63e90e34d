/*
 * Keeps one size callback in a function-local static; until a callback is set, GetScreenSize gives
 * 0 x 0.
 */
#include "platform/ScreenSize.h"

#include <utility>

namespace {

std::function<SScreenSize()>& Source() {
  static std::function<SScreenSize()> source;
  return source;
}

}  // namespace

SScreenSize GetScreenSize() { return Source() ? Source()() : SScreenSize{}; }

void SetScreenSizeSource(std::function<SScreenSize()> source) { Source() = std::move(source); }
