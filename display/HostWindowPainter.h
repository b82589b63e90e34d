#pragma once

#include "display/AdapterHost.h"
#include "display/DisplayPainter.h"

// What the graph objects get as their window while the mouse is handled:
// drawing outside a paint does nothing here, the objects change their state
// and ask the window to repaint. Window() is null without a window.
class CHostWindowPainter : public IDisplayPainter {
 public:
  explicit CHostWindowPainter(IAdapterHost* host) : m_host(host && host->IsAlive() ? host : nullptr) {}

  IDisplayPainter* Window() { return m_host ? this : nullptr; }

  uint32_t SelectPen(uint32_t id) override { return 0; }
  uint32_t SelectFont(uint32_t id) override { return 0; }
  uint32_t SetTextColor(uint32_t id) override { return 0; }
  uint32_t SetBackColor(uint32_t id) override { return 0; }
  void Line(int, int, int, int) override {}
  Extent TextExtent(const std::string&) override { return {}; }
  void Text(int, int, const std::string&) override {}
  bool Image(const std::string&, int, int) override { return true; }
  void InvalidateAll() override {
    if (m_host) m_host->InvalidateAll(true);
  }

 private:
  IAdapterHost* m_host;
};
