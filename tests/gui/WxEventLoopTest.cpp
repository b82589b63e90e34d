/*
 * Tests the wx event loop and the window face over it. Posted messages are handled ahead of timer
 * ticks, with an idle handler running between them, and a post from a worker thread reaches the
 * loop. Idle events drive a document manager's step scheduler until its document reports idle. The
 * face carries the title, visibility, commands and update states onto a wx frame, and turns the
 * frame's close into a close the object handles. CTestWindow writes each command, message and
 * close into a shared log, and each test compares that log against the expected order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/frame.h>

#include "platform/window/DocManager.h"
#include "platform/window/StepScheduler.h"
#include "platform/wx/WxEventLoop.h"
#include "platform/wx/WxWindowFace.h"

namespace {

using Log = std::vector<std::string>;

class CTestWindow : public CWindow {
 public:
  CTestWindow(IEventLoop& loop, Log& log) : CWindow(loop), m_log(log) {}

  std::function<void(uint32_t)> onTimer;
  std::function<void(uint32_t)> onMessage;

  // Every id is logged, but only 32779 counts as handled.
  bool OnCommand(uint32_t id) override {
    m_log.push_back("command " + std::to_string(id));
    return id == 32779;
  }
  // For 32779 the state is filled in as greyed and checked; any other id returns false without
  // touching the state.
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override {
    if (id != 32779) return false;
    state.enabled = false;
    state.checked = true;
    return true;
  }

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t, intptr_t, const std::string& text) override {
    // The message is logged relative to WM_USER, so WM_USER + 2 logs "msg 2", and the text is
    // appended only when it is non-empty.
    m_log.push_back("msg " + std::to_string(message - WM_USER) + (text.empty() ? "" : " " + text));
    if (onMessage) onMessage(message);
    return 0;
  }
  void OnTimer(uint32_t id) override {
    if (onTimer) onTimer(id);
  }
  void OnClose() override {
    m_log.push_back("close");
    // Destroying here is what makes IsWindow false once the queued close has been handled.
    DestroyWindow();
  }

 private:
  Log& m_log;
};

TEST(WxEventLoop, PostedMessagesGoBeforeTimersAndIdleRuns) {
  CWxEventLoop loop;
  Log log;
  CTestWindow window(loop, log);
  int idles = 0;
  // The first two calls return true and the third returns false, since ++idles < 3.
  loop.SetIdleHandler([&](int) { return ++idles < 3; });
  int ticks = 0;
  window.onTimer = [&](uint32_t id) {
    log.push_back("tick " + std::to_string(++ticks));
    // The expected log shows this message handled before the next tick.
    window.PostMessage(WM_USER + 10 + ticks);  // handled before the next tick
    if (ticks == 3) {
      window.KillTimer(id);
      // The code given to Quit becomes the value that Run returns.
      loop.Quit(7);
    }
  };
  window.SetTimer(1, 5);
  window.PostMessage(WM_USER + 1);
  window.PostMessage(WM_USER + 2, 0, 0, "report line");

  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(log, (Log{"msg 1", "msg 2 report line", "tick 1", "msg 11", "tick 2", "msg 12", "tick 3", "msg 13"}));
  EXPECT_GE(idles, 1);
}

TEST(WxEventLoop, PostFromAWorkerThreadReachesTheLoop) {
  CWxEventLoop loop;
  Log log;
  CTestWindow window(loop, log);
  window.onMessage = [&](uint32_t) { loop.Quit(0); };
  WindowHandle handle = window.GetHandle();
  // The handle is captured by value, so the worker uses nothing of the window except that handle.
  std::thread worker([&loop, handle] { loop.PostMessage(handle, WM_USER + 5, 0, 0, "from worker"); });
  EXPECT_EQ(loop.Run(), 0);
  worker.join();
  EXPECT_EQ(log, (Log{"msg 5 from worker"}));
}

class CBusyDocument : public CDocument {
 public:
  bool OnOpenDocument(const std::string&) override { return true; }
  // Each idle event makes the scheduler call Step, until the count reaches 12000.
  bool IsIdle() const override { return steps == 12000; }
  void Step() override { ++steps; }
  int steps = 0;
};

TEST(WxEventLoop, IdleStepsDocumentsUntilTheyAreDone) {
  CWxEventLoop loop;
  CDocManager documents(loop, std::string());
  documents.AddDocTemplate(std::make_unique<CDocTemplate>(3, "\n\n\n\n.map\n\n", [] {
    return std::make_unique<CBusyDocument>();
  }));
  auto* document = static_cast<CBusyDocument*>(documents.OpenDocumentFile("/d/run.map"));
  ASSERT_NE(document, nullptr);
  CStepScheduler scheduler(documents);
  auto step = scheduler.MakeIdleHandler(1000);
  // Only idle events drive the steps: they must keep coming while the document is busy.
  loop.SetIdleHandler([&](int count) {
    bool more = step(count);
    // The loop quits as soon as the step handler reports that no work is left.
    if (!more) loop.Quit(0);
    return more;
  });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(document->steps, 12000);
}

TEST(WxWindowFace, ShowsTheWindowCarriesCommandsAndLetsTheObjectDecideTheClose) {
  CWxEventLoop loop;
  Log log;
  CTestWindow window(loop, log);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "");  // top-level widgets delete themselves
  CWxWindowFace face(window, frame);

  window.SetWindowText("Sorvale Converter");
  window.ShowWindow(SW_SHOW);
  EXPECT_EQ(frame->GetTitle(), "Sorvale Converter");
  EXPECT_TRUE(frame->IsShown());

  wxCommandEvent menu(wxEVT_MENU, 32779);
  frame->ProcessWindowEvent(menu);
  wxUpdateUIEvent update(32779);
  frame->ProcessWindowEvent(update);
  EXPECT_FALSE(update.GetEnabled());
  EXPECT_TRUE(update.GetChecked());

  frame->Close();  // a request: the object hears WM_CLOSE from the queue
  EXPECT_TRUE(window.IsWindow());
  // The quit is posted after Close, so Run returns only once the close has been handled, as the
  // log shows.
  loop.PostCall([&] { loop.Quit(0); });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_FALSE(window.IsWindow());
  // After the window is destroyed, the face no longer holds a widget.
  EXPECT_EQ(face.Widget(), nullptr);
  EXPECT_EQ(log, (Log{"command 32779", "close"}));
}

}  // namespace
