#pragma once

// What the header face shows: the check box of the first column.
class IKVHeaderFace {
 public:
  virtual ~IKVHeaderFace() = default;
  virtual void CheckBoxChanged(bool shown, bool checked) = 0;
};

// The header of a CKVListCtrl: the first column's header carries a check
// box that shows whether every item is checked.
class CKVHeaderCtrl {
 public:
  void SetFace(IKVHeaderFace* face) { m_pFace = face; }
  void SetCheck(int state);
  int GetCheck() const { return m_nCheckState; }
  void ShowCheckBox(bool show);
  bool IsCheckBoxShown() const { return m_bCheckBoxShown; }

 private:
  void Show() const;

  int m_nCheckState = 0;
  bool m_bCheckBoxShown = false;
  IKVHeaderFace* m_pFace = nullptr;
};
