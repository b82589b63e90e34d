#pragma once

// The pages of a recording's view for the toolkit's printing and print
// preview, laid out and drawn by the view's print operations.

#include <wx/print.h>

#include "app/SorvaleView.h"

class CSorvaleViewPrintout : public wxPrintout {
 public:
  CSorvaleViewPrintout(const CSorvaleView& view, bool preview);

  bool OnBeginDocument(int startPage, int endPage) override;
  void OnPreparePrinting() override;
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool HasPage(int page) override;
  void OnBeginPrinting() override;
  bool OnPrintPage(int page) override;
  void OnEndPrinting() override;

 private:
  // The view while its window exists (a preview may outlive it): null after.
  const CSorvaleView* View() const;

  IEventLoop& m_loop;
  WindowHandle m_view;
  CSorvaleView::SPrintInfo m_info;
  bool m_cancelled = false;
};
