// A conversion started from the windows never writes over a recording open
// in another window: each menu conversion of a.map, the converter and the
// main frame's map to Plexon, given b.map (open beside it) as its output or
// a link to it where the output takes its name, is refused before anything
// is written, with a line naming both, and b.map stays byte for byte. (The
// menu batch closes every window before it starts.)

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainMenus.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/DlgBatchMode.h"
#include "dialogs/DlgSound.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessProgram.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

// The program with a.map and b.map open, their scans done, and a folder for outputs.
struct SOpenPair {
  SOpenPair() {
    BuildRecording({}).Save(a);
    BuildRecording({}).Save(b);
    std::filesystem::create_directory(out);
    bBytes = ReadFileText(b);
    doc = dynamic_cast<CSorvaleDoc*>(program.app.Documents().OpenDocumentFile(a));
    program.app.Documents().OpenDocumentFile(b);
    Run();
  }
  // Work started outside the loop (as a window's command does) wakes its idle stepping.
  void Run() {
    program.loop.PostCall([] {});
    program.loop.RunFor(20000);
  }
  // A link named as the output, to b.map.
  std::string LinkToB(const std::string& name) const {
    const std::string link = out + "/" + name;
    std::filesystem::create_symlink(b, link);
    return link;
  }

  CScopedProgramHome home;
  CTempDir dir;
  std::string a = dir.File("a.map"), b = dir.File("b.map"), out = dir.File("out");
  std::string bBytes;
  SHeadlessProgram program;
  CSorvaleDoc* doc = nullptr;
};

// The dialog class's runner for the lifetime of the object.
class CScopedRunner {
 public:
  CScopedRunner(std::type_index dialog, DialogRunner runner) : m_dialog(dialog) {
    RegisterDialogRunner(dialog, std::move(runner));
  }
  ~CScopedRunner() { UnregisterDialogRunner(m_dialog); }
  CScopedRunner(const CScopedRunner&) = delete;
  CScopedRunner& operator=(const CScopedRunner&) = delete;

 private:
  std::type_index m_dialog;
};

struct SCase {
  const char* what;
  // Arranges the output and starts the conversion; returns the output that would replace b.map.
  std::function<std::string(SOpenPair&)> start;
};

std::string Command(SOpenPair& p, uint32_t id) {
  p.doc->OnCommand(id);
  return {};
}

const SCase kCases[] = {
    {"text, Save As",
     [](SOpenPair& p) {
       p.program.shell.QueueChoice(p.b);
       Command(p, ID_CONVERT_TO_TEXT);
       return p.b;
     }},
    {"binary matrix",
     [](SOpenPair& p) {
       p.program.shell.QueueChoice(p.b);
       Command(p, ID_SAVE_BINARY_MATRIX);
       return p.b;
     }},
    {"map to text matrix",
     [](SOpenPair& p) {
       p.program.shell.QueueChoice(p.out + "/a.mtc");
       p.program.shell.QueueChoice(p.b);
       Command(p, ID_MAP_TO_TEXT_MATRIX);
       return p.b;
     }},
    {"matrix to text",
     [](SOpenPair& p) {
       WriteFileText(p.out + "/a.mtc", "");
       p.program.shell.QueueChoice(p.out + "/a.mtc");
       p.program.shell.QueueChoice(p.b);
       Command(p, ID_MATRIX_TO_TEXT);
       return p.b;
     }},
    {"MATLAB",
     [](SOpenPair& p) {
       p.program.shell.QueueChoice(p.b);
       Command(p, ID_CONVERT_TO_MATLAB);
       return p.b;
     }},
    {"Plexon",
     [](SOpenPair& p) {
       const std::string link = p.LinkToB("a.plx");
       p.program.shell.QueueChoice(p.out);
       Command(p, ID_CONVERT_TO_PLEXON);
       return link;
     }},
    {"split",
     [](SOpenPair& p) {
       const std::string link = p.LinkToB("a0001.map");
       p.program.shell.QueueChoice(p.out);
       p.program.shell.QueueAnswer(eAnswerYes);  // the link is taken for an earlier split's piece
       Command(p, ID_SPLIT_CONVERT);
       return link;
     }},
    {"WAVE",
     [](SOpenPair& p) {
       const std::string link = p.LinkToB("aA1.wav");
       p.program.shell.QueueChoice(p.out);
       Command(p, ID_CONVERT_TO_WAVE);
       return link;
     }},
    {"sound",
     [](SOpenPair& p) {
       CScopedRunner runner(typeid(CDlgSound), [&](CDialog& dialog) {
         p.program.shell.QueueChoice(p.b);
         dialog.ExecuteCommand(CDlgSound::IDC_CHANGE);
         dialog.ExecuteCommand(IDOK);
       });
       Command(p, ID_SAVE_AS_SOUND);
       return p.b;
     }},
    {"converter",
     [](SOpenPair& p) {
       const std::string link = p.LinkToB("a.txt");
       CScopedRunner runner(typeid(CDlgBatchMode), [&](CDialog& dialog) {
         auto& converter = static_cast<CDlgBatchMode&>(dialog);
         converter.AddConverterSource(p.a);
         converter.SetChannelChecked(0, true);
         converter.ExecuteCommand(CDlgBatchMode::IDC_TEXT);
         converter.m_sOutputFolder = p.out;
         converter.ExecuteCommand(CDlgBatchMode::IDC_START);
       });
       p.program.app.MainFrame().ExecuteCommand(ID_SHOW_MULTI_CONVERTER);
       return link;
     }},
    {"map to Plexon of the main frame",
     [](SOpenPair& p) {
       p.program.shell.QueueChoice(p.a);
       p.program.shell.QueueChoice(p.b);
       p.program.app.MainFrame().ExecuteCommand(ID_CONVERT_MAP_TO_PLEXON);
       return p.b;
     }},
};

TEST(OpenRecordingOutputs, NoConversionWritesOverARecordingOpenInAWindow) {
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    SOpenPair p;
    ASSERT_NE(p.doc, nullptr);
    ASSERT_EQ(p.program.app.Documents().GetDocumentCount(), 2u);
    const std::string output = c.start(p);
    p.Run();
    const std::string why = "it is the same file as " + p.b + ", which is open in a window";
    bool named = false;
    for (const std::string& line : p.program.shell.reportLines)
      named = named || (line.rfind("(" + output + ")", 0) == 0 && line.find(why) != std::string::npos);
    EXPECT_TRUE(named) << ::testing::PrintToString(p.program.shell.reportLines);
    EXPECT_EQ(ReadFileText(p.b), p.bBytes);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(p.b)));
    EXPECT_TRUE(output == p.b || std::filesystem::is_symlink(output));
  }
}

// Convert all reads every open recording: a link among its outputs to one of
// them is refused as a file the run reads.
TEST(OpenRecordingOutputs, ConvertAllNeverWritesOverARecordingItConverts) {
  SOpenPair p;
  const std::string link = p.LinkToB("a.txt");
  p.program.shell.QueueChoice(p.out);
  p.program.app.MainFrame().ExecuteCommand(ID_CONVERT_ALL_TEXT);
  p.Run();
  const std::string line = "(" + link + ")Can't create file: it is the same file as " + p.b + ", which the run reads";
  bool named = false;
  for (const std::string& reported : p.program.shell.reportLines) named = named || reported.rfind(line, 0) == 0;
  EXPECT_TRUE(named) << ::testing::PrintToString(p.program.shell.reportLines);
  EXPECT_EQ(ReadFileText(p.b), p.bBytes);
  EXPECT_NE(ReadFileText(p.out + "/b.txt").find(p.b), std::string::npos);
}

}  // namespace
