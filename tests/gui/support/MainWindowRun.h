#pragma once

// The program's main window with its real message boxes, for tests that walk
// a user's road through it: the boxes are answered by a runner that first
// lets the toolkit run its idle work as a modal box's own loop does, and
// file and folder choosers answer from a queue.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/wx/MainWindowFace.h"
#include "app/wx/SorvaleViewFace.h"
#include "platform/wx/WxEventLoop.h"

// One board: A1 (three samples an item, `items` items a board block) in
// `blocks` board blocks, and D1. Without its end mark, opening the file asks
// whether to go on. A damaged record (a type no reader knows) stands
// before block `damagedAt` when that is not negative.
void WriteRoadRecording(const std::string& path, int blocks, bool closed = true, int items = 1, int damagedAt = -1);

// Enough blocks for a conversion to last several slices of steps.
constexpr int kLongRecording = 40000;

class CMainWindowRun {
 public:
  class CShell : public CMainShell {
   public:
    using CMainShell::CMainShell;
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                          bool forSaving) override {
      // With no answer queued, the toolkit's own chooser comes up (and the
      // run's dialog runner plays it).
      if (choices.empty() && realChoosers) return CMainShell::ChooseFile(title, filter, forSaving);
      return Next();
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return Next(); }
    std::optional<std::string> ChooseFileFrom(const std::string& title, const std::string& filter, bool forSaving,
                                              const std::string& initial) override {
      if (choices.empty() && realChoosers) return CMainShell::ChooseFileFrom(title, filter, forSaving, initial);
      return Next();
    }
    std::optional<std::string> ChooseFolderFrom(const std::string&, const std::string&) override { return Next(); }
    // What a step that pumps the window's events does first each time (once set).
    bool PumpOnce() override {
      if (onPump) std::exchange(onPump, {})();
      return CMainShell::PumpOnce();
    }
    std::deque<std::string> choices;
    bool realChoosers = false;
    std::function<void()> onPump;

   private:
    std::optional<std::string> Next();
  };

  struct SBox {
    std::string caption;
    std::string text;
  };

  CMainWindowRun();

  template <typename Done>
  bool PumpUntil(Done done, int seconds = 20) {
    return PumpUntilFor(std::function<bool()>(done), seconds);
  }
  bool PumpUntilFor(const std::function<bool()>& done, int seconds);

  // A few rounds of the window layer and the toolkit (events, idle work).
  void Pump(int rounds = 20);
  // A menu command sent to the window as the toolkit sends a chosen item.
  void Menu(wxWindow& window, uint32_t id);
  // File > Open of a path, as the user does it.
  CSorvaleDoc* Open(const std::string& path);
  // The document opened last.
  CSorvaleDoc* Document() const;
  CSorvaleViewFace* ActiveView() const;
  // The recordings' windows that are not being deleted.
  size_t ChildCount() const;
  std::string MainPane() const;
  // The report window's lines so far.
  std::vector<std::string> ReportLines();

  CWxEventLoop loop;
  mutable CSorvaleApp app;
  mutable CMainFrameFace face;
  CShell shell;
  CScopedShell scoped;
  std::vector<SBox> boxes;
  int answer = wxID_YES;
  // Runs a dialog that is not a message box; without one it is cancelled.
  std::function<int(wxDialog&)> otherDialog;
};

// Opens the recording and starts a conversion from its menu command into
// `output`; returns once it has made 5 % of its way (the test makes those
// steps itself), null when it was not caught under way.
CSorvaleDoc* StartConversion(CMainWindowRun& run, const std::string& source, const std::string& output,
                             uint32_t command);
