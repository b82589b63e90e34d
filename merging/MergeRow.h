#pragma once

#include <string>

// One recording of a merge: a line of the list "Files for merging".
struct SDataFileInfo {
  std::string m_sPath;  // a .map or .mpx file
  int m_nYear = 0, m_nMonth = 0, m_nDay = 0;
  int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
  double m_dStartTime = 0;     // s: first sample time (the scan's result once scanned)
  double m_dEndTime = 0;       // s: last sample time
  double m_dShift = 0;         // s: added to the recording's times in the merged file
  double m_dEnteredShift = 0;  // s: the user's shift (side by side) or gap (one after another)
  bool m_bShiftTyped = false;  // side by side: the user typed the shift (else it starts the recording at 0)
};
