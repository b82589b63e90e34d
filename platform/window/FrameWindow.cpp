/*
 * Routes commands and command-state queries along the chain: a frame asks its active child frame,
 * then its active view, then itself, then the fallback target; a view asks itself, then its
 * document. The active view and child are kept as handles and looked up through the loop on each
 * call, so a window that is gone simply drops out of the chain.
 */
#include "platform/window/FrameWindow.h"

#include "platform/window/Document.h"

bool CViewWindow::RouteCommand(uint32_t id) {
  if (OnCommand(id)) return true;
  return m_document && m_document->OnCommand(id);
}

bool CViewWindow::RouteUpdateCommand(uint32_t id, SCommandState& state) {
  if (OnUpdateCommand(id, state)) return true;
  return m_document && m_document->OnUpdateCommand(id, state);
}

void CFrameWindow::SetActiveView(CViewWindow* view) { m_activeView = view ? view->GetHandle() : kNoWindow; }

CViewWindow* CFrameWindow::GetActiveView() const {
  return m_activeView == kNoWindow ? nullptr : dynamic_cast<CViewWindow*>(Loop().FindWindow(m_activeView));
}

void CFrameWindow::SetActiveChild(CFrameWindow* child) { m_activeChild = child ? child->GetHandle() : kNoWindow; }

CFrameWindow* CFrameWindow::GetActiveChild() const {
  return m_activeChild == kNoWindow ? nullptr : dynamic_cast<CFrameWindow*>(Loop().FindWindow(m_activeChild));
}

bool CFrameWindow::RouteCommand(uint32_t id) {
  // The check against this keeps a frame made its own active child from routing to itself without
  // end.
  if (CFrameWindow* child = GetActiveChild(); child && child != this && child->RouteCommand(id)) return true;
  if (CViewWindow* view = GetActiveView(); view && view->RouteCommand(id)) return true;
  if (OnCommand(id)) return true;
  // Reached only when child, view and frame all declined; without a fallback the command is
  // unhandled.
  return m_fallback && m_fallback->OnCommand(id);
}

bool CFrameWindow::RouteUpdateCommand(uint32_t id, SCommandState& state) {
  if (CFrameWindow* child = GetActiveChild(); child && child != this && child->RouteUpdateCommand(id, state)) {
    return true;
  }
  if (CViewWindow* view = GetActiveView(); view && view->RouteUpdateCommand(id, state)) return true;
  if (OnUpdateCommand(id, state)) return true;
  return m_fallback && m_fallback->OnUpdateCommand(id, state);
}
