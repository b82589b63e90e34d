/*
 * Checks both limits against their maximums; as the messages say, a zero size or time passes.
 */
#include "dialogs/SplitterOptions.h"

std::string CDlgSplitterData::Validate() const {
  if (m_uSizeMB > kMaxSizeMB) return "Please enter an integer between 0 and 4000.";
  if (m_uTimeMinutes > kMaxTimeMinutes) return "Please enter an integer between 0 and 600.";
  return {};
}
