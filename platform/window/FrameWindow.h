#pragma once

#include <cstdint>

#include "platform/window/Window.h"

class CDocument;

// A window that shows a document. Commands go to the view, then to its document.
class CViewWindow : public CWindow {
 public:
  CViewWindow(CWindow& parent, CDocument* document) : CWindow(parent), m_document(document) {}

  CDocument* GetDocument() const { return m_document; }

  bool RouteCommand(uint32_t id) override;
  bool RouteUpdateCommand(uint32_t id, SCommandState& state) override;

 private:
  CDocument* m_document;
};

// A frame: the main frame, or the child frame of a document. Commands go, in
// order, to the active child frame (which routes them through its own view
// and document), to the active view and its document, to the frame itself,
// and last to the fallback target (the application).
class CFrameWindow : public CWindow {
 public:
  explicit CFrameWindow(IEventLoop& loop) : CWindow(loop) {}
  explicit CFrameWindow(CWindow& parent) : CWindow(parent) {}

  void SetActiveView(CViewWindow* view);
  // The active view while it exists, else null.
  CViewWindow* GetActiveView() const;
  void SetActiveChild(CFrameWindow* child);
  // The active child frame while it exists, else null.
  CFrameWindow* GetActiveChild() const;
  // The last stop of commands nobody else handled.
  void SetFallbackTarget(ICommandTarget* target) { m_fallback = target; }

  bool RouteCommand(uint32_t id) override;
  bool RouteUpdateCommand(uint32_t id, SCommandState& state) override;

 private:
  WindowHandle m_activeView = kNoWindow;
  WindowHandle m_activeChild = kNoWindow;
  ICommandTarget* m_fallback = nullptr;
};
