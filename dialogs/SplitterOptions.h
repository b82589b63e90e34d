#pragma once

// The Splitter dialog's data: which writer-engine outputs a split writes and
// the size and time limits of one piece.

#include <cstdint>
#include <string>

struct CDlgSplitterData {
  static constexpr uint32_t kMaxSizeMB = 4000;
  static constexpr uint32_t kMaxTimeMinutes = 600;

  bool m_bMapFiles = true;      // "Corvent data files."
  bool m_bPlexonFiles = false;  // "Plexon data files."
  bool m_bCedFiles = false;     // "CED data files."
  uint32_t m_uSizeMB = 4;
  uint32_t m_uTimeMinutes = 4;

  // The check OK makes: empty when the limits are in range, else the message
  // that keeps the dialog open.
  std::string Validate() const;
};
