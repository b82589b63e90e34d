#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/ComboListCtrl.h"

// The window of the in-place editor (the face).
class IInPlaceComboFace {
 public:
  virtual ~IInPlaceComboFace() = default;
  virtual void SelectionChanged(int index) = 0;
  // The window goes; the face must forget the combo.
  virtual void DestroyFace() = 0;
};

// Keys the editor keeps from the dialog around the list.
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;

// The drop-down editor of the cells of a CComboListCtrl, which owns it; its
// window lives only while a cell is edited.
class CInPlaceCombo {
 public:
  CInPlaceCombo() = default;
  ~CInPlaceCombo();
  CInPlaceCombo(const CInPlaceCombo&) = delete;
  CInPlaceCombo& operator=(const CInPlaceCombo&) = delete;

  // Starts one edit. An edit still running is ended first and a window
  // still open is closed, so each edit has its own window and choices.
  bool OpenEdit(uint32_t style, const SRect& rect, CComboListCtrl& parent, uint32_t id, int row, int column,
                const CStringList& choices, const std::string& text, int selection);

  // Events of the window.
  void OnKeyDown(int key);
  void OnChar(int character);
  void OnCloseUp();
  void OnKillFocus();
  void OnSelect(int index) { m_nCurSel = index; }

  // Selects the first choice that begins with the text, ignoring case; -1 when none.
  int SelectString(const std::string& text);
  int SetCurSel(int index);
  int GetCurSel() const { return m_nCurSel; }
  // The selected choice, or empty.
  std::string GetWindowText() const;

  bool HasWindow() const { return m_bHasWindow; }
  bool IsEditing() const { return m_bEditing; }
  void SetFace(IInPlaceComboFace* face) { m_pFace = face; }
  // Closes the window now (the posted WM_CLOSE).
  void CloseWindow();

  int m_nItem = -1;
  int m_nSubItem = -1;
  bool m_bCancelled = false;
  std::string m_sInitialText;
  CStringList m_lstItems;
  SRect m_rect;
  uint32_t m_dwStyle = 0;
  uint32_t m_nID = 0;

 private:
  void GiveFocusToList();

  CComboListCtrl* m_pList = nullptr;
  IInPlaceComboFace* m_pFace = nullptr;
  int m_nCurSel = -1;
  bool m_bHasWindow = false;
  bool m_bEditing = false;
  uint64_t m_nWindowGeneration = 0;
  uint64_t m_nWindowsMade = 0;                              // tells a late close from a current window
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // expires when the editor goes
};
