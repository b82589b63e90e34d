/*
 * Checks how a frame routes commands: from the active child frame's view, to that view's document,
 * to the child, to the main frame, then to the application fallback. Also checks that update
 * queries take the first target that claims the id. Other tests check that destroying a window
 * destroys its children before it and tells its face last. MessageBox goes through the current
 * shell, with the loop's application name as the default caption, and a posted WM_CLOSE destroys a
 * window that has no close handler of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ShellServices.h"
#include "platform/window/Document.h"
#include "platform/window/FrameWindow.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/platform/WindowTestHelpers.h"

namespace {

using Log = std::vector<std::string>;

// Handles the commands in its list, logging them; disables the ones in its update list.
struct SCommandLog {
  Log& log;
  std::string name;
  std::vector<uint32_t> handles;
  std::vector<uint32_t> disables;

  bool Command(uint32_t id) {
    // Returning false for an id outside the list lets routing move on to the next target.
    if (std::find(handles.begin(), handles.end(), id) == handles.end()) return false;
    log.push_back(name + " " + std::to_string(id));
    return true;
  }
  bool Update(uint32_t id, SCommandState& state) {
    // Only ids in the disable list are claimed; the others stay with the routing so a later target
    // can decide them.
    if (std::find(disables.begin(), disables.end(), id) == disables.end()) return false;
    state.enabled = false;
    return true;
  }
};

class CTestFrame : public CFrameWindow {
 public:
  // One constructor builds a top-level frame on the loop and the other a child frame inside a
  // parent window.
  CTestFrame(IEventLoop& loop, SCommandLog commands) : CFrameWindow(loop), m_commands(std::move(commands)) {}
  CTestFrame(CWindow& parent, SCommandLog commands) : CFrameWindow(parent), m_commands(std::move(commands)) {}
  bool OnCommand(uint32_t id) override { return m_commands.Command(id); }
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override { return m_commands.Update(id, state); }

 private:
  SCommandLog m_commands;
};

class CTestView : public CViewWindow {
 public:
  CTestView(CWindow& parent, CDocument* document, SCommandLog commands)
      : CViewWindow(parent, document), m_commands(std::move(commands)) {}
  bool OnCommand(uint32_t id) override { return m_commands.Command(id); }

 private:
  SCommandLog m_commands;
};

class CTestDocument : public CDocument {
 public:
  // Reports itself idle and does nothing on Step, so only its command hooks show in the test.
  explicit CTestDocument(SCommandLog commands) : m_commands(std::move(commands)) {}
  bool OnOpenDocument(const std::string&) override { return true; }
  bool IsIdle() const override { return true; }
  void Step() override {}
  bool OnCommand(uint32_t id) override { return m_commands.Command(id); }
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override { return m_commands.Update(id, state); }

 private:
  SCommandLog m_commands;
};

class CTestApp : public ICommandTarget {
 public:
  // Has no update hook; it serves only as the main frame's fallback target.
  explicit CTestApp(SCommandLog commands) : m_commands(std::move(commands)) {}
  bool OnCommand(uint32_t id) override { return m_commands.Command(id); }

 private:
  SCommandLog m_commands;
};

TEST(WindowCommands, RouteThroughChildFrameViewDocumentFrameAndApplication) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  // 1 is everybody's: the innermost wins. Each other id belongs to one target.
  CTestApp app({log, "app", {1, 57601}, {}});
  CTestFrame main(loop, {log, "main", {1, 32779}, {}});
  CTestDocument document({log, "doc", {1, 32782}, {32782}});
  CTestFrame child(main, {log, "child", {1, 57602}, {}});
  CTestView view(child, &document, {log, "view", {1, 2}, {}});
  main.SetFallbackTarget(&app);
  main.SetActiveChild(&child);
  child.SetActiveView(&view);

  // Each id is in exactly one target's list besides 1, so the log shows which target took it. For
  // example, 32782 passes the view and lands on the document.
  for (uint32_t id : {1u, 2u, 32782u, 57602u, 32779u, 57601u}) EXPECT_TRUE(main.ExecuteCommand(id)) << id;
  // No target lists 4242, so the whole chain declines it.
  EXPECT_FALSE(main.ExecuteCommand(4242));
  EXPECT_EQ(log, (Log{"view 1", "view 2", "doc 32782", "child 57602", "main 32779", "app 57601"}));

  // The document's disable list holds 32782, so the query reports it disabled; 57601 is in no
  // disable list and stays enabled.
  EXPECT_FALSE(main.QueryCommand(32782).enabled);
  EXPECT_TRUE(main.QueryCommand(57601).enabled);

  // Once the child is gone its commands no longer reach it.
  log.clear();
  child.DestroyWindow();
  EXPECT_TRUE(main.ExecuteCommand(1));
  // The document was reached only through the child's active view, so its id now fails as well.
  EXPECT_FALSE(main.ExecuteCommand(32782));
  EXPECT_EQ(log, (Log{"main 1"}));
}

class CRecordingFace : public IWindowFace {
 public:
  explicit CRecordingFace(Log& log) : m_log(log) {}
  // Logs the show command as a number, so SW_SHOW appears as "show 5".
  void ShowFace(int showCommand) override { m_log.push_back("show " + std::to_string(showCommand)); }
  void TitleChanged(const std::string& title) override { m_log.push_back("title " + title); }
  void WindowDestroyed() override { m_log.push_back("face dropped"); }

 private:
  Log& m_log;
};

TEST(Window, DestroyTakesChildrenFirstAndTellsTheFace) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CRecordingFace face(log);
  CLogWindow parent(loop, log, "parent");
  CLogWindow child(parent, log, "child");
  parent.SetFace(&face);
  // The call returns false yet leaves the window visible, as the next line checks.
  EXPECT_FALSE(parent.ShowWindow(SW_SHOW));
  EXPECT_TRUE(parent.IsWindowVisible());
  parent.SetWindowText("/data/run7.map");
  EXPECT_EQ(child.GetParent(), &parent);
  // The message is still queued when the child is destroyed; the final log holds no line for it,
  // so RunPending delivers nothing to the destroyed window.
  child.PostMessage(WM_USER);
  parent.DestroyWindow();
  EXPECT_FALSE(child.IsWindow());
  EXPECT_FALSE(parent.IsWindowVisible());
  loop.RunPending();
  // The child is logged as destroyed before its parent, and the face hears of it only after both.
  EXPECT_EQ(log, (Log{"show 5", "title /data/run7.map", "child destroyed", "parent destroyed", "face dropped"}));
}

TEST(Window, CloseDestroysByDefaultAndMessageBoxGoesThroughTheShell) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  loop.SetAppName("Sorvale Windows Application");
  Log log;
  CLogWindow w(loop, log, "w");
  CScriptedShell shell;
  CScopedShell scoped(shell);
  shell.QueueAnswer(eAnswerNo);
  // The queued eAnswerNo overrides the eAnswerYes default. The next call, with an empty queue,
  // gets its default eAnswerOk and the application name as its caption.
  EXPECT_EQ(w.MessageBox("Do you sure you want to close all windows?", "Initialize", EPromptKind::eYesNo, eAnswerYes),
            eAnswerNo);
  EXPECT_EQ(w.MessageBox("Error in the pin list"), eAnswerOk);
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[1].caption, "Sorvale Windows Application");

  // The log ends up holding only the destruction line, with no msg line, so WM_CLOSE never reaches
  // OnMessage here.
  w.PostMessage(WM_CLOSE);
  loop.RunPending();
  EXPECT_FALSE(w.IsWindow());
  EXPECT_EQ(log, (Log{"w destroyed"}));
}

}  // namespace
