#pragma once

#include <string>

// Segmentation and detection values of one continuous channel, and the
// workspace's default set. Times in milliseconds.
struct SPostProcessingParams {
  float fT1Offset = 0;      // segment start for online unit template 1
  float fT2Offset = 0;      // template 2
  float fT3Offset = 0;      // template 3
  float fLOffset = 0;       // level detection
  float fSegmentLength = 0;
  int nKeepOverlap = 0;     // nonzero: keep overlapping spikes
  int nDetectionOption = 0; // 0: online (continuous-digital) detections, 1: RMS detection
  float fDeadTime = 0;
  float fPostTime = 0;      // after the detection point
  float fPreTime = 0;       // before the detection point
  double dRMSFactor = 0;    // threshold factor of the RMS detection
  float fTestTime = 0;      // test time of the RMS detection
  float fShiftTime = 0;     // shift of the time stamps for online-to-offline matching (may be negative)
  std::string sSegmentedChannelName;  // name of the output spike channel, at most 29 characters

  bool operator==(const SPostProcessingParams&) const = default;
};

// The defaults of a new or reset workspace.
SPostProcessingParams WorkspaceResetDefaults();

// The values a defaults section or a continuous record takes for keys that
// are missing from the file.
SPostProcessingParams MissingKeyDefaults();
