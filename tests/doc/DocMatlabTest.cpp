// MATLAB export of built recordings through the document, read back with scipy.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/SorvaleMessages.h"
#include "app/outputs/MatlabOutput.h"
#include "recording/ExportOptions.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/Files.h"
#include "tests/support/MatPython.h"

namespace {

// Python run on the loaded .mat contents; it expects np and the variables in m to be in scope.
// Keys are sorted so the printed order is fixed, and keys starting with "__" are skipped. show
// renders a struct array as {(field=...) ...}, one group per element in column-major order, a char
// array as its joined text, and anything else as its shape followed by its elements in
// column-major order.
constexpr const char* kDescribe = R"(
def show(v):
    a = np.asarray(v)
    if a.dtype.names:
        return '{' + ' '.join('(' + ','.join(n + '=' + show(e[n]) for n in a.dtype.names) + ')' for e in a.flatten(order='F')) + '}'
    if a.dtype.kind == 'U':
        return ''.join(a.flatten().tolist())
    return str(a.shape) + str(a.flatten(order='F').tolist())
for k in sorted(m):
    if not k.startswith('__'):
        print(k, show(m[k]))
)";

// name -> description of every variable of a .mat file.
std::vector<std::string> Describe(const std::string& path) {
  // One entry per line the script prints, each as "name description".
  std::vector<std::string> lines;
  std::string out = RunOnMat(path, kDescribe);
  size_t start = 0;
  // Only text ended by '\n' becomes a line, so a last fragment without a newline is dropped and
  // empty output gives an empty vector.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

// Returns the description of the first line for that variable, or "<missing>", which tests compare
// against to prove a variable is absent.
std::string Find(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    // The name must be followed by a space, so looking up "SF_DRIVE_SET_SPEED" does not match the
    // line "SF_DRIVE_SET_SPEED_KHz ...".
    if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
  }
  return "<missing>";
}


// What the builder put in: samples, names, digital times, stream fields.
const std::vector<std::string> kChannelVariables = {
    "CA1 (1, 6)[1, 2, 3, 4, 5, 6]",
    "CA1_BitResolution (1, 1)[152.587890625]",
    "CA1_KHz (1, 1)[1.0]",
    "CA1_KHz_Orig (1, 1)[1.0]",
    "CA1_TimeBegin (1, 1)[0.0]",
    "CA1_TimeEnd (1, 1)[0.005]",
    "CD1_Down (1, 0)[]",
    "CD1_KHz (1, 1)[1.0]",
    "CD1_KHz_Orig (1, 1)[1.0]",
    "CD1_PrevStatus (1, 1)[0.0]",
    "CD1_TimeBegin (1, 1)[0.004]",
    "CD1_TimeEnd (1, 1)[0.004]",
    "CD1_Up (1, 1)[0.0]",
    "Ca_b (1, 6)[-7, 8, 9, 10, 11, 12]",
    "Ca_b_BitResolution (1, 1)[152.587890625]",
    "Ca_b_KHz (1, 1)[1.0]",
    "Ca_b_KHz_Orig (1, 1)[1.0]",
    "Ca_b_TimeBegin (1, 1)[0.0]",
    "Ca_b_TimeEnd (1, 1)[0.005]",
    "Channel_ID_Name_Map {(ID=(1, 1)[10001.0],Name=CA1) (ID=(1, 1)[10002.0],Name=Ca_b) "
    "(ID=(1, 1)[11001.0],Name=CD1)}",
    "Ports_ID_Name_Map {(ID=(1, 1)[12000.0],Name=C1_Port_0)}",
};

// The appended lines must follow the script's sorted key order, because tests compare whole
// vectors: "Ports..." < "SF_DRIVE_SET_SPEED" < "SF_DRIVE_SET_SPEED_KHz" < "SF_KHz".
std::vector<std::string> WithStreamVariables(std::vector<std::string> lines) {
  // Columns: time stamp, motor, speed, source id of each command.
  lines.push_back("SF_DRIVE_SET_SPEED (4, 2)[2.0, 2.0, -150.0, 3.0, 5.0, 5.0, 70000.0, 4.0]");
  // The 4x2 matrix is read column-major: column one is stamp 2, motor 2, speed -150, source 3;
  // column two is 5, 5, 70000, 4.
  lines.push_back("SF_DRIVE_SET_SPEED_KHz (1, 1)[1.0]");
  lines.push_back("SF_KHz (1, 1)[1.0]");
  return lines;
}

TEST(DocMatlab, CommandLineJobWritesChannelsNamesAndStreamMessages) {
  SDocRun run(BuildDocRecording(true));
  // The command-line batch names its outputs after the source, giving rec.mat and recStream.txt
  // beside rec.map, and reports each file.
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string mat = run.dir.File("rec.mat");
  EXPECT_EQ(Describe(mat), WithStreamVariables(kChannelVariables));
  EXPECT_EQ(run.shell.reportLines, (std::vector<std::string>{"(" + mat + ")MatLab file ",
                                                             "(" + run.dir.File("recStream.txt") + ")Stream file "}));
  EXPECT_EQ(ReadFileText(run.dir.File("recStream.txt")).empty(), false);
  // After the run the MATLAB output is back in eNone with no file held open.
  EXPECT_EQ(OutputAs<CMatlabOutput>(run.doc).State(), CMatlabOutput::EState::eNone);
  EXPECT_FALSE(OutputAs<CMatlabOutput>(run.doc).IsFileOpen());
}

// Without stream events, neither the SF_ variables nor a stream report appear.
TEST(DocMatlab, WithoutStreamMessagesNoStreamVariables) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(Describe(run.dir.File("rec.mat")), kChannelVariables);
  EXPECT_EQ(run.shell.reportLines, (std::vector<std::string>{"(" + run.dir.File("rec.mat") + ")MatLab file "}));
}

TEST(DocMatlab, StructOptionWritesOneElementPerMessage) {
  SDocRun run(BuildDocRecording(true));
  ASSERT_TRUE(run.opened);
  // With variablesInStruct set, each message becomes one struct element and the per-message _KHz
  // variable is dropped, while SF_KHz remains.
  run.host.options.exports.variablesInStruct = 1;
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::vector<std::string> lines = Describe(run.dir.File("rec.mat"));
  EXPECT_EQ(Find(lines, "SF_DRIVE_SET_SPEED"),
            "{(TimeStamp=(1, 1)[2.0],Motor=(1, 1)[2.0],Speed=(1, 1)[-150.0],SourceID=(1, 1)[3.0]) "
            "(TimeStamp=(1, 1)[5.0],Motor=(1, 1)[5.0],Speed=(1, 1)[70000.0],SourceID=(1, 1)[4.0])}");
  EXPECT_EQ(Find(lines, "SF_DRIVE_SET_SPEED_KHz"), "<missing>");
  EXPECT_EQ(Find(lines, "SF_KHz"), "(1, 1)[1.0]");
}

TEST(DocMatlab, SequentialPassesFillOneFile) {
  // One pass per channel met in the data, into the one file: the channel
  // variables of a single pass (ports are written only by an all-channel
  // pass), each once, and one report.
  SDocRun run(BuildDocRecording(true));
  ASSERT_TRUE(run.opened);
  // Clearing m_bSecondOption selects the sequential mode this test is about. SequentialIndex is 0
  // right after the start and -1 once the passes are done.
  run.doc.Boards()->m_bSecondOption = 0;
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  EXPECT_EQ(run.doc.Run().SequentialIndex(), 0);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.doc.Run().SequentialIndex(), -1);
  std::vector<std::string> expected = WithStreamVariables(kChannelVariables);
  std::erase_if(expected, [](const std::string& line) { return line.rfind("Ports_ID_Name_Map", 0) == 0; });
  EXPECT_EQ(Describe(run.dir.File("rec.mat")), expected);
  // Two report lines: the .mat file and the stream file.
  EXPECT_EQ(run.shell.reportLines.size(), 2u);
}

TEST(DocMatlab, SequentialWithNoChannelInTheDataIsOnePass) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  run.doc.Boards()->m_bSecondOption = 0;
  // A firstTimeStamp of -1 on every entry leaves no channel met in the data. No sequential pass
  // starts (the index is already -1), and one pass writes every variable, including
  // Ports_ID_Name_Map.
  for (SChannelTableEntry& entry : run.doc.ChannelTable()) entry.firstTimeStamp = -1;
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  EXPECT_EQ(run.doc.Run().SequentialIndex(), -1);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(Describe(run.dir.File("rec.mat")), kChannelVariables);
}

TEST(DocMatlab, MenuBatchSequentialGivesOneResult) {
  SDocRun run(BuildDocRecording(true));
  ASSERT_TRUE(run.opened);
  // With the host in menu batch, Target sets the output path, and the result counter must rise by
  // exactly one even though several passes run.
  run.host.menuBatch = 1;
  run.doc.Boards()->m_bSecondOption = 0;
  run.doc.Run().Target(run.dir.File("batch.mat"));
  const int before = run.doc.GetBatchResultCount();
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenuBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.doc.GetBatchResultCount(), before + 1);
  EXPECT_EQ(run.doc.GetLastBatchResult(), eBatchMatlabDone);
  EXPECT_EQ(Describe(run.dir.File("batch.mat")), WithStreamVariables(kChannelVariables));
}

TEST(DocMatlab, OutputThatCannotBeCreatedIsReported) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  // The target is a folder that does not exist, so the output path becomes missing/rec.mat.
  // Creating it fails once, which gives one report line and one prompt.
  run.doc.Convert({EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch, run.dir.File("missing"), {}});
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string mat = run.dir.File("missing/rec.mat");
  EXPECT_EQ(run.shell.reportLines,
            (std::vector<std::string>{"(" + mat + ")Can't create file: The file could not be located."}));
  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Can't create file");
  EXPECT_EQ(OutputAs<CMatlabOutput>(run.doc).State(), CMatlabOutput::EState::eNone);
}

TEST(DocMatlab, MatFileThatCannotBeOpenedAtTheEndIsNotCreated) {
  // The path was creatable when the command started; by the end of the data
  // something else stands there.
  for (int batch : {0, 1}) {
    SDocRun run(BuildDocRecording(true));
    ASSERT_TRUE(run.opened);
    run.host.menuBatch = batch;
    const std::string mat = run.dir.File("late.mat");
    run.doc.Run().Target(mat);
    const int before = run.doc.GetBatchResultCount();
    run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenuBatch);
    // eCollecting shows that the data is gathered first and the .mat file is only opened after the
    // last record.
    ASSERT_EQ(OutputAs<CMatlabOutput>(run.doc).State(), CMatlabOutput::EState::eCollecting);
    // The file is removed first because create_directory would fail if a file stood at that path;
    // remove is harmless when nothing is there.
    std::filesystem::remove(mat);
    std::filesystem::create_directory(mat);
    ASSERT_TRUE(run.StepUntilIdle());
    EXPECT_EQ(OutputAs<CMatlabOutput>(run.doc).State(), CMatlabOutput::EState::eNone);
    EXPECT_TRUE(std::filesystem::is_directory(mat));
    // One line names the file and the cause; the stream file is reported on its own.
    const std::vector<std::string>& lines = run.shell.reportLines;
    // For batch == 1: the "not created" line, the batch's failed-opening line, and the stream
    // line. Otherwise the first of these is absent.
    ASSERT_EQ(lines.size(), batch ? 3u : 2u);  // the menu batch also reports the failed opening
    EXPECT_EQ(lines[lines.size() - 2].rfind("(" + mat + ")MatLab file is not created: ", 0), 0u)
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "(" + run.dir.File("lateStream.txt") + ")Stream file ");
    if (batch) {
      EXPECT_EQ(run.doc.GetBatchResultCount(), before + 1);
      EXPECT_EQ(run.doc.GetLastBatchResult(), eBatchError);
    } else {
      // Outside the menu batch the failure is shown as a prompt captioned with the file's path
      // rather than counted as a batch result.
      ASSERT_EQ(run.shell.prompts.size(), 1u);
      EXPECT_EQ(run.shell.prompts[0].caption, mat);
      EXPECT_EQ(run.shell.prompts[0].text, "Could not create the output file");
    }
  }
}

TEST(DocMatlab, DirectWriteNeedsNoCollectingPass) {
  SDocRun run(BuildDocRecording(true));
  ASSERT_TRUE(run.opened);
  const std::string mat = run.dir.File("direct.mat");
  run.doc.Run().Target(mat);
  // The flag is set only for the StartOutput call and cleared right after. The expectations then
  // show that the whole direct write ended inside that call: state eNone and the document idle,
  // with no stepping.
  run.host.options.exports.matlabDirectWrite = 1;
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenuBatch);
  run.host.options.exports.matlabDirectWrite = 0;
  EXPECT_EQ(OutputAs<CMatlabOutput>(run.doc).State(), CMatlabOutput::EState::eNone);
  EXPECT_TRUE(run.doc.IsIdle());
  const std::vector<std::string> lines = Describe(mat);
  // The channels' reduced direct-write variables (their rate under the pin name).
  EXPECT_EQ(Find(lines, "CA1_Pin0"), "(1, 1)[1.0]");
  EXPECT_EQ(Find(lines, "Channel_ID_Name_Map"),
            "{(ID=(1, 1)[10001.0],Name=CA1) (ID=(1, 1)[10002.0],Name=Ca_b) (ID=(1, 1)[11001.0],Name=CD1)}");
  // Direct write produces no SF_ stream variables.
  EXPECT_EQ(Find(lines, "SF_KHz"), "<missing>");
  EXPECT_EQ(run.shell.reportLines, (std::vector<std::string>{"(" + mat + ")MatLab file "}));
}

}  // namespace

// A channel whose samples over the export span could not be held in memory:
// the document tells the user as the series is refused, once per channel.
TEST(DocMatlab, ASeriesTooLongToHoldShowsTheMemoryError) {
  // Nine blocks with stamps 0, 250e6, ... 2e9, three samples each. The next stamp, 2.25e9, is
  // still below 2^32, so the loop condition ends the loop without wrapping.
  mapbuild::CMapFileBuilder b = BuildOneChannelDefinitions();
  // 2e9 samples apart at 1 kHz: more than one series may hold.
  for (uint32_t stamp = 0; stamp <= 2000000000u; stamp += 250000000u)
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, stamp));
  b.EndMark();
  SDocRun run(b);
  ASSERT_TRUE(run.opened);
  // Prompts from opening are dropped so the count below covers the export only.
  run.shell.prompts.clear();
  run.doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Error!");
  EXPECT_EQ(run.shell.prompts[0].text, "Memory allocation error!");
  EXPECT_EQ(run.shell.prompts[0].kind, EPromptKind::eInfo);
  // The channel's variable is missing: the file is no output.
  const std::string mat = run.dir.File("rec.mat");
  // A single report, saying the file was not created, because a channel's variable could not be
  // made.
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  EXPECT_EQ(run.shell.reportLines[0].rfind("(" + mat + ")MatLab file is not created", 0), 0u)
      << run.shell.reportLines[0];
}
