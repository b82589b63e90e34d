#include "postprocessing/PostProcessingParams.h"

SPostProcessingParams WorkspaceResetDefaults() {
  // Values a new workspace can run with: RMS detection, and segments of
  // online detections that a switch of the option can cut.
  SPostProcessingParams p;
  p.fT1Offset = p.fT2Offset = p.fT3Offset = p.fLOffset = 1.0f;
  p.fSegmentLength = 3.0f;
  p.nDetectionOption = 1;
  p.fDeadTime = 1.0f;
  p.fPostTime = 2.0f;
  p.fPreTime = 1.0f;
  p.dRMSFactor = 3.5;
  p.fTestTime = 1000.0f;
  return p;
}

SPostProcessingParams MissingKeyDefaults() {
  SPostProcessingParams p;
  p.fT1Offset = p.fT2Offset = p.fT3Offset = p.fLOffset = 1.0f;
  p.fSegmentLength = 3.0f;
  p.nDetectionOption = 1;
  p.fDeadTime = 1.0f;
  p.fPostTime = 1.0f;
  p.fPreTime = 2.0f;
  p.dRMSFactor = 3.5;
  p.fTestTime = 1000.0f;
  return p;
}
