/*
 * Stands in for dialog controls with two maps keyed by control id: texts for edits and checks for
 * check boxes. A control exists only once its id is put into the matching map, and focusing
 * records the id.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ui/DataExchange.h"

// The edits and check boxes of a dialog without a window system.
class CFakeControls : public IDataExchangeControls {
 public:
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, bool> checks;
  uint32_t focused = 0;

  bool HasControl(uint32_t id) const override { return texts.count(id) != 0; }
  // at() throws std::out_of_range for an id never set.
  std::string GetControlText(uint32_t id) const override { return texts.at(id); }
  // operator[] inserts the id, so HasControl is true afterwards.
  void SetControlText(uint32_t id, const std::string& text) override { texts[id] = text; }
  void FocusAndSelect(uint32_t id) override { focused = id; }
  bool HasCheckControl(uint32_t id) const override { return checks.count(id) != 0; }
  bool GetControlCheck(uint32_t id) const override { return checks.at(id); }
  void SetControlCheck(uint32_t id, bool checked) override { checks[id] = checked; }
};
