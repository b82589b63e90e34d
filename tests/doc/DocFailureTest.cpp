// Unclosed and corrupted recordings, and outputs that cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SoundOptions.h"
#include "platform/ShellServices.h"
#include "recording/TraceFile.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kNotClosedQuestion = "Error in the input file (the file is not closed).\nContinue?";
constexpr const char* kCorruptedQuestion = "The input file is corrupted.\nDo you wish to continue?";

// A record of a type that marks damage ('R'), 8 bytes.
std::vector<uint8_t> DamagedTypeRecord() { return {8, 0, 'R', 0, 0, 0, 0, 0}; }

// A record whose length word says 2, holding bytes that look like a mark of
// channel 10001 six bytes on: damage, not records.
std::vector<uint8_t> BadLengthRecord() { return {2, 0, 'x', 0, 0, 0, 0xEE, 0xEE, '8', 0, 0x11, 0x27}; }

// An odd length cannot be skipped by; the step resynchronises.
std::vector<uint8_t> OddLengthRecord() { return {7, 0, '5', 0, 0x11, 0x27, 0, 0}; }

// The same damage on a board block: its own type word must not be taken as
// the next board block.
std::vector<uint8_t> OddLengthBoardBlock() { return {7, 0, '7', 0, 1, 0, 0, 0}; }

// A recording written from a recipe and a document on it, under a program
// home and a shell that records what it shows and answers from its queue;
// the main frame's part (a host and its options) is attached when a test
// asks for it.
template <class Shell, class Host = CTestDocHost>
struct SShellFixture {
  CScopedProgramHome home;
  CTempDir dir;
  std::string source = dir.File("rec.map");
  std::string out = dir.File("out.txt");
  Shell shell;
  CScopedShell scope{shell};
  Host host;
  CSorvaleDoc doc;

  void Write(const SRecordingSpec& spec) { BuildRecording(spec).Save(source); }
  void AttachHost() { ::AttachHost(doc, host); }
  // Writes the recording and opens it, each answer going to a question it
  // asks in turn (then the unattended answer), and runs the scan; false when
  // it did not open.
  bool Open(const SRecordingSpec& spec, std::initializer_list<int> answers = {}) {
    Write(spec);
    if constexpr (requires { shell.QueueAnswer(0); })
      for (int answer : answers) shell.QueueAnswer(answer);
    if (!doc.OnOpenDocument(source)) return false;
    RunToIdle(doc);
    return true;
  }
  // Answers Yes to the question about its damage.
  bool OpenAnsweringYes(const SRecordingSpec& spec) { return Open(spec, {eAnswerYes}); }
};
using SFixture = SShellFixture<CScriptedShell>;

// The suites' fixtures: one recording and document per test.
class UnclosedFile : public ::testing::Test, protected SFixture {};
class CorruptedData : public ::testing::Test, protected SFixture {};
class OutputFailure : public ::testing::Test, protected SFixture {};

// An unclosed recording, opened answering Yes.
SRecordingSpec Unclosed() {
  SRecordingSpec spec;
  spec.closed = false;
  return spec;
}

// A recording with the record put after its first block.
SRecordingSpec WithInserted(std::vector<uint8_t> record) {
  SRecordingSpec spec;
  spec.inserted = {std::move(record)};
  return spec;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- unclosed files ---------------------------------------------------------

TEST(UnclosedFileCases, OpeningAsksOrRefuses) {
  struct {
    const char* name;
    bool batch;
    std::vector<int> answers;  // none: the unattended answer
    bool opens;
    int prompts;
  } cases[] = {
      {"interactive yes", false, {eAnswerYes}, true, 1},
      {"interactive no", false, {eAnswerNo}, false, 1},
      {"unattended", false, {}, false, 1},
      {"menu batch", true, {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SFixture f;
    std::optional<SScopedBatchMode> batch;
    if (c.batch) batch.emplace(f.doc);
    f.Write(Unclosed());
    for (int answer : c.answers) f.shell.QueueAnswer(answer);
    EXPECT_EQ(f.doc.OnOpenDocument(f.source), c.opens);
    ASSERT_EQ(f.shell.prompts.size(), size_t(c.prompts));
    if (c.prompts) {
      EXPECT_EQ(f.shell.prompts[0].text, kNotClosedQuestion);
      EXPECT_EQ(f.shell.prompts[0].caption, f.source);
    }
    if (c.batch) {
      EXPECT_EQ(f.shell.reportLines,
                std::vector<std::string>{"(" + f.source + ")Error in the input file (the file is not closed)"});
    } else {
      EXPECT_TRUE(f.shell.reportLines.empty());
    }
  }
}

TEST_F(UnclosedFile, DataEndingAtTheFileEndConvertsLikeAnyOther) {
  ASSERT_TRUE(OpenAnsweringYes(Unclosed()));
  EXPECT_TRUE(doc.IsScanDone());

  // The text conversion asks again; No reports and writes nothing.
  shell.QueueChoice(out);
  shell.QueueAnswer(eAnswerNo);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  EXPECT_TRUE(doc.IsIdle());
  EXPECT_EQ(shell.reportLines,
            std::vector<std::string>{"(" + out + ")Error in the input file (the file is not closed)"});

  shell.reportLines.clear();
  shell.QueueChoice(out);
  shell.QueueAnswer(eAnswerYes);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  EXPECT_EQ(shell.prompts.size(), 3u);
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + out + ")Usual text"});
  EXPECT_NE(ReadFileText(out).find("Contin \t10001 \t        106"), std::string::npos);
}

// The writer engine's and the WAVE commands ask under their own names; No
// names the recording in the report and writes nothing.
TEST_F(UnclosedFile, EngineAndWaveCommandsAskUnderTheirOwnNames) {
  AttachHost();
  ASSERT_TRUE(OpenAnsweringYes(Unclosed()));
  const std::string target = dir.File("out");
  std::filesystem::create_directories(target);
  struct SCase {
    const char* caption;
    std::function<void()> start;
  };
  const SCase cases[] = {
      {"Convert to plexon data file", [&] { doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu); }},
      {"Convert to Wave files", [&] { doc.StartOutput(EOutputFormat::eWave, EOutputStart::eMenu); }},
      {"Split/Convert data file", [&] { doc.OnCommand(ID_SPLIT_CONVERT); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.caption);
    shell.prompts.clear();
    shell.reportLines.clear();
    shell.QueueChoice(target);
    shell.QueueAnswer(eAnswerNo);
    c.start();
    RunToIdle(doc);
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].caption, c.caption);
    EXPECT_EQ(shell.prompts[0].text, kNotClosedQuestion);
    EXPECT_EQ(shell.reportLines,
              std::vector<std::string>{"(" + source + ")Error in the input file (the file is not closed)"});
    EXPECT_TRUE(std::filesystem::is_empty(target));
  }
}

// The command-line jobs ask about the missing end mark too; the line after
// No names the output the job was to make.
TEST_F(UnclosedFile, CommandLineJobsNameTheirOutput) {
  AttachHost();
  ASSERT_TRUE(OpenAnsweringYes(Unclosed()));
  struct SCase {
    EOutputFormat format;
    const char* output;
  };
  for (const SCase& c : {SCase{EOutputFormat::eMatlab, "rec.mat"}, SCase{EOutputFormat::eBinMatrix, "rec.mtc"},
                         SCase{EOutputFormat::eTxtMatrix, "mec.txt"}}) {
    SCOPED_TRACE(c.output);
    shell.reportLines.clear();
    shell.QueueAnswer(eAnswerNo);
    doc.StartOutput(c.format, EOutputStart::eCommandLineBatch);
    RunToIdle(doc);
    EXPECT_EQ(shell.prompts.back().caption, dir.File(c.output));
    EXPECT_EQ(shell.reportLines,
              std::vector<std::string>{"(" + dir.File(c.output) + ")Error in the input file (the file is not closed)"});
    EXPECT_FALSE(FileExists(dir.File(c.output)));
  }
}

// ---- corrupted data ---------------------------------------------------------

// Answers like a scripted shell, and tries to step the document from inside
// the question, as a timer would while a message box is up.
class CReentrantShell : public CScriptedShell {
 public:
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override {
    if (doc) {
      const int64_t before = doc->Run().Position();
      doc->ConvertNextRecord();
      nestedStepMoved = nestedStepMoved || doc->Run().Position() != before;
    }
    return CScriptedShell::Prompt(caption, text, kind, unattended);
  }
  CSorvaleDoc* doc = nullptr;
  bool nestedStepMoved = false;
};

TEST(CorruptedDataCases, YesDuringTheScanResynchronisesAndTheTextSkipsTheRecord) {
  SShellFixture<CReentrantShell> f;
  CReentrantShell& shell = f.shell;
  CSorvaleDoc& doc = f.doc;
  shell.doc = &doc;
  ASSERT_TRUE(f.OpenAnsweringYes(WithInserted(DamagedTypeRecord())));
  EXPECT_FALSE(shell.nestedStepMoved);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, f.source);
  EXPECT_EQ(shell.prompts[0].text, kCorruptedQuestion);
  EXPECT_TRUE(doc.IsScanDone());
  // The block after the damage was scanned: its port is selected.
  EXPECT_EQ(doc.Boards()->FindPort(12000)->m_bSelected, 1);
  EXPECT_NE(ReadFileText(TraceFilePath()).find(f.source + " file corrupted after channel A1 relative time"),
            std::string::npos);

  // Yes holds for the rest of the document's life.
  shell.QueueChoice(f.out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  EXPECT_EQ(shell.prompts.size(), 1u);
  // The damaged record was skipped: the report says the text is incomplete.
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + f.out +
                                                        ")Usual text - incomplete: the input file is corrupted, "
                                                        "damaged records were skipped"});
  EXPECT_EQ(Count(ReadFileText(f.out), "\nContin \t10001"), 3);
}

// No ends the scan at the damage; a run without a user reads on past it.
TEST(CorruptedDataCases, NoEndsTheScanAtTheDamageUnattendedReadsOn) {
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "no");
    SFixture f;
    if (unattended) {
      ASSERT_TRUE(f.Open(WithInserted(DamagedTypeRecord())));
    } else {
      ASSERT_TRUE(f.Open(WithInserted(DamagedTypeRecord()), {eAnswerNo}));
    }
    EXPECT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_TRUE(f.doc.IsScanDone());
    // The block after the damage was scanned only when read on.
    EXPECT_EQ(f.doc.Boards()->FindPort(12000)->m_bSelected, unattended ? 1 : 0);
    EXPECT_TRUE(f.shell.reportLines.empty());
  }
}

TEST_F(CorruptedData, MenuBatchReportsOnceWithoutAskingAndReadsOn) {
  SScopedBatchMode batch(doc);
  ASSERT_TRUE(Open(WithInserted(DamagedTypeRecord())));
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + source + ")The input file is corrupted"});
  // The scan went on past the damage and ended the item's step as done.
  EXPECT_EQ(doc.Boards()->FindPort(12000)->m_bSelected, 1);
  EXPECT_EQ(doc.GetLastBatchResult(), eBatchScanDone);
  EXPECT_EQ(doc.GetBatchResultCount(), 1);
}

// A record whose length word is below 4 is damage like any other: the
// conversion goes on at the next sound board block, not at bytes inside the
// damaged record taken for a record.
TEST_F(CorruptedData, BadLengthRecordGoesOnAtTheNextBoardBlock) {
  ASSERT_TRUE(OpenAnsweringYes(WithInserted(BadLengthRecord())));
  EXPECT_TRUE(doc.IsScanDone());
  EXPECT_EQ(doc.Boards()->FindPort(12000)->m_bSelected, 1);

  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  const std::string text = ReadFileText(out);
  EXPECT_EQ(Count(text, "\nMark\t10001\t"), 1);  // the mark after the second block only
  EXPECT_EQ(Count(text, "\nContin \t10001"), 3);
  EXPECT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.reportLines,
            std::vector<std::string>{
                "(" + out + ")Usual text - incomplete: the input file is corrupted, damaged records were skipped"});
}

TEST_F(CorruptedData, OddLengthBoardBlockResynchronisesAtTheNextBlock) {
  ASSERT_TRUE(OpenAnsweringYes(WithInserted(OddLengthBoardBlock())));
  ASSERT_TRUE(doc.IsScanDone());

  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  EXPECT_LT(RunToIdle(doc, 10000), 10000);
  // The damaged block is skipped, so the text is reported as incomplete.
  EXPECT_EQ(shell.reportLines,
            std::vector<std::string>{
                "(" + out + ")Usual text - incomplete: the input file is corrupted, damaged records were skipped"});
  EXPECT_EQ(Count(ReadFileText(out), "\nContin \t10001"), 3);
}

// Damage with no board block after it ends the data there, as in every
// other reader: the scan ends, and a conversion keeps every block before the
// damage and ends as at the end of the file, incomplete.
TEST_F(CorruptedData, DamageThatReachesTheEndOfTheDataEndsItThere) {
  SRecordingSpec spec;
  spec.trailing = {OddLengthRecord()};
  ASSERT_TRUE(OpenAnsweringYes(spec));
  EXPECT_TRUE(doc.IsScanDone());
  EXPECT_TRUE(doc.IsIdle());
  EXPECT_TRUE(shell.reportLines.empty());

  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, kCorruptedQuestion);
  EXPECT_EQ(shell.reportLines,
            std::vector<std::string>{
                "(" + out + ")Usual text - incomplete: the input file is corrupted, damaged records were skipped"});
  EXPECT_EQ(Count(ReadFileText(out), "\nContin \t10001"), 3);
  EXPECT_TRUE(doc.IsIdle());
}

// Every conversion that meets damage with no board block after it ends
// there as at the end of the data: each output is kept under its name as
// incomplete, replacing the file of that name from before, its line naming
// the loss (a text matrix's text stage too), and the document goes idle (no
// step spins).
TEST(CorruptedDataCases, DamageAtTheEndOfTheDataEndsEveryConversionThere) {
  class CHost : public CTestDocHost {
   public:
    bool RunSoundDialog(CDlgSoundData& data) override {
      data.SelectBoard(0);
      data.SelectChannel(0);
      data.m_sTargetPath = soundTarget;
      return data.Ok();
    }
    std::string soundTarget;
  };
  const std::string kLoss = " - incomplete: the input file is corrupted, damaged records were skipped";
  struct {
    const char* name;
    uint32_t command;
    bool folder;       // the command asks for a folder, else for a file
    const char* file;  // the chosen file's name in the fixture folder
    // The report lines, "DIR/" for the fixture folder; every file they name
    // is the conversion's, under its name.
    std::vector<std::string> lines;
  } conversions[] = {
      {"text",
       ID_CONVERT_TO_TEXT,
       false,
       "out.txt",
       {"(DIR/out.txt)Usual text" + kLoss, "(DIR/outStream.txt)Stream file" + kLoss}},
      {"binary matrix",
       ID_SAVE_BINARY_MATRIX,
       false,
       "out.mtc",
       {"(DIR/out.mtc)Matrix file" + kLoss}},
      {"text matrix",
       ID_MAP_TO_TEXT_MATRIX,
       false,
       "out.mtc",
       {"(DIR/out.mtc)Matrix file" + kLoss, "(DIR/mat.txt)Text matrix" + kLoss}},
      {"MATLAB",
       ID_CONVERT_TO_MATLAB,
       false,
       "out.mat",
       {"(DIR/out.mat)MatLab file" + kLoss, "(DIR/outStream.txt)Stream file" + kLoss}},
      {"Plexon", ID_CONVERT_TO_PLEXON, true, "", {"(DIR/rec.plx)Plexon data file" + kLoss}},
      {"split", ID_SPLIT_CONVERT, true, "", {"(DIR/rec0001.map)Corvent data file" + kLoss}},
      {"WAVE", ID_CONVERT_TO_WAVE, true, "", {"(DIR/recA1.wav)Wave data file" + kLoss}},
      // A sound conversion's stream file is reported with its name alone.
      {"sound",
       ID_SAVE_AS_SOUND,
       false,
       "sound.wav",
       {"(DIR/sound.wav)Sound" + kLoss, "(DIR/soundStream.txt)"}},
  };
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.name);
    SShellFixture<CScriptedShell, CHost> f;
    CScriptedShell& shell = f.shell;
    CSorvaleDoc& doc = f.doc;
    f.host.soundTarget = f.dir.File("sound.wav");
    f.AttachHost();
    std::vector<std::string> expected, named;
    for (const std::string& line : c.lines) {
      const std::string path = f.dir.File(line.substr(5, line.find(')') - 5));
      expected.push_back("(" + path + line.substr(line.find(')')));
      named.push_back(path);
      WriteFileText(path, "earlier");
    }
    SRecordingSpec spec;
    spec.streams = true;
    spec.trailing = {OddLengthRecord()};
    ASSERT_TRUE(f.OpenAnsweringYes(spec));
    shell.QueueChoice(c.folder ? f.dir.Path() : f.dir.File(c.file));
    if (c.command == ID_MAP_TO_TEXT_MATRIX) shell.QueueChoice(f.dir.File("mat.txt"));
    // The split replaces the earlier split's piece.
    if (c.command == ID_SPLIT_CONVERT) shell.QueueAnswer(eAnswerYes);
    ASSERT_TRUE(doc.OnCommand(c.command));
    ASSERT_FALSE(doc.IsIdle());
    EXPECT_LT(RunToIdle(doc, 10000), 10000);
    EXPECT_TRUE(doc.IsIdle());
    EXPECT_FALSE(doc.IsWriting(EOutputFamily::eEngine));
    EXPECT_FALSE(doc.IsWriting(EOutputFamily::eWave));
    EXPECT_FALSE(doc.Run().IsSound());
    EXPECT_FALSE(doc.IsWriting(EOutputFamily::eMatrix));
    EXPECT_EQ(shell.reportLines, expected);
    for (const std::string& path : named) EXPECT_NE(ReadFileText(path), "earlier") << path;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.Path()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

// The fuzzed recordings of the same fault, through the engine's commands.
TEST(CorruptedDataCases, DamagedRecordingsFromTheFieldEndTheEngineRun) {
  for (const char* name : {"plexon-notidle-c58f844c.map", "split-notidle-27052ec7.map"}) {
    for (const uint32_t command : {ID_CONVERT_TO_PLEXON, ID_SPLIT_CONVERT}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(command));
      SFixture f;
      CScriptedShell& shell = f.shell;
      CSorvaleDoc& doc = f.doc;
      f.AttachHost();
      WriteFileBytes(f.source, ReadFileBytes(ReproFixturePath(name)));
      for (int i = 0; i < 4; ++i) shell.QueueAnswer(eAnswerYes);  // go on with the damage
      if (!doc.OnOpenDocument(f.source)) {
        for (const auto& p : shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
        for (const auto& l : shell.reportLines) ADD_FAILURE() << l;
        continue;
      }
      RunToIdle(doc);
      shell.QueueChoice(f.dir.Path());
      doc.OnCommand(command);
      EXPECT_LT(RunToIdle(doc, 10000), 10000);
      EXPECT_TRUE(doc.IsIdle());
      EXPECT_FALSE(doc.IsWriting(EOutputFamily::eEngine));
      ASSERT_FALSE(shell.reportLines.empty());
      // The damage, or the pipeline's refusal of what it reads there.
      EXPECT_NE(shell.reportLines.back().find(")Error in the "), std::string::npos) << shell.reportLines.back();
    }
  }
}

// ---- outputs that cannot be written -----------------------------------------

TEST_F(OutputFailure, FullDiskAtTheEndIsReportedAsFailure) {
  ASSERT_TRUE(Open({}));
  shell.QueueChoice(std::string("/dev/full"));
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(/dev/full)Error in the output file (disk is full)"});
}

TEST(OutputFailureCases, FullDiskDuringTheConversionStopsIt) {
  for (int run = 0; run < 4; ++run) {
    const bool batchMode = run & 1;
    const bool boardBlocks = run & 2;
    SCOPED_TRACE(std::string(batchMode ? "menu batch" : "interactive") + (boardBlocks ? ", board blocks" : ""));
    SFixture f;
    CScriptedShell& shell = f.shell;
    CSorvaleDoc& doc = f.doc;
    SRecordingSpec spec;
    spec.extraMarks = 80000;  // more text than one write buffer (1 MiB)
    spec.extraBoardBlocks = boardBlocks;
    ASSERT_TRUE(f.Open(spec));
    std::optional<SScopedBatchMode> batch;
    if (batchMode) {
      batch.emplace(doc);
      doc.Run().Target("/dev/full");
      doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenuBatch);
    } else {
      shell.QueueChoice(std::string("/dev/full"));
      doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
    }
    RunToIdle(doc);
    EXPECT_TRUE(doc.IsIdle());
    EXPECT_LT(doc.Run().Progress(), 100);
    if (batchMode) {
      EXPECT_TRUE(shell.prompts.empty());
      EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(/dev/full)Error in the output file (disk is full"});
      EXPECT_EQ(doc.GetLastBatchResult(), eBatchError);
      EXPECT_EQ(doc.GetBatchResultCount(), 1);
    } else {
      ASSERT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(shell.prompts[0].text, "Error in the output file (disk is full)");
      EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(/dev/full)Error in the output file (disk is full)"});
    }
  }
}

TEST_F(OutputFailure, OutputThatCannotBeCreated) {
  ASSERT_TRUE(Open({}));
  const std::string out = dir.File("missing/out.txt");
  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Can't create file");
  EXPECT_EQ(shell.prompts[0].text, out + "\nThe file could not be located.");
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + out + ")Can't create file: The file could not be located."});
  EXPECT_TRUE(doc.IsIdle());

  // In the menu batch the retried open gives up with one error result.
  SScopedBatchMode batch(doc);
  shell.reportLines.clear();
  doc.Run().Target(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenuBatch);
  const int steps = RunToIdle(doc);
  EXPECT_LT(steps, 1000);
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + out + ")Can't create file: The file could not be located."});
  EXPECT_EQ(doc.GetLastBatchResult(), eBatchError);
  EXPECT_EQ(doc.GetBatchResultCount(), 1);
}

// A text Save As onto a folder's name: the message and the report line say why.
TEST_F(OutputFailure, OutputOverAFolderNamesTheCause) {
  ASSERT_TRUE(Open({}));
  const std::string out = dir.File("folder.txt");
  std::filesystem::create_directory(out);
  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Can't create file");
  EXPECT_EQ(shell.prompts[0].text, out + "\nA folder of that name is in the way.");
  EXPECT_EQ(shell.reportLines,
            std::vector<std::string>{"(" + out + ")Can't create file: A folder of that name is in the way."});
  EXPECT_TRUE(std::filesystem::is_directory(out));
}

}  // namespace

namespace {

// A run with no user: questions go to standard error with their unattended
// answer, report lines to standard output, and nothing waits. Damage is read
// past, as every other reader reads past it: only the damaged record is lost.
TEST(CorruptedDataCases, HeadlessRunReadsPastTheDamageAndReportsTheSkippedRecords) {
  SShellFixture<CHeadlessShell> f;
  CSorvaleDoc& doc = f.doc;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.Open(WithInserted(DamagedTypeRecord())));
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eCommandLineBatch);
  RunToIdle(doc);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(doc.IsIdle());
  const std::string question = f.source + ": The input file is corrupted.\nDo you wish to continue?";
  EXPECT_EQ(Count(err, question), 1) << err;
  const std::string text = f.dir.File("rec.txt");
  EXPECT_EQ(out,
            "(" + text + ")Usual text - incomplete: the input file is corrupted, damaged records were skipped\n");
  EXPECT_EQ(Count(ReadFileText(text), "\nContin \t10001"), 3);
}

}  // namespace
