#pragma once

#include <chrono>
#include <cstdint>

#include "platform/window/DocManager.h"
#include "platform/window/EventLoop.h"

// Steps the busy documents. The application's idle handler, the main frame's
// stepping timer and a view's timer all come here. A document whose step is
// on the stack is never stepped again from inside it (a step that pumps
// messages or calls the idle handler steps only the other documents), and a
// document closed during a step is destroyed only after the outermost step
// or handler has returned. Posted messages are handled by the loop after the
// slice, in order.
class CStepScheduler {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  static constexpr int kStepsPerPass = 5000;
  // A slice ends after this long even when its documents have steps left:
  // the window handles the user's input only between slices (a step of a
  // text conversion takes some 20 us, so 5000 of them would keep it deaf
  // for 0.1 s and more).
  static constexpr std::chrono::milliseconds kSliceBudget{20};

  explicit CStepScheduler(CDocManager& documents) : m_documents(documents) {}

  // Up to stepsPerDocument steps for each busy document, templates in
  // registration order, each document within its share of the budget.
  // Returns true while some document is still busy.
  bool RunSlice(int stepsPerDocument = kStepsPerPass, std::chrono::milliseconds budget = kSliceBudget);
  // Up to the given steps of one document, stopping at the deadline (checked
  // every few steps); returns the number made.
  int StepDocument(CDocument& document, int steps = 1, Deadline deadline = Deadline::max());
  // Some open document has work.
  bool AnyBusy() const;
  // An idle handler for the event loop: a slice, more while a document is busy.
  IEventLoop::IdleHandler MakeIdleHandler(int stepsPerDocument = kStepsPerPass);

 private:
  CDocManager& m_documents;
};

// One result ends a step of a batch item: the first result after Open is
// taken, every later one (a failure followed by "done", say) is dropped until
// the next step opens the gate again.
class CStepResultGate {
 public:
  // A step starts; its first result will be taken.
  void Open() { m_open = true; }
  // True for the first result since Open.
  bool Take() {
    bool first = m_open;
    m_open = false;
    return first;
  }
  // Posts the result to the target when it is the first since Open; returns whether it was posted.
  bool PostResult(IEventLoop& loop, WindowHandle target, uint32_t message, uintptr_t result, intptr_t lParam = 0) {
    return Take() && loop.PostMessage(target, message, result, lParam);
  }

 private:
  bool m_open = false;
};
