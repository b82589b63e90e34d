#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/ListCtrlModel.h"
#include "ui/Rect.h"

class CInPlaceCombo;

// Messages of the list to its parent. Their lParam points to data that is
// valid only during the SendMessage call.
inline constexpr uint32_t WM_APP = 0x8000;
// wParam the clicked column, lParam a CStringList* the parent fills with the choices.
inline constexpr uint32_t WM_COMBOLIST_SETITEMS = WM_APP + 0x3FC;
// wParam the list's control id, lParam an SListEditInfo* of the edited cell.
inline constexpr uint32_t WM_COMBOLIST_CELL_EDITED = WM_APP + 0x3FD;

using CStringList = std::vector<std::string>;

// The end of an in-place edit.
struct SListEditInfo {
  uint32_t idFrom = 0;
  int iItem = -1;
  int iSubItem = -1;
  std::string pszText;
  int cchTextMax = 0;
};

// Window styles of the in-place combo.
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t kDefaultComboStyle = 0x508008C3;

// The shown list (the face): geometry in client pixels and the in-place
// editor's window. Without one the model lays rows out itself.
class IComboListView {
 public:
  virtual ~IComboListView() = default;
  // Bounds of the whole row (all columns), as scrolled now.
  virtual bool GetItemBounds(int row, SRect& rect) const = 0;
  virtual SRect GetClientRect() const = 0;
  virtual int HitTest(SPoint point) const = 0;
  // Scrolls horizontally by about dx pixels; returns how far it really scrolled.
  virtual int Scroll(int dx) = 0;
  virtual bool EnsureVisible(int row) = 0;
  virtual void CellChanged(int row, int column) = 0;
  // Creates the window of the in-place editor over rect; false when it cannot.
  virtual bool CreateComboWindow(CInPlaceCombo& combo, const SRect& rect, uint32_t style) = 0;
  virtual void FocusList() = 0;
};

// A report list in which chosen columns are edited in place with a
// drop-down list of choices that the parent gives (WM_COMBOLIST_SETITEMS);
// the parent hears of every edited cell (WM_COMBOLIST_CELL_EDITED).
class CComboListCtrl : public CControl, public CListCtrlModel {
 public:
  static constexpr int kHeadlessRowHeight = 17;
  static constexpr int kMinEditWidth = 10;
  static constexpr int kMaxDropRows = 10;

  CComboListCtrl(CWindow& parent, uint32_t id);
  ~CComboListCtrl() override;

  void SetView(IComboListView* view) { m_pView = view; }
  IComboListView* GetView() const { return m_pView; }
  // Headless client area.
  void SetClientSize(int width, int height) { m_headlessClient = {0, 0, width, height}; }

  void SetComboColumn(int column, bool enable);
  bool IsComboColumn(int column) const;
  void EnableHScroll(bool enable);
  void EnableVScroll(bool enable);
  uint32_t GetComboStyle() const { return m_dwComboStyle; }

  bool CellFromPoint(const SPoint& point, int* row, int* column) const;
  void GetCellRect(int column, int row, SRect& rect);
  void RevealColumn(int column, SRect& rect);
  CInPlaceCombo* BeginComboEdit(int row, int column, const CStringList& choices, const std::string& text,
                                int selection);
  // The list's in-place editor, null before the first edit.
  CInPlaceCombo* InPlaceCombo() const { return m_pCombo.get(); }

  // A left click in the client area. False: the list's own handling
  // (selecting the row) should run.
  bool OnLButtonDown(SPoint point, bool shift, bool control);
  // What the list itself does with a click it does not take (headless).
  void DefaultClick(SPoint point);
  // A scroll of the list ends an open edit.
  void OnScroll();
  // The in-place editor ended an edit that was not cancelled.
  void OnEndLabelEdit(const SListEditInfo& info);

  // Row state as the user changed it in the face.
  void SetSelected(int row, bool selected) { StoreSelected(row, selected); }
  void SetFocused(int row) { StoreFocused(row); }
  void SetCellText(int row, int column, const std::string& text);
  int GetScrollX() const { return m_headlessScrollX; }

 private:
  bool ItemBounds(int row, SRect& rect) const;
  SRect ClientRect() const;
  int HitTestRow(SPoint point) const;

  std::list<int> m_lstComboColumns;
  uint32_t m_dwComboStyle = kDefaultComboStyle;
  IComboListView* m_pView = nullptr;
  std::unique_ptr<CInPlaceCombo> m_pCombo;
  SRect m_headlessClient{0, 0, 400, 200};
  int m_headlessScrollX = 0;
};
