#pragma once

// A document's output object of a given class, for tests that look inside
// one (made on first use, as the document makes it).

#include "app/SorvaleDoc.h"

template <class T>
T& OutputAs(CSorvaleDoc& doc) {
  static const SOutputFamily family{T::kFamily, &MakeOutput<T>};
  return static_cast<T&>(doc.OutputOf(family));
}
