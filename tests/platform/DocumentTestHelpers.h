/*
 * Provides test doubles for the document manager. CStepDocument writes its open, close and
 * destruction to a shared log, and its fields let a test decide how opening, closing and each step
 * behave. SDocumentSetup registers four templates that build such documents, each with a logging
 * frame.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/window/DocManager.h"
#include "tests/platform/WindowTestHelpers.h"

// A document that logs its life and has a number of steps to do.
class CStepDocument : public CDocument {
 public:
  // The log is held by reference and must outlive the document, whose destructor writes to it.
  CStepDocument(std::vector<std::string>& log, int steps) : remaining(steps), m_log(log) {}
  ~CStepDocument() override { m_log.push_back("destroyed " + name); }

  // Without onOpen, opening fails for any name containing "bad". name is set first, so even a
  // failed document is logged by name.
  bool OnOpenDocument(const std::string& path) override {
    name = FileNameOfPath(path);
    m_log.push_back("open " + name);
    if (onOpen) return onOpen(path);
    return name.find("bad") == std::string::npos;
  }
  bool SaveModified() override { return allowClose; }
  void OnCloseDocument() override { m_log.push_back("close " + name); }
  bool IsIdle() const override { return remaining == 0; }
  void Step() override {
    --remaining;
    ++steps;
    if (onStep) onStep(*this);
  }

  std::string name;
  int remaining;
  int steps = 0;
  bool allowClose = true;
  std::function<bool(const std::string&)> onOpen;
  std::function<void(CStepDocument&)> onStep;

 private:
  std::vector<std::string>& m_log;
};

// The four document types of the program, registered in their order, with
// documents that have `steps` steps to do and a logging frame each.
struct SDocumentSetup {
  SDocumentSetup(std::vector<std::string>& log, CDocManager& manager) : log(log), manager(manager) {}

  std::vector<std::string>& log;
  CDocManager& manager;
  int steps = 0;
  std::function<void(CStepDocument&)> prepare;

  void RegisterTemplates() {
    const char* strings[][2] = {
        {"10", "\nSorval\nSorval Document\nList Map files (*.lsm)\n.lsm\nSorval.Document\nSorval Document"},
        {"3", "\nSorval\nSorval Document\nOstrel Map files (*.map)\n.map\nSorval.Document\nSorval Document"},
        {"12", "\nSorval\nSorval Document\nList Map files (*.lsx)\n.lsx\nSorval.Document\nSorval Document"},
        {"11", "\nSorval\nSorval Document\nOstrel Map files v4(*.mpx)\n.mpx\nSorval.Document\nSorval Document"},
    };
    // The factories capture this, so the setup must outlive the templates. steps is read as each
    // document is built, and prepare runs before the manager gets the document, which lets a test
    // install onOpen or onStep.
    for (auto& [id, text] : strings) {
      manager.AddDocTemplate(std::make_unique<CDocTemplate>(
          std::stoi(id), text,
          [this]() -> std::unique_ptr<CDocument> {
            auto document = std::make_unique<CStepDocument>(log, steps);
            if (prepare) prepare(*document);
            return document;
          },
          [this](CDocument&) -> std::unique_ptr<CWindow> {
            return std::make_unique<CLogWindow>(manager.Loop(), log, "frame");
          }));
    }
  }
};

// Only documents built by SDocumentSetup may be passed, since the cast is unchecked.
inline CStepDocument& AsStep(CDocument* document) { return *static_cast<CStepDocument*>(document); }
