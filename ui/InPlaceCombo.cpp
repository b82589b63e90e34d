/*
 * Manages one in-place drop-down edit of a list cell at a time. OpenEdit stores the cell, choices
 * and selection and asks the parent's view for a window; Return, Escape, close-up or focus loss
 * then end the edit through OnKillFocus. Unless the edit was cancelled, OnKillFocus reports the
 * selected choice to the list, then posts a close that runs after the current handlers. A
 * generation number and a weak liveness token keep a late close from hitting a newer window or a
 * destroyed editor.
 */
#include "ui/InPlaceCombo.h"

#include <strings.h>

CInPlaceCombo::~CInPlaceCombo() { CloseWindow(); }

bool CInPlaceCombo::OpenEdit(uint32_t style, const SRect& rect, CComboListCtrl& parent, uint32_t id, int row,
                             int column, const CStringList& choices, const std::string& text, int selection) {
  // Ending a running edit first reports it to the list it belongs to, before the members are
  // overwritten for the new cell.
  if (m_bEditing) OnKillFocus();
  CloseWindow();
  m_pList = &parent;
  m_nItem = row;
  m_nSubItem = column;
  m_bCancelled = false;
  m_lstItems = choices;
  if (selection >= 0 && selection < static_cast<int>(m_lstItems.size())) {
    m_sInitialText = m_lstItems[selection];
  } else if (!text.empty()) {
    m_sInitialText = text;
  }
  m_rect = rect;
  m_dwStyle = style;
  m_nID = id;
  m_nCurSel = -1;
  m_bHasWindow = true;
  m_bEditing = true;
  // A close posted by an earlier edit compares against this value. For example, edit 1 posts a
  // close with generation 1, and a reopen before the loop runs sets 2, so that close does nothing.
  m_nWindowGeneration = ++m_nWindowsMade;
  // With no view, no window is made, yet the edit counts as open.
  if (IComboListView* view = parent.GetView(); view && !view->CreateComboWindow(*this, rect, style)) {
    m_bHasWindow = false;
    m_bEditing = false;
    return false;
  }
  // The selection is set after creation, so a face set by then hears the initial index; an
  // out-of-range index leaves nothing selected.
  SetCurSel(selection);
  return true;
}

void CInPlaceCombo::OnKeyDown(int key) {
  if (key == VK_RETURN || key == VK_ESCAPE) OnChar(key);
}

void CInPlaceCombo::OnChar(int character) {
  if (character == VK_ESCAPE) {
    // A cancelled edit still closes its window, but OnKillFocus skips the end-of-edit report.
    m_bCancelled = true;
    GiveFocusToList();
  } else if (character == VK_RETURN) {
    GiveFocusToList();
  }
}

void CInPlaceCombo::OnCloseUp() { GiveFocusToList(); }

void CInPlaceCombo::GiveFocusToList() {
  // Only the first end of an edit is acted on.
  if (!m_bEditing) return;
  if (m_pList && m_pList->GetView()) m_pList->GetView()->FocusList();
  // Taking the focus away ends the edit; end it here too when the focus
  // change is not reported (no window system focus, headless).
  OnKillFocus();
}

void CInPlaceCombo::OnKillFocus() {
  // This guard makes the reported focus loss that follows GiveFocusToList a no-op, so each edit
  // reports once.
  if (!m_bEditing) return;
  m_bEditing = false;
  CComboListCtrl* list = m_pList;
  if (!m_bCancelled && list) {
    SListEditInfo info;
    info.idFrom = m_nID;
    info.iItem = m_nItem;
    info.iSubItem = m_nSubItem;
    info.pszText = GetWindowText();
    info.cchTextMax = static_cast<int>(info.pszText.size());
    list->OnEndLabelEdit(info);
  }
  if (!list) return;
  // The window closes once the handlers that ended the edit have returned.
  uint64_t generation = m_nWindowGeneration;
  // The weak pointer expires when the editor is destroyed, so the queued call never touches a
  // freed object.
  list->Loop().PostCall([this, alive = std::weak_ptr<int>(m_alive), generation] {
    if (!alive.expired() && m_nWindowGeneration == generation) CloseWindow();
  });
}

int CInPlaceCombo::SelectString(const std::string& text) {
  for (size_t i = 0; i < m_lstItems.size(); ++i) {
    // Comparing only text.size() characters makes this a prefix match; empty text matches the
    // first choice.
    if (strncasecmp(m_lstItems[i].c_str(), text.c_str(), text.size()) == 0) return SetCurSel(static_cast<int>(i));
  }
  return -1;
}

int CInPlaceCombo::SetCurSel(int index) {
  m_nCurSel = index >= 0 && index < static_cast<int>(m_lstItems.size()) ? index : -1;
  if (m_pFace) m_pFace->SelectionChanged(m_nCurSel);
  return m_nCurSel;
}

// The result is the selected choice, not typed text.
std::string CInPlaceCombo::GetWindowText() const { return m_nCurSel >= 0 ? m_lstItems[m_nCurSel] : std::string(); }

void CInPlaceCombo::CloseWindow() {
  m_bEditing = false;
  m_bHasWindow = false;
  if (IInPlaceComboFace* face = m_pFace) {
    // The pointer is cleared before DestroyFace, so a nested CloseWindow cannot destroy the same
    // face twice.
    m_pFace = nullptr;
    face->DestroyFace();
  }
}
