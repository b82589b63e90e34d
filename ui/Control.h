#pragma once

#include <cstdint>

#include "platform/window/Window.h"

// A control inside a dialog or frame: a child window with a control id.
class CControl : public CWindow {
 public:
  CControl(CWindow& parent, uint32_t id) : CWindow(parent), m_nID(id) {}
  uint32_t GetDlgCtrlID() const { return m_nID; }

 private:
  uint32_t m_nID;
};
