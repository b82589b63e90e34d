#include "tests/support/FailingAllocations.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace {

std::atomic<int> g_failing{0};

}  // namespace

CFailingAllocations::CFailingAllocations() { ++g_failing; }

CFailingAllocations::~CFailingAllocations() { --g_failing; }

// The non-throwing forms, replaced for the test programs: they fail while a
// CFailingAllocations lives, and otherwise take the ordinary allocation, so
// that each block is freed by the delete that matches it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failing > 0) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failing > 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
