/*
 * Feeds a recording's view to the toolkit's printing and preview. The printout holds the event
 * loop and the view's window handle, finds the view again at each step, and passes one print info
 * through preparation, page range, begin, each page and end. A missing view or a refused
 * preparation stops the document from beginning.
 */
#include "app/wx/SorvaleViewPrintout.h"

#include "platform/window/EventLoop.h"

CSorvaleViewPrintout::CSorvaleViewPrintout(const CSorvaleView& view, bool preview)
    : wxPrintout("Sorvale"), m_loop(view.Loop()), m_view(view.GetHandle()) {
  m_info.preview = preview;
}

const CSorvaleView* CSorvaleViewPrintout::View() const {
  return dynamic_cast<const CSorvaleView*>(m_loop.FindWindow(m_view));
}

void CSorvaleViewPrintout::OnPreparePrinting() {
  const CSorvaleView* view = View();
  m_cancelled = !view || !view->OnPreparePrinting(m_info);
}

bool CSorvaleViewPrintout::OnBeginDocument(int startPage, int endPage) {
  return !m_cancelled && wxPrintout::OnBeginDocument(startPage, endPage);
}

void CSorvaleViewPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = m_info.minPage;
  *maxPage = m_info.maxPage;
  *pageFrom = m_info.minPage;
  *pageTo = m_info.maxPage;
}

// Pages outside the range the view set while preparing are absent.
bool CSorvaleViewPrintout::HasPage(int page) { return page >= m_info.minPage && page <= m_info.maxPage; }

void CSorvaleViewPrintout::OnBeginPrinting() {
  if (const CSorvaleView* view = View()) view->OnBeginPrinting(m_info);
}

bool CSorvaleViewPrintout::OnPrintPage(int page) {
  const CSorvaleView* view = View();
  return view && view->OnPrint(m_info, page);
}

void CSorvaleViewPrintout::OnEndPrinting() {
  if (const CSorvaleView* view = View()) view->OnEndPrinting(m_info);
}
