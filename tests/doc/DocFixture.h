#pragma once

// A document opened on a built recording and stepped like the drivers do.

#include <memory>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "platform/ShellServices.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

class CTestDocHost : public ISorvaleDocHost {
 public:
  std::string GetBatchTargetFolder() const override { return targetFolder; }
  SMatrixTextOptions GetMatrixTextOptions() const override { return textOptions; }
  bool IsDeleteBinaryMatrix() const override { return deleteBinary; }

  std::string targetFolder;
  SMatrixTextOptions textOptions;
  bool deleteBinary = false;
};

// One board (MapFormat 3) with continuous channels A1 and "a.b" (1 kHz,
// three samples per item) and a digital line D1, two board blocks, and,
// when asked, two motor speed commands as stream events.
mapbuild::CMapFileBuilder BuildDocRecording(bool withStream);

struct SDocRun {
  explicit SDocRun(const mapbuild::CMapFileBuilder& builder, const std::string& name = "rec.map");
  // Steps until the document is idle; false when it never got there.
  bool StepUntilIdle(int maxSteps = 100000);

  CTempDir dir;
  CScriptedShell shell;
  std::unique_ptr<CScopedShell> scopedShell;
  CTestDocHost host;
  CSorvaleDoc doc;
  std::string source;
  bool opened = false;
};
