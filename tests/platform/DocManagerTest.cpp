/*
 * Tests CDocManager against the four templates of SDocumentSetup. It covers the choice of template
 * by extension, one document per file, clean-up after failed opens, deferred closing, and the
 * recent-file list kept in the registry file. Each test gets a scoped program home, a scripted
 * shell whose prompts it reads back, and a headless loop on a manual clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/platform/DocumentTestHelpers.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using Log = std::vector<std::string>;

// Every pointer must come from SDocumentSetup's templates, since AsStep casts without a check.
std::vector<std::string> Names(const std::vector<CDocument*>& documents) {
  std::vector<std::string> names;
  for (CDocument* document : documents) names.push_back(AsStep(document).name);
  return names;
}

class DocManagerTest : public ::testing::Test {
 protected:
  CScopedProgramHome home;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  Log log;
  CDocManager manager{loop};
  SDocumentSetup setup{log, manager};

  void SetUp() override { setup.RegisterTemplates(); }
};

// Templates are registered as .lsm (10), .map (3), .lsx (12) and .mpx (11). Extensions match
// without regard to case, and a path with an unknown extension or none falls to the first
// template, 10. GetDocuments lists by template in registration order, then by opening order, so
// c.mpx, opened first, comes last.
TEST_F(DocManagerTest, TemplatesAreChosenByExtensionInRegistrationOrder) {
  struct {
    const char* path;
    int resource;
  } cases[] = {{"/d/run.map", 3}, {"/d/RUN.MAP", 3}, {"/d/run.mpx", 11}, {"/d/list.lsx", 12},
               {"/d/list.lsm", 10}, {"/d/notes.txt", 10}, {"/d/map", 10}};
  for (const auto& c : cases) EXPECT_EQ(manager.FindTemplateFor(c.path)->GetResourceId(), c.resource) << c.path;
  EXPECT_EQ(manager.GetTemplates()[1]->GetDocString(CDocTemplate::eFilterName), "Ostrel Map files (*.map)");

  for (const char* path : {"/d/c.mpx", "/d/b.map", "/d/a.map", "/d/z.lsx"}) ASSERT_NE(manager.OpenDocumentFile(path), nullptr);
  EXPECT_EQ(Names(manager.GetDocuments()), (std::vector<std::string>{"b.map", "a.map", "z.lsx", "c.mpx"}));
  EXPECT_EQ(Names(manager.GetDocuments(*manager.GetTemplates()[3])), (std::vector<std::string>{"c.mpx"}));
  EXPECT_TRUE(shell.prompts.empty());
}

// A quoted path, a path with "." and ".." parts, and a symbolic link all find the first document,
// and the log shows one open.
TEST_F(DocManagerTest, OneDocumentPerFile) {
  CTempDir dir;
  WriteFileText(dir.File("run.map"), "x");
  std::filesystem::create_symlink(dir.File("run.map"), dir.File("link.map"));

  CDocument* first = manager.OpenDocumentFile(dir.File("run.map"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPathName(), dir.File("run.map"));
  EXPECT_EQ(manager.OpenDocumentFile("\"" + dir.Path() + "/./sub/../run.map\""), first);
  EXPECT_EQ(manager.OpenDocumentFile(dir.File("link.map")), first);
  EXPECT_EQ(manager.FindDocument(dir.File("run.map")), first);
  EXPECT_EQ(manager.GetDocumentCount(), 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "open run.map"), 1);
}

// The failed document is closed, loses its frame and is destroyed by the time the call returns,
// and it is not added to the recent list. An empty path logs nothing at all.
TEST_F(DocManagerTest, FailedOpenLeavesNothingBehind) {
  EXPECT_EQ(manager.OpenDocumentFile("/d/bad.map"), nullptr);
  EXPECT_EQ(manager.OpenDocumentFile(""), nullptr);
  EXPECT_EQ(manager.GetDocumentCount(), 0u);
  EXPECT_EQ(manager.RecentFiles().GetCount(), 0u);
  EXPECT_EQ(log, (Log{"open bad.map", "close bad.map", "frame destroyed", "destroyed bad.map"}));
  // The document speaks for itself; the manager adds no message of its own.
  EXPECT_TRUE(shell.prompts.empty());
}

// With no template, and with a template whose factory makes no document, the manager reports
// through the shell with the path as caption.
TEST(DocManager, OpenWithoutATemplateIsReportedThroughTheShell) {
  CScopedProgramHome home;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  CDocManager manager(loop);
  EXPECT_EQ(manager.OpenDocumentFile("/d/run.map"), nullptr);
  manager.AddDocTemplate(std::make_unique<CDocTemplate>(3, "\n\n\n\n.map\n\n", [] { return nullptr; }));
  EXPECT_EQ(manager.OpenDocumentFile("/d/run.map"), nullptr);
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[0].caption, "/d/run.map");
  EXPECT_EQ(shell.prompts[0].text, "Failed to open document.");
  EXPECT_EQ(shell.prompts[0].kind, EPromptKind::eError);
}

// The list's own open opens two entries and then fails, so only the entries stay, as documents and
// as recent files, newest first.
TEST_F(DocManagerTest, AListDocumentOpensItsEntriesAndIsNotKept) {
  setup.prepare = [this](CStepDocument& document) {
    document.onOpen = [this](const std::string& path) {
      if (path.size() < 4 || path.substr(path.size() - 4) != ".lsm") return true;
      EXPECT_NE(manager.OpenDocumentFile("/d/one.map"), nullptr);
      EXPECT_NE(manager.OpenDocumentFile("/d/two.mpx"), nullptr);
      return false;
    };
  };
  EXPECT_EQ(manager.OpenDocumentFile("/d/list.lsm"), nullptr);
  EXPECT_EQ(Names(manager.GetDocuments()), (std::vector<std::string>{"one.map", "two.mpx"}));
  EXPECT_EQ(manager.RecentFiles().Entries(), (std::vector<std::string>{"/d/two.mpx", "/d/one.map"}));
}

// With true, CloseDocument consults SaveModified and the refusal keeps the document; with false,
// it closes although allowClose is still false.
TEST_F(DocManagerTest, CloseIsDeferredAndMayBeRefused) {
  CDocument* document = manager.OpenDocumentFile("/d/a.map");
  ASSERT_NE(document, nullptr);
  CWindow* frame = document->GetFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  frame->PostMessage(WM_USER);

  AsStep(document).allowClose = false;
  EXPECT_FALSE(manager.CloseDocument(*document, true));
  EXPECT_EQ(manager.GetDocumentCount(), 1u);

  EXPECT_TRUE(manager.CloseDocument(*document, false));
  // Gone from every list at once; the object lives until the loop unwinds.
  EXPECT_EQ(manager.GetDocumentCount(), 0u);
  EXPECT_EQ(manager.FindDocument("/d/a.map"), nullptr);
  EXPECT_TRUE(manager.Exists(document));
  EXPECT_FALSE(frame->IsWindowVisible());
  const uint64_t closedSerial = document->GetSerial();
  // Reopening the file makes a new document; the closed one is destroyed
  // as soon as that call unwinds.
  CDocument* again = manager.OpenDocumentFile("/d/a.map");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetSerial(), closedSerial);
  EXPECT_FALSE(manager.Exists(document));
  EXPECT_EQ(manager.GetDocuments(), std::vector<CDocument*>{again});
  // OnCloseDocument and both destructions come after the reopen's open. The WM_USER posted to the
  // frame never appears.
  EXPECT_EQ(log, (Log{"open a.map", "open a.map", "close a.map", "frame destroyed", "destroyed a.map"}));
}

// bad.map fails and is never added, so after 1 to 5 the four newest are 5, 4.mpx, 3 and 2.
// Reopening 3 moves it to the top. The list is stored as numbered File keys, which a second
// manager reads back.
TEST_F(DocManagerTest, RecentFilesKeepTheFourNewestInTheRegistryFile) {
  for (const char* path : {"/d/1.map", "/d/2.map", "/d/3.map", "/d/bad.map", "/d/4.mpx", "/d/5.map"}) {
    manager.OpenDocumentFile(path);
  }
  manager.CloseAllDocuments();
  loop.RunPending();
  ASSERT_NE(manager.OpenDocumentFile("/d/3.map"), nullptr);  // opened again: back to the top
  const std::vector<std::string> expected{"/d/3.map", "/d/5.map", "/d/4.mpx", "/d/2.map"};
  EXPECT_EQ(manager.RecentFiles().Entries(), expected);

  std::string registry = ReadFileText(RegistryFilePath());
  EXPECT_NE(registry.find("[Recent File List]"), std::string::npos);
  EXPECT_NE(registry.find("File1=/d/3.map\n"), std::string::npos);
  EXPECT_EQ(registry.find("File5"), std::string::npos);

  CDocManager next(loop);
  EXPECT_EQ(next.RecentFiles().Entries(), expected);
}

// Add puts the newest first, so 0 is good.map and 1 is bad.map. The failed open removes its entry,
// an index past the end gives null, and the removal is saved.
TEST_F(DocManagerTest, RecentEntryThatNoLongerOpensIsRemoved) {
  manager.RecentFiles().Add("/d/bad.map");
  manager.RecentFiles().Add("/d/good.map");
  EXPECT_EQ(manager.OpenRecentFile(1), nullptr);
  EXPECT_NE(manager.OpenRecentFile(0), nullptr);
  EXPECT_EQ(manager.OpenRecentFile(5), nullptr);
  EXPECT_EQ(manager.RecentFiles().Entries(), (std::vector<std::string>{"/d/good.map"}));
  CDocManager next(loop);
  EXPECT_EQ(next.RecentFiles().Entries(), (std::vector<std::string>{"/d/good.map"}));
}

// The section name matches without regard to case. The empty File2 and the repeated /a.map are
// dropped, and /c.map under File5 is not kept. Remove writes the file back.
TEST(RecentFileList, ReadsAHandEditedSectionAndDropsGapsAndRepeats) {
  CTempDir dir;
  std::string file = dir.File("registry.ini");
  WriteFileText(file, "[recent file list]\r\nFile1=/a.map\r\nFile2=\r\nFile3=/b.map\r\nFile4=/a.map\r\nFile5=/c.map\r\n");
  CRecentFileList list(file);
  list.ReadList();
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/a.map", "/b.map"}));
  list.Remove(0);
  CRecentFileList reread(file);
  reread.ReadList();
  EXPECT_EQ(reread.Entries(), (std::vector<std::string>{"/b.map"}));
}

}  // namespace
