// One output driven without a document: a small fake of what it sees (the
// recording, the run's services) and the run it moves.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionRun.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "app/outputs/TextOutput.h"
#include "dialogs/CreateOptions.h"
#include "platform/ShellServices.h"
#include "recording/RecordFile.h"
#include "recording/TimeRange.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// A closed recording of one board block, read through the real record file.
class CFakeRecording : public IRecordingView {
 public:
  explicit CFakeRecording(const std::string& path) : m_path(path), m_file(path, 100, 0, 32000) {
    mapbuild::CMapFileBuilder b;
    b.Header({});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1});
    b.Channel(mapbuild::Continuous(10001, "A1", 5));
    m_dataStart = b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, 100));
    b.EndMark();
    b.Save(path);
    m_file.OpenForRead();
  }
  const std::string& SourcePath() const override { return m_path; }
  CRecordFile* RecordFile() const override { return &m_file; }
  const SRecordingHeader& Header() const override { return m_header; }
  CSetBoards* Boards() const override { return nullptr; }
  const CScanTable& ChannelTable() const override { return m_table; }
  float MaxRateKHz() const override { return 40.0f; }
  int64_t DataStart() const override { return m_dataStart; }

 private:
  std::string m_path;
  mutable CRecordFile m_file;
  SRecordingHeader m_header;
  CScanTable m_table;
  int64_t m_dataStart = 0;
};

// The services of a run started by the menu batch (or not), recording what
// the output asks of them.
class CFakeServices : public IRunServices {
 public:
  explicit CFakeServices(bool menuBatch) : m_menuBatch(menuBatch) { m_request.start = EOutputStart::eMenuBatch; }
  const SConversionRequest& Request() const override { return m_request; }
  const SProgramSettings& Settings() const override { return m_settings; }
  bool InBatchMode() const override { return m_menuBatch; }
  void Log(const std::string& message, const std::string& name) override {
    lines.push_back("(" + name + ")" + message);
  }
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override {
    return GetShell().Prompt(caption, text, kind, unattended);
  }
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool, const std::string&) override {
    return std::nullopt;
  }
  void PumpOnce() override {}
  std::string DataLossNote() const override { return {}; }
  void ShowProgress(int) override {}
  void MarkModified(bool modified) override { this->modified = modified; }
  void RewindRecording() override {}
  CTimeRange& TimeRange() override { return m_range; }
  void StartNextRequest() override { ++nextRequests; }
  void PostToMainFrame(uint32_t) override {}
  ISorvaleDocHost* Host() const override { return nullptr; }
  CStreamFile& StreamFile() override { return m_stream; }
  IDocumentOutput& OutputOf(const SOutputFamily&) override { throw std::logic_error("no other output"); }
  IDocumentOutput* FindOutputOf(EOutputFamily) const override { return nullptr; }
  void CloseUnreported() override {}

  std::vector<std::string> lines;
  bool modified = false;
  int nextRequests = 0;

 private:
  bool m_menuBatch;
  SConversionRequest m_request;
  SProgramSettings m_settings;
  CTimeRange m_range;
  CStreamFile m_stream;
};

}  // namespace

// A text file that cannot be made: the output retries on steps of its own,
// 99 more times, then gives up; in the menu batch with one report line and
// one error ending the batch step, otherwise with the question and the line;
// both name the cause (the folder is missing).
TEST(OutputThroughAFake, TextFileThatCannotBeMadeIsRetriedThenGivenUp) {
  for (const bool menuBatch : {true, false}) {
    SCOPED_TRACE(menuBatch);
    CTempDir dir;
    CScriptedShell shell;
    CScopedShell useShell(shell);
    CFakeRecording recording(dir.File("rec.map"));
    CFakeServices services(menuBatch);
    CConversionRun run;
    std::vector<int> results;
    run.SetResultSink([&](int result) { results.push_back(result); });
    CTextOutput text({recording, run, services});
    const std::string target = dir.File("missing/rec.txt");
    run.TargetFile(target);

    text.Start(EOutputFormat::eText, EOutputStart::eMenuBatch);
    int steps = 0;
    while (text.TakesOwnSteps() && steps < 1000) {
      ASSERT_TRUE(run.EnterStep());
      ASSERT_TRUE(text.TakeStep());
      EXPECT_FALSE(run.IsStepping());  // the output ended its step
      ++steps;
    }
    EXPECT_EQ(steps, 99);
    EXPECT_FALSE(text.IsActive());
    EXPECT_FALSE(run.IsConverting());
    EXPECT_FALSE(run.IsBatchBusy());
    EXPECT_FALSE(services.modified);
    const std::string cause = std::strerror(ENOENT);
    EXPECT_EQ(services.lines, std::vector<std::string>{"(" + target + ")Can't create file: " + cause});
    if (menuBatch) {
      EXPECT_TRUE(shell.prompts.empty());
      EXPECT_EQ(results, std::vector<int>{eBatchError});
    } else {
      ASSERT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(shell.prompts[0].caption, "Can't create file");
      EXPECT_EQ(shell.prompts[0].text, target + "\n" + cause);
      EXPECT_TRUE(results.empty());
    }
  }
}
