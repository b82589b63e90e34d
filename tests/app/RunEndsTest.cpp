// Every output family failing at each step of its start, driven through the
// fakes of a document: the run ends once, with the batch step's error where
// a batch waits for one, and the driver's next request starts (the
// converter's next format; the menu has none to start).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/OutputFormats.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionStart.h"
#include "app/outputs/RunSetup.h"
#include "platform/ShellServices.h"
#include "recording/Board.h"
#include "recording/SetBoards.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/OutputFakes.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// How the conversion is started.
enum class EWay { eConverter, eMenuBatch, eCommandLine, eCommand };

// What fails.
enum class EFault {
  eFolderMissing,   // the output folder (or the target's) does not exist
  eTargetIsFolder,  // a folder stands where the output is to be made
  eNoEndMark,       // the recording does not end in its end mark (the user answers No)
  eNoMemory,        // what the conversion is set up in cannot be allocated
  eNoBinary,        // the binary matrix to read does not exist
};

struct SRow {
  const char* name;
  EWay way;
  EOutputFormat format;  // of a start
  std::optional<EOutputCommand> command;
  EFault fault;
  // The output's name in the target folder (the one that is blocked).
  const char* file;
  // The batch step's result the run takes (0: none).
  int result;
  // A report line holds this.
  const char* line;
};

constexpr const char* kNotClosed = kInputNotClosed;

const SRow kRows[] = {
    {"text: target refused", EWay::eConverter, EOutputFormat::eText, {}, EFault::eTargetIsFolder, "rec.txt", 0,
     "Can't create file"},
    {"text: end mark", EWay::eConverter, EOutputFormat::eText, {}, EFault::eNoEndMark, "rec.txt", 0, kNotClosed},
    {"text step: end mark", EWay::eMenuBatch, EOutputFormat::eText, {}, EFault::eNoEndMark, "rec.txt", eBatchError,
     kNotClosed},
    {"text step: opening retried, then given up", EWay::eMenuBatch, EOutputFormat::eText, {}, EFault::eFolderMissing,
     "rec.txt", eBatchError, "Can't create file"},
    {"text item: target refused", EWay::eCommandLine, EOutputFormat::eText, {}, EFault::eTargetIsFolder, "rec.txt", 0,
     "Can't create file"},
    {"sound: target refused", EWay::eCommand, EOutputFormat::eText, EOutputCommand::eSaveAsSound,
     EFault::eFolderMissing, "A1.wav", 0, "Can't create file"},
    {"sound: end mark", EWay::eCommand, EOutputFormat::eText, EOutputCommand::eSaveAsSound, EFault::eNoEndMark,
     "A1.wav", 0, kNotClosed},
    {"binary matrix: create fails", EWay::eConverter, EOutputFormat::eBinMatrix, {}, EFault::eTargetIsFolder,
     "rec.mtc", 0, "Matrix file is not created"},
    {"binary matrix: end mark", EWay::eConverter, EOutputFormat::eBinMatrix, {}, EFault::eNoEndMark, "rec.mtc", 0,
     kNotClosed},
    {"binary matrix item: create fails", EWay::eCommandLine, EOutputFormat::eBinMatrix, {}, EFault::eTargetIsFolder,
     "rec.mtc", eBatchError, "Matrix file is not created"},
    {"text matrix step: end mark", EWay::eMenuBatch, EOutputFormat::eTxtMatrix, {}, EFault::eNoEndMark, "mec.txt",
     eBatchError, kNotClosed},
    {"text matrix item: its binary matrix cannot be made", EWay::eCommandLine, EOutputFormat::eTxtMatrix, {},
     EFault::eTargetIsFolder, "rec.mtc", eBatchError, "Matrix file is not created"},
    {"map to text matrix: end mark", EWay::eCommand, EOutputFormat::eTxtMatrix, EOutputCommand::eMapToTextMatrix,
     EFault::eNoEndMark, "rec.mtc", 0, kNotClosed},
    {"map to text matrix: create fails", EWay::eCommand, EOutputFormat::eTxtMatrix, EOutputCommand::eMapToTextMatrix,
     EFault::eFolderMissing, "rec.mtc", 0, "Matrix file is not created"},
    {"matrix to text: no binary matrix", EWay::eCommand, EOutputFormat::eTxtMatrix, EOutputCommand::eMatrixToText,
     EFault::eNoBinary, "rec.mtc", 0, "Text matrix is not created"},
    {"MATLAB: target refused", EWay::eConverter, EOutputFormat::eMatlab, {}, EFault::eTargetIsFolder, "rec.mat", 0,
     "Can't create file"},
    {"MATLAB: end mark", EWay::eConverter, EOutputFormat::eMatlab, {}, EFault::eNoEndMark, "rec.mat", 0, kNotClosed},
    {"MATLAB step: target refused", EWay::eMenuBatch, EOutputFormat::eMatlab, {}, EFault::eFolderMissing, "rec.mat",
     eBatchError, "Can't create file"},
    {"MATLAB step: end mark", EWay::eMenuBatch, EOutputFormat::eMatlab, {}, EFault::eNoEndMark, "rec.mat", eBatchError,
     kNotClosed},
    {"MATLAB item: target refused", EWay::eCommandLine, EOutputFormat::eMatlab, {}, EFault::eTargetIsFolder, "rec.mat",
     0, "Can't create file"},
    {"WAVE: no output folder", EWay::eConverter, EOutputFormat::eWave, {}, EFault::eFolderMissing, "recA1.wav", 0,
     "The output folder does not exist"},
    {"WAVE: its file refused", EWay::eConverter, EOutputFormat::eWave, {}, EFault::eTargetIsFolder, "recA1.wav", 0,
     "Can't create file"},
    {"WAVE: end mark", EWay::eConverter, EOutputFormat::eWave, {}, EFault::eNoEndMark, "recA1.wav", 0, kNotClosed},
    {"WAVE: no memory for the channels", EWay::eConverter, EOutputFormat::eWave, {}, EFault::eNoMemory, "recA1.wav",
     0, "Could not allocate memory"},
    {"Plexon: no output folder", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eFolderMissing, "rec.plx", 0,
     "The output folder does not exist"},
    {"Plexon: its file refused", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eTargetIsFolder, "rec.plx", 0,
     "Can't create file"},
    {"Plexon: end mark", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eNoEndMark, "rec.plx", 0, kNotClosed},
    {"Plexon: no memory for the engine", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eNoMemory, "rec.plx",
     0, "Could not allocate memory"},
    {"CED: not written", EWay::eConverter, EOutputFormat::eCED, {}, EFault::eTargetIsFolder, "rec.smr", 0,
     "CED output is not supported"},
    {"split: a piece refused", EWay::eCommand, EOutputFormat::ePlexon, EOutputCommand::eSplit, EFault::eTargetIsFolder,
     "rec0001.map", 0, "Can't create file"},
    {"split: end mark", EWay::eCommand, EOutputFormat::ePlexon, EOutputCommand::eSplit, EFault::eNoEndMark,
     "rec0001.map", 0, kNotClosed},
    {"split: no memory for the engine", EWay::eCommand, EOutputFormat::ePlexon, EOutputCommand::eSplit,
     EFault::eNoMemory, "rec0001.map", 0, "Could not allocate memory"},
    {"pipeline Plexon: end mark", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eNoEndMark, "recPost.plx", 0,
     kNotClosed},
    {"pipeline Plexon: no output folder", EWay::eConverter, EOutputFormat::ePlexon, {}, EFault::eFolderMissing,
     "recPost.plx", 0, "The output folder does not exist"},
};

const SOutputFamily& FamilyOf(const SRow& row, const std::string& path) {
  if (row.command)
    for (const SOutputCommand& command : OutputCommands())
      if (command.id == *row.command) return *command.family;
  return OutputFormat(row.format).FamilyFor(path);
}

bool HoldsLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(RunEnds, EveryOutputThatFailsAtItsStartEndsTheRunOnce) {
  for (const SRow& row : kRows) {
    SCOPED_TRACE(row.name);
    CTempDir dir;
    CScriptedShell shell;
    CScopedShell scope{shell};
    const bool pipeline = std::string(row.file).find("Post") != std::string::npos;
    SFakeRecordingSpec spec;
    spec.endMark = row.fault != EFault::eNoEndMark;
    if (pipeline) spec.itemLength = 300;
    SFakeDocument doc(dir.File("rec.map"), row.way == EWay::eMenuBatch, spec);
    CFakeServices& services = doc.services;

    const std::string folder = dir.File(row.fault == EFault::eFolderMissing ? "missing" : "out");
    if (row.fault != EFault::eFolderMissing) fs::create_directories(folder);
    const std::string target = folder + "/" + row.file;
    if (row.fault == EFault::eTargetIsFolder) fs::create_directories(target);
    switch (row.way) {
      case EWay::eConverter:
        services.request = {row.format, EOutputStart::eConverter, folder, {}};
        break;
      case EWay::eMenuBatch:
        services.request.start = EOutputStart::eMenuBatch;
        doc.run.Target(target);  // the batch names it
        break;
      case EWay::eCommandLine:
        services.request = {row.format, EOutputStart::eCommandLineBatch, folder, {}};
        break;
      case EWay::eCommand:
        services.request.start = EOutputStart::eMenu;
        break;
    }
    // What the commands' dialogs and choosers answer.
    services.FakeHost().soundTarget = target;
    services.FakeHost().splitter = CDlgSplitterData{};
    shell.QueueChoice(folder);
    if (row.command == EOutputCommand::eMatrixToText) services.choices = {target, folder + "/mec.txt"};
    if (row.command == EOutputCommand::eMapToTextMatrix) services.choices = {target, folder + "/mec.txt"};

    IDocumentOutput& output = services.OutputOf(FamilyOf(row, dir.File("rec.map")));
    SRunOutcome outcome;
    {
      std::optional<CFailingAllocations> failing;
      if (row.fault == EFault::eNoMemory) failing.emplace();
      outcome = row.command ? output.RunCommand(*row.command) : output.Start(row.format, services.request.start);
    }
    doc.run.Settle(outcome);
    // A retry of the opening takes steps of its own.
    for (int steps = 0; output.TakesOwnSteps() && steps < 1000; ++steps) TakeOwnStep(doc.run, output);

    EXPECT_EQ(doc.nextRequests, 1);
    EXPECT_EQ(doc.results, row.result ? std::vector<int>{row.result} : std::vector<int>{});
    EXPECT_TRUE(HoldsLine(services.lines, row.line)) << ::testing::PrintToString(services.lines);
    EXPECT_FALSE(doc.run.IsConverting());
    EXPECT_FALSE(doc.run.IsBatchBusy());
    EXPECT_FALSE(doc.run.RecordsFlow());
    EXPECT_FALSE(doc.run.IsSound());
    for (const EOutputFamily family : {EOutputFamily::eText, EOutputFamily::eMatrix, EOutputFamily::eMatlab,
                                       EOutputFamily::eEngine, EOutputFamily::ePipeline, EOutputFamily::eWave})
      if (const IDocumentOutput* made = services.FindOutputOf(family)) {
        EXPECT_FALSE(made->IsActive());
      }
  }
}

// The recording an output sees hands out no way to change it: its board
// set, boards, channels and ports, and its file, are const all the way down.
TEST(RunEnds, TheRecordingIsReadOnlyToTheOutputs) {
  using View = const IRecordingView&;
  static_assert(std::is_same_v<decltype(std::declval<View>().Boards()), const CSetBoards*>);
  static_assert(std::is_same_v<decltype(std::declval<View>().RecordFile()), const CRecordFile*>);
  using Boards = const CSetBoards&;
  static_assert(std::is_same_v<decltype(std::declval<Boards>().GetBoard(0)), const CBoard*>);
  static_assert(std::is_same_v<decltype(std::declval<Boards>().FindChannel(0)), const AChannel*>);
  static_assert(std::is_same_v<decltype(std::declval<Boards>().FindPort(0)), const CPort*>);
  static_assert(std::is_same_v<decltype(std::declval<Boards>().GetGroup(0)), const CGroupChannel*>);
  using Board = const CBoard&;
  static_assert(std::is_same_v<decltype(std::declval<Board>().GetChannel(0)), const AChannel*>);
  static_assert(std::is_same_v<decltype(std::declval<Board>().FindChannel(0)), const AChannel*>);
  static_assert(std::is_same_v<decltype(std::declval<Board>().GetPort(0)), const CPort*>);
  static_assert(std::is_same_v<decltype(std::declval<Board>().FindPort(0)), const CPort*>);
  static_assert(std::is_same_v<decltype(std::declval<Board>().GetTrigger(0)), const CTrigger*>);
  static_assert(std::is_same_v<decltype(std::declval<const IOutputRun&>().SequentialChannel()), const AChannel*>);
  SUCCEED();
}

// The run's set-up steps, one by one.
template <class Run>
concept Begins = requires(Run& run) { run.Begin(EOutputStart::eMenu); };
template <class Run>
concept NamesItsTarget = requires(Run& run, const std::string& path) { run.Target(path); };
template <class Run>
concept NamesItsFolder = requires(Run& run, const std::string& path) { run.TargetFolder(path); };
template <class Run>
concept DecidesTheEndMark = requires(Run& run) { run.AcceptMissingEndMark(); };
template <class Run>
concept AsksTheEndMark = requires(Run& run) { run.IsEndMarkAccepted(); };
template <class Run>
concept RewindsToTheData = requires(Run& run) { run.ToDataStart(int64_t{0}); };
template <class Run>
concept BeginsThePass = requires(Run& run) { run.BeginPass(int64_t{0}, true); };
template <class Run>
concept ReadsThePosition = requires(Run& run) { run.Position(); };
template <class Run>
concept ChoosesTheChannel = requires(Run& run) { run.PassOverChannel(int32_t{-1}, nullptr); };

template <class Run>
concept TakesEverySetUpStep = Begins<Run> && NamesItsTarget<Run> && NamesItsFolder<Run> && DecidesTheEndMark<Run> &&
                              AsksTheEndMark<Run> && RewindsToTheData<Run> && BeginsThePass<Run> &&
                              ReadsThePosition<Run> && ChoosesTheChannel<Run>;
template <class Run>
concept TakesAnySetUpStep = Begins<Run> || NamesItsTarget<Run> || NamesItsFolder<Run> || DecidesTheEndMark<Run> ||
                            AsksTheEndMark<Run> || RewindsToTheData<Run> || BeginsThePass<Run> ||
                            ReadsThePosition<Run> || ChoosesTheChannel<Run>;

// An output sees its run as a writer: the set-up steps are the prologue's
// (CConversionStart, over IRunSetup), and the run it writes to takes none.
TEST(RunEnds, AnOutputsRunTakesNoSetUpStep) {
  static_assert(TakesEverySetUpStep<IRunSetup>);
  static_assert(TakesEverySetUpStep<CConversionRun>);
  static_assert(!TakesAnySetUpStep<IOutputRun>);
  SUCCEED();
}

// What changes the recording or the document, one operation at a time.
template <class T>
concept RewindsTheRecording = requires(T& t) {
  t.RewindRecording();
};
template <class T>
concept ClearsTheMarks = requires(T& t) {
  t.ClearChannelMarks();
};
template <class T>
concept SetsTheSoundMode = requires(T& t) {
  t.SetSoundMode(true);
};
template <class T>
concept ExportsTheChannels = requires(T& t, MATFile* file) {
  t.BeginChannelExport(nullptr);
  t.KeepChannelMark(int16_t{0}, uint32_t{0});
  t.WriteChannelExport(file, nullptr);
};
template <class T>
concept MarksTheDocument = requires(T& t) {
  t.MarkModified(true);
};
template <class T>
concept TellsTheMainFrame = requires(T& t) {
  t.FileFinished();
}
|| requires(T& t) { t.PostToMainFrame(0u); };
template <class T>
concept ReachesTheHost = requires(T& t) {
  t.Host();
};
template <class T>
concept ChangesTheRecording = RewindsTheRecording<T> || ClearsTheMarks<T> || SetsTheSoundMode<T> ||
    ExportsTheChannels<T> || MarksTheDocument<T> || TellsTheMainFrame<T>;
template <class T>
concept ChangesWhatAPassChanges = RewindsTheRecording<T> && ClearsTheMarks<T> && SetsTheSoundMode<T> &&
    ExportsTheChannels<T> && MarksTheDocument<T> && TellsTheMainFrame<T>;

// What asks the user, one question at a time.
template <class T>
concept Prompts = requires(T& t) {
  t.Prompt("", "", EPromptKind::eInfo, 0);
};
template <class T>
concept ChoosesAFile = requires(T& t) {
  t.ChooseFile("", "", true, "");
};
template <class T>
concept ChoosesAFolder = requires(T& t) {
  t.ChooseFolder("", "");
};
template <class T>
concept RunsTheSoundDialog = requires(T& t) {
  t.RunSoundDialog();
};
template <class T>
concept RunsTheSplitterDialog = requires(T& t, CDlgSplitterData& data) {
  t.RunSplitterDialog(data);
};
template <class T>
concept AsksTheUser =
    Prompts<T> || ChoosesAFile<T> || ChoosesAFolder<T> || RunsTheSoundDialog<T> || RunsTheSplitterDialog<T>;
template <class T>
concept AsksEveryQuestion = Prompts<T> && ChoosesAFile<T> && ChoosesAFolder<T> && RunsTheSoundDialog<T> &&
    RunsTheSplitterDialog<T> && requires(const T& t) {
  t.Unattended();
};

// One interface an output holds: it asks the user only when it is the ask
// service, changes the recording or the document only when it is the
// recording pass, and reaches the main frame's host never.
template <class Held, bool isAsk, bool isPass>
constexpr bool HoldsOnlyItsOwnPart() {
  using T = std::remove_cvref_t<Held>;
  static_assert(AsksTheUser<T> == isAsk);
  static_assert(isAsk ? AsksEveryQuestion<T> : true);
  static_assert(ChangesTheRecording<T> == isPass);
  static_assert(isPass ? ChangesWhatAPassChanges<T> : true);
  static_assert(!ReachesTheHost<T>);
  return true;
}

// Every interface of what an output is made with (the binding names each
// member: a new one fails to compile here until it is checked), and the
// run's prologue it keeps: only the ask service asks, only the recording
// pass changes the recording or the document, none reaches the host.
TEST(RunEnds, AnOutputAsksOnlyThroughTheAskServiceAndChangesOnlyThroughThePass) {
  const auto eachMember = [](const SOutputContext& context) {
    const auto& [recording, run, setup, services, ask, pass] = context;
    static_assert(HoldsOnlyItsOwnPart<decltype(recording), false, false>());
    static_assert(HoldsOnlyItsOwnPart<decltype(run), false, false>());
    static_assert(HoldsOnlyItsOwnPart<decltype(setup), false, false>());
    static_assert(HoldsOnlyItsOwnPart<decltype(services), false, false>());
    static_assert(HoldsOnlyItsOwnPart<decltype(ask), true, false>());
    static_assert(HoldsOnlyItsOwnPart<decltype(pass), false, true>());
  };
  static_cast<void>(eachMember);
  static_assert(!ChangesTheRecording<CConversionStart> && !ReachesTheHost<CConversionStart>);
  SUCCEED();
}
