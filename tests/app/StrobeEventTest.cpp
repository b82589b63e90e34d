#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/outputs/EngineOutput.h"
#include "dialogs/DlgOptions.h"
#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/LoggingHandler.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/FakeControls.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

// Board 1 with ports 0 and 1 (codes 12000 and 12001), both met in the data.
void WriteTwoPortRecording(const std::string& path) {
  using namespace mapbuild;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 1, .digitalIn = 32, .portRecords = 2});
  b.Channel(Continuous(10001, "A1", 12));
  b.Channel(Digital(11001, "D1"));
  b.Channel(Digital(11017, "D17"));
  b.Port({.layout = 2, .id = 0, .name = "P0"});
  b.Port({.layout = 2, .id = 1, .name = "P1"});
  b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(10, 1), 0).Port(12000, 3, 1).Port(12001, 5, 2));
  b.EndMark();
  b.Save(path);
}

// The strobed flag the engine's channel of a port got (-1 without one).
int StrobedFlag(CSorvaleDoc& doc, uint16_t id) {
  CChannelFifo* fifo = OutputAs<CEngineOutput>(doc).GetLoggingHandler()->FindChannelFifo(id);
  return fifo && fifo->GetChannelParams() ? fifo->GetChannelParams()->GetStrobeForPlexon() : -1;
}

}  // namespace

// The port named by "Strobe Event" in the settings file is the strobed port
// of a Plexon conversion of a document the program opened.
TEST(StrobeEvent, SettingReachesThePlexonConversion) {
  CScopedProgramHome home;
  WriteFileText(home.File("Sorvale.ini"), "[Settings]\nStrobe Event=12001\n");
  CTempDir dir;
  WriteTwoPortRecording(dir.File("rec.map"));

  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(ParseCommandLine(dir.File("rec.map")));
  loop.RunPending();
  ASSERT_EQ(app.Documents().GetDocumentCount(), 1u);
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments()[0]);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->Boards()->GetBoard(0)->GetPortCount(), 2);
  ASSERT_EQ(OutputAs<CEngineOutput>(*doc).CreateLoggingHandler(), 1);
  ASSERT_EQ(OutputAs<CEngineOutput>(*doc).AddEngineChannels(), 1);
  EXPECT_EQ(StrobedFlag(*doc, 12000), 0);
  EXPECT_EQ(StrobedFlag(*doc, 12001), 1);
  OutputAs<CEngineOutput>(*doc).DeleteLoggingHandler();
}

// The port chosen as board and port in the options dialog is the strobed
// port of the next Plexon conversion.
TEST(StrobeEvent, PortChosenInTheOptionsDialogReachesThePlexonConversion) {
  CScopedProgramHome home;
  CTempDir dir;
  WriteTwoPortRecording(dir.File("rec.map"));

  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(ParseCommandLine(dir.File("rec.map")));
  loop.RunPending();
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments().at(0));
  ASSERT_NE(doc, nullptr);
  // The user types board 1, port 1 and presses OK.
  RegisterDialogRunner(typeid(CDlgOptions), [](CDialog& dialog) {
    CFakeControls controls;
    controls.texts = {{CDlgOptions::IDC_BOARD, ""}, {CDlgOptions::IDC_PORT, ""}};
    dialog.SetExchangeControls(&controls);
    dialog.UpdateData(false);
    controls.texts[CDlgOptions::IDC_PORT] = "1";
    dialog.ExecuteCommand(IDOK);
    dialog.SetExchangeControls(nullptr);
  });
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_CREATE_OPTIONS));
  UnregisterDialogRunner(typeid(CDlgOptions));
  EXPECT_EQ(app.MainFrame().GetStrobeEvent(), 12001);
  ASSERT_EQ(OutputAs<CEngineOutput>(*doc).CreateLoggingHandler(), 1);
  ASSERT_EQ(OutputAs<CEngineOutput>(*doc).AddEngineChannels(), 1);
  EXPECT_EQ(StrobedFlag(*doc, 12000), 0);
  EXPECT_EQ(StrobedFlag(*doc, 12001), 1);
  OutputAs<CEngineOutput>(*doc).DeleteLoggingHandler();
}
