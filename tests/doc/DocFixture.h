#pragma once

// Recordings for the document tests, and documents opened on them and
// stepped to idle like the drivers do.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/SplitterOptions.h"
#include "platform/ShellServices.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

struct SRecordingSpec {
  int mapFormat = 3;
  uint16_t headerLength = 60;  // 28, 36 and 40 make old headers
  uint16_t weekday = 4;
  bool streams = false;  // 'E' records
  bool closed = true;    // end mark
  // Records put between the first and the second block (damage on purpose).
  std::vector<std::vector<uint8_t>> inserted;
  int extraMarks = 0;             // mark records after the blocks (to fill a text file)
  bool extraBoardBlocks = false;  // the blocks among them: board ('7') or channel ('5') blocks
  // Records put after the last block, before the end mark.
  std::vector<std::vector<uint8_t>> trailing;
};

// The menu batch runs for a document without a host of its own (its host
// says so) for the lifetime of the object.
class SScopedBatchMode : public ISorvaleDocHost {
 public:
  explicit SScopedBatchMode(CSorvaleDoc& doc) : m_doc(doc) { doc.SetHost(this); }
  ~SScopedBatchMode() override { m_doc.SetHost(nullptr); }
  bool IsMenuBatchRunning() const override { return true; }

 private:
  CSorvaleDoc& m_doc;
};

// One board: continuous channel 10001 ("A1"), digital channel 11001 ("D1")
// and a port; two board blocks, a channel block, a port block and a mark.
mapbuild::CMapFileBuilder BuildRecording(const SRecordingSpec& spec);

// The motor command that renders as "ID=300 Motor=2 Pos=-150 SourceID=0".
std::vector<uint8_t> MotorCommand();
// The frame status that renders as "ID=251 ...".
std::vector<uint8_t> FrameStatus();

// Steps the document until it is idle (or a step limit is reached);
// returns the number of steps.
int RunToIdle(CSorvaleDoc& doc, int limit = 100000);

// A document under a program home and a scripted shell, opened on a
// recording built from a recipe (SRecordingSpec).
struct SRecipeDoc {
  // Saves the recording as rec.map and opens it; false when it is refused.
  bool Open(const SRecordingSpec& spec);

  CScopedProgramHome home;
  CTempDir dir;
  std::string source = dir.File("rec.map");
  CScriptedShell shell;
  CScopedShell scope{shell};
  CSorvaleDoc doc;
};

// A main frame's part: the host and the program's options it hands the
// document (the frame's defaults until a test sets them).
class CTestDocHost : public ISorvaleDocHost {
 public:
  void SetMatrixText(const SMatrixTextOptions& text) { static_cast<SMatrixTextOptions&>(options) = text; }
  bool IsMenuBatchRunning() const override { return menuBatch; }

  SProgramSettings options;
  // The menu batch runs.
  bool menuBatch = false;
};

// A host whose splitter dialog takes splitter's values (is cancelled when
// accept is false).
class CSplitterHost : public CTestDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    if (!accept) return false;
    data = splitter;
    return true;
  }
  CDlgSplitterData splitter;
  bool accept = true;
};

// The document reaches the host and its options, as under the main frame.
inline void AttachHost(CSorvaleDoc& doc, CTestDocHost& host) {
  doc.SetHost(&host);
  doc.SetProgramSettings(&host.options);
}

// One board (MapFormat 3) with continuous channels A1 and "a.b" (1 kHz,
// three samples per item) and a digital line D1, two board blocks, and,
// when asked, two motor speed commands as stream events.
mapbuild::CMapFileBuilder BuildDocRecording(bool withStream);
// The header and definitions of a recording of one board with one continuous
// channel, 10001 "A1" at 1 kHz (items of 5 words); the data is the caller's.
mapbuild::CMapFileBuilder BuildOneChannelDefinitions();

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
