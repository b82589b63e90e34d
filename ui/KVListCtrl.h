#pragma once

#include <cstdint>

#include "ui/Control.h"
#include "ui/KVHeaderCtrl.h"
#include "ui/ListCtrlModel.h"

// Posted to the list's parent after every change of an item while
// notification is on: wParam the list's control id, lParam the item.
inline constexpr uint32_t WM_KVLIST_CHECK_CHANGED = WM_USER + 0x106;
// Extended style: items carry check boxes.
inline constexpr uint32_t LVS_EX_CHECKBOXES = 0x4;

// What the list face shows of the items.
class IKVListFace {
 public:
  virtual ~IKVListFace() = default;
  virtual void ItemCheckChanged(int row, bool checked) = 0;
};

// A list with item check boxes whose first column header carries a check
// box of its own: clicking it checks or clears every item, and it shows
// whether there are items and all of them are checked.
class CKVListCtrl : public CControl, public CListCtrlModel {
 public:
  CKVListCtrl(CWindow& parent, uint32_t id) : CControl(parent, id) {}

  void SetView(IKVListFace* face) { m_pFace = face; }
  CKVHeaderCtrl& GetHeaderCtrl() { return m_HeaderCtrl; }

  void SetNotifyParent(bool enable) { m_bNotifyParent = enable; }
  // Adding and removing items also updates the header box.
  int InsertItem(int index, const std::string& text);
  bool DeleteItem(int index);
  void DeleteAllItems();
  // Replaces the extended style, returns the previous one; the header box
  // shows exactly when items have check boxes.
  uint32_t SetExtendedStyle(uint32_t style);
  uint32_t GetExtendedStyle() const { return m_dwExStyle; }

  void CheckAll(bool check);
  void CheckAllItems() { CheckAll(true); }
  void UncheckAllItems() { CheckAll(false); }
  bool SetCheck(int row, bool check);
  bool GetCheck(int row) const { return IsChecked(row); }
  // Selection and focus as the user changed them.
  void SetSelected(int row, bool selected);
  void SetFocused(int row);

  // A click on header item (button 0 left, 1 right, 2 middle).
  void OnHeaderItemClick(int item, int button);
  // Any change of an item: its check box, selection, focus or text.
  void OnItemChanged(int item);

 private:
  void UpdateHeaderCheck();

  CKVHeaderCtrl m_HeaderCtrl;
  bool m_bNotifyParent = false;
  uint32_t m_dwExStyle = 0;
  IKVListFace* m_pFace = nullptr;
};
