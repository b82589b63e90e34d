// Every recording of the walk table through the document's conversions,
// answering Yes to going on after damage: the text, the binary matrix, the
// MATLAB file, the Plexon file of the writer engine and of the pipeline
// converter hold the blocks that every other reader of the table (the
// record walk, the pipeline source, merging, the folder run) delivers,
// sample by sample, and each report line names the loss every reader names.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/MatPython.h"
#include "tests/support/MatrixCells.h"
#include "tests/support/PlxReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

namespace {

std::string Note(EDataLoss loss) { return loss == EDataLoss::eNone ? "" : " - incomplete: " + DataLossCause(loss); }

// The time stamps of the continuous lines of a text, each line's samples checked.
std::vector<uint32_t> TextStamps(const std::string& path) {
  const std::string prefix = "Contin \t" + std::to_string(walkfiles::kContinuous) + " \t";
  std::istringstream text(ReadFileText(path));
  std::vector<uint32_t> stamps;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream cells(line.substr(prefix.size()));
    uint32_t stamp = 0;
    cells >> stamp;
    std::vector<int16_t> samples;
    for (int value = 0; cells >> value;) samples.push_back(static_cast<int16_t>(value));
    EXPECT_EQ(samples, walkfiles::Samples(stamp)) << line;
    stamps.push_back(stamp);
  }
  return stamps;
}

// The port and digital lines of a text: (code, time stamp), in order.
std::vector<std::pair<uint16_t, uint32_t>> TextEvents(const std::string& path) {
  std::istringstream text(ReadFileText(path));
  std::vector<std::pair<uint16_t, uint32_t>> events;
  for (std::string line; std::getline(text, line);) {
    std::istringstream cells(line);
    std::string kind;
    uint32_t code = 0, value = 0, stamp = 0;
    cells >> kind >> code;
    if (kind == "DigPort" && cells >> stamp) events.push_back({uint16_t(code), stamp});
    if (kind == "Digital" && cells >> value >> stamp) events.push_back({uint16_t(code), stamp});
  }
  return events;
}

// The erase lines of a text aimed at the continuous channel: (first, last), in order.
std::vector<std::pair<uint32_t, int32_t>> TextErases(const std::string& path) {
  std::istringstream text(ReadFileText(path));
  std::vector<std::pair<uint32_t, int32_t>> erases;
  for (std::string line; std::getline(text, line);) {
    std::istringstream cells(line);
    std::string kind;
    int target = 0;
    uint32_t first = 0;
    int32_t last = 0;
    if (cells >> kind >> target >> first >> last && kind == "Erase" && target == walkfiles::kContinuous)
      erases.push_back({first, last});
  }
  return erases;
}

class DocWalkTable : public ::testing::Test {
 protected:
  // Opens the recording, answering Yes when the scan meets damage, runs one
  // conversion and gives its report lines.
  std::vector<std::string> Convert(const walkfiles::SWalkRecording& recording, const std::string& choice,
                                   const std::function<void(CSorvaleDoc&)>& start) {
    // Each recording's conversion stands alone: no stream file of the one before.
    std::filesystem::remove(dir.File("walkStream.txt"));
    CScriptedShell shell;
    CScopedShell scope(shell);
    if (recording.Asks()) shell.QueueAnswer(eAnswerYes);
    CSorvaleDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(source));
    RunToIdle(doc);
    shell.QueueChoice(choice);
    start(doc);
    RunToIdle(doc);
    EXPECT_EQ(shell.prompts.size(), recording.Asks() ? 1u : 0u);
    return shell.reportLines;
  }

  CScopedProgramHome home;
  CTempDir dir;
  std::string source;
};

}  // namespace

TEST_F(DocWalkTable, TextHoldsTheBlocksEveryReaderDelivers) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    const std::string out = dir.File("walk.txt");
    const std::vector<std::string> lines =
        Convert(recording, out, [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu); });
    std::vector<std::string> expected = {"(" + out + ")Usual text" + Note(recording.loss)};
    if (recording.stream)
      expected.push_back("(" + dir.File("walkStream.txt") + ")Stream file" +
                         (recording.loss == EDataLoss::eNone ? " " : Note(recording.loss)));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(TextStamps(out), recording.stamps);
    EXPECT_EQ(TextEvents(out), recording.events);
    EXPECT_EQ(TextErases(out), recording.erases);
  }
}

TEST_F(DocWalkTable, BinaryMatrixHoldsTheSamplesEveryReaderDelivers) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    const std::string out = dir.File("walk.mtc");
    const std::vector<std::string> lines = Convert(
        recording, out, [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eMenu); });
    EXPECT_EQ(lines, std::vector<std::string>{"(" + out + ")Matrix file" + Note(recording.loss)});
    const SMatrixCells matrix = ReadMatrixCells(out);
    ASSERT_FALSE(matrix.columns.empty());
    EXPECT_EQ(matrix.columns[0].cells, walkfiles::SampleCells(recording.stamps));
  }
}

TEST_F(DocWalkTable, MatlabSeriesHoldsTheSamplesEveryReaderDelivers) {
  // Each recording's file is kept under a name of its own; scipy reads them
  // all at the end, in one process.
  std::vector<std::string> names, files, expected;
  int index = 0;
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    const std::string out = dir.File("walk.mat");
    const std::vector<std::string> lines =
        Convert(recording, out, [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenu); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "(" + out + ")MatLab file" + (recording.loss == EDataLoss::eNone ? " " : Note(recording.loss)));
    names.push_back(recording.name);
    files.push_back(dir.File("walk-" + std::to_string(index++) + ".mat"));
    std::filesystem::rename(out, files.back());
    // The first sample's time, then the series from the first sample kept
    // to the last, nothing between blocks.
    const std::map<int64_t, int16_t> cells = walkfiles::SampleCells(recording.stamps);
    std::string series = std::to_string(cells.begin()->first) + "\n";
    for (int64_t i = cells.begin()->first; i <= cells.rbegin()->first; ++i)
      series += std::to_string(cells.count(i) ? cells.at(i) : 0) + (i < cells.rbegin()->first ? " " : "\n");
    expected.push_back(series);
  }
  const std::vector<std::string> read = RunOnEachMat(files,
                                                     "print(round(m['CCont_TimeBegin'].item() * 20000))\n"
                                                     "print(*(int(v) for v in m['CCont'].reshape(-1)))\n");
  ASSERT_EQ(read.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read[i], expected[i]) << names[i];
}

TEST_F(DocWalkTable, EnginePlexonFileHoldsTheSamplesEveryReaderDelivers) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    const std::string plx = dir.File("walk.plx");
    const std::vector<std::string> lines =
        Convert(recording, dir.Path(), [](CSorvaleDoc& doc) { ASSERT_TRUE(doc.OnCommand(ID_CONVERT_TO_PLEXON)); });
    EXPECT_EQ(lines, std::vector<std::string>{"(" + plx + ")Plexon data file" + Note(recording.loss)});
    const SPlxFile file = ReadPlx(ReadFileBytes(plx));
    ASSERT_TRUE(file.wellFormed);
    // The file keeps 14 of the 16 bits and counts its time from the
    // recording's start.
    EXPECT_EQ(PlxSlowSamples(file, "Cont", walkfiles::kRateKHz * 1000.0),
              walkfiles::SampleCellsFromStart(recording, 2));
    std::filesystem::remove(plx);
  }
}

// Damage never makes an output grow: no damaged recording of the table
// gives a file more than twice the size of its clean recording's, in any
// of the document's formats.
TEST_F(DocWalkTable, NoDamagedRecordingGivesAnOutputTwiceTheSizeOfItsCleanOne) {
  struct SFormat {
    const char* name;
    std::string file;  // made by the conversion
    bool folder;       // the conversion asks for a folder, else for the file
    std::function<void(CSorvaleDoc&)> start;
  };
  const SFormat formats[] = {
      {"text", "walk.txt", false, [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu); }},
      {"binary matrix", "walk.mtc", false,
       [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eMenu); }},
      {"MATLAB", "walk.mat", false,
       [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenu); }},
      {"Plexon", "walk.plx", true, [](CSorvaleDoc& doc) { ASSERT_TRUE(doc.OnCommand(ID_CONVERT_TO_PLEXON)); }},
  };
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    if (recording.loss == EDataLoss::eNone) continue;
    SCOPED_TRACE(recording.name);
    for (const SFormat& format : formats) {
      SCOPED_TRACE(format.name);
      const std::string out = dir.File(format.file);
      uintmax_t size[2] = {};
      for (int damaged = 0; damaged < 2; ++damaged) {
        walkfiles::SWalkRecording which = recording;
        if (!damaged) {
          which.file = recording.clean;
          which.loss = EDataLoss::eNone;
        }
        source = walkfiles::SaveWalkRecording(which, dir.Path(), "walk");
        Convert(which, format.folder ? dir.Path() : out, format.start);
        ASSERT_TRUE(std::filesystem::exists(out));
        size[damaged] = std::filesystem::file_size(out);
        std::filesystem::remove(out);
      }
      EXPECT_LE(size[1], 2 * size[0]);
    }
  }
}

// The Plexon route of recordings whose blocks the writer engine does not
// take directly: the pipeline converter keeps what every reader keeps and
// names the loss every reader names.
TEST_F(DocWalkTable, PipelinePlexonFileHoldsTheSamplesEveryReaderDelivers) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    CQBSorvaleConverter converter(dir.Path(), source, 0, 1, 0);
    int percent = 0;
    for (int step = 0; step < 100000 && !converter.HasFailed() && percent != 100; ++step)
      percent = converter.GetProgress();
    ASSERT_FALSE(converter.HasFailed()) << converter.GetFailureText();
    const std::string plx = converter.GetSink()->GetCurrentFileName();
    ASSERT_TRUE(converter.Finish());
    EXPECT_EQ(converter.LossCause(), DataLossCause(recording.loss));
    const SPlxFile file = ReadPlx(ReadFileBytes(plx));
    ASSERT_TRUE(file.wellFormed);
    EXPECT_EQ(PlxSlowSamples(file, "Cont", walkfiles::kRateKHz * 1000.0),
              walkfiles::SampleCellsFromStart(recording, 2));
    std::filesystem::remove(plx);
  }
}
