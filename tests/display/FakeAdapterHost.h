/*
 * Stands in for the window that adapters draw into: it records each capture, release, invalidation
 * and cursor request so tests can count them. IsAlive returns the settable alive flag.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "display/AdapterHost.h"

// A window for the adapters: records what they ask of it.
class CFakeAdapterHost : public IAdapterHost {
 public:
  bool IsAlive() const override { return alive; }
  void InvalidateRect(const SRect& rect, bool erase) override { invalidatedRects.push_back(rect); }
  void InvalidateAll(bool erase) override { ++invalidatedAll; }
  void TakeCapture() override {
    hasCapture = true;
    ++captures;
  }
  void ReleaseCapture() override {
    hasCapture = false;
    ++releases;
  }
  bool HasCapture() const override { return hasCapture; }
  // True when this host holds the capture or when a test sets otherWindowHasCapture to act as
  // another window holding it.
  bool AnyWindowHasCapture() const override { return hasCapture || otherWindowHasCapture; }
  void SetCursor(uint32_t cursorId) override { cursors.push_back(cursorId); }

  bool alive = true;
  bool hasCapture = false;
  bool otherWindowHasCapture = false;
  int captures = 0;
  int releases = 0;
  int invalidatedAll = 0;
  std::vector<SRect> invalidatedRects;
  std::vector<uint32_t> cursors;
};
