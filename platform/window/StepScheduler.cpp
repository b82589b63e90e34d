/*
 * Shares steps out among busy documents: RunSlice takes the serials of the busy ones and steps
 * each through StepDocument within an equal share of the budget, and the idle handler from
 * MakeIdleHandler runs a slice per idle call, asking for more while any document is busy.
 * StepDocument counts itself in m_stepDepth, so a document is never stepped again from inside its
 * own step.
 */
#include "platform/window/StepScheduler.h"

#include <vector>

namespace {

// Steps between two looks at the clock.
constexpr int kStepsPerClockCheck = 64;

}  // namespace

bool CStepScheduler::RunSlice(int stepsPerDocument, std::chrono::milliseconds budget) {
  // Documents are taken by serial: one closed or destroyed meanwhile is skipped.
  std::vector<uint64_t> serials;
  for (CDocument* document : m_documents.GetDocuments())
    if (!document->IsIdle()) serials.push_back(document->GetSerial());
  if (!serials.empty()) {
    // Example: a 20 ms budget and 3 busy documents give each 6 ms (integer division).
    const auto share = budget / static_cast<int>(serials.size());
    // One scope around the whole slice: closes asked for during any step wait until every document
    // has had its turn.
    CDispatchScope scope(m_documents.Loop());
    for (uint64_t serial : serials) {
      if (CDocument* document = m_documents.FindBySerial(serial))
        StepDocument(*document, stepsPerDocument, std::chrono::steady_clock::now() + share);
    }
  }
  return AnyBusy();
}

int CStepScheduler::StepDocument(CDocument& document, int steps, Deadline deadline) {
  // Documents closing, opening, already in a step or idle get no steps and 0 is returned.
  if (document.m_closing || document.m_opening || document.m_stepDepth > 0 || document.IsIdle()) return 0;
  CDispatchScope scope(m_documents.Loop());
  ++document.m_stepDepth;
  document.OnStepsBegin();
  int made = 0;
  // m_closing is checked after each step, so a document closed by its own step stops at once.
  while (made < steps && !document.m_closing && !document.IsIdle()) {
    document.Step();
    ++made;
    // The clock is read only every 64th step; Deadline::max() turns the check off.
    if (made % kStepsPerClockCheck == 0 && deadline != Deadline::max() && std::chrono::steady_clock::now() >= deadline)
      break;
  }
  document.OnStepsEnd();
  --document.m_stepDepth;
  return made;
}

bool CStepScheduler::AnyBusy() const {
  for (CDocument* document : m_documents.GetDocuments()) {
    if (!document->IsIdle()) return true;
  }
  return false;
}

IEventLoop::IdleHandler CStepScheduler::MakeIdleHandler(int stepsPerDocument) {
  // The idle count is not used; every call runs a full slice.
  return [this, stepsPerDocument](int) { return RunSlice(stepsPerDocument); };
}
