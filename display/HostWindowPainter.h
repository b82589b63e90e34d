#pragma once

#include "display/AdapterHost.h"
#include "display/SilentPainter.h"

// The window the graph objects get while an adapter handles the mouse: a
// repaint request reaches the adapter's host. Window() is null without a
// host (or once it is gone), which the objects take as no window at all.
class CHostWindowPainter : public CSilentPainter {
 public:
  explicit CHostWindowPainter(IAdapterHost* host) : m_host(host && host->IsAlive() ? host : nullptr) {}

  IDisplayPainter* Window() { return m_host ? this : nullptr; }
  void InvalidateAll() override {
    if (m_host) m_host->InvalidateAll(true);
  }

 private:
  IAdapterHost* m_host;
};
