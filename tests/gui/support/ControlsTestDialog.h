/*
 * Declares the test dialog's model, with public controls, edit ids and logs of received
 * notifications for tests to inspect, and its face, which owns one toolkit face per control.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/ComboBoxWidth.h"
#include "ui/ComboListCtrl.h"
#include "ui/HScrollListBox.h"
#include "ui/KVListCtrl.h"
#include "ui/ModelessDialog.h"
#include "ui/wx/ComboBoxWidthFace.h"
#include "ui/wx/ComboListCtrlFace.h"
#include "ui/wx/DialogFace.h"
#include "ui/wx/HScrollListBoxFace.h"
#include "ui/wx/KVListCtrlFace.h"

// A dialog with every common control and two validated edits, as the
// program's dialogs use them.
class CControlsTestDialog : public CModelessDialog {
 public:
  // Each member control below gets one of these ids, and the face also gives the two edit ids to
  // its text controls.
  static constexpr uint32_t kMappingList = 1001;
  static constexpr uint32_t kChannelList = 1002;
  static constexpr uint32_t kFileList = 1003;
  static constexpr uint32_t kUnitCombo = 1004;
  static constexpr uint32_t kSizeEdit = 1010;
  static constexpr uint32_t kRateEdit = 1011;

  CControlsTestDialog(IEventLoop& loop, CControlsTestDialog** owner);
  ~CControlsTestDialog() override;

  // The values the dialog ends with, kept when the dialog deletes itself.
  struct SValues {
    int size = 0;
    double rate = 0;
  };
  // While this stays null the destructor writes nothing; once set, it must point to storage that
  // is still alive when the dialog is destroyed.
  SValues* m_pFinalValues = nullptr;

  CComboListCtrl m_mapping{*this, kMappingList};
  CKVListCtrl m_channels{*this, kChannelList};
  CHScrollListBox m_files{*this, kFileList};
  CComboBoxWidth m_units{*this, kUnitCombo};
  // These are the starting values of the two validated edits, which DoDataExchange reads and
  // writes.
  int m_nSize = 150;
  double m_dRate = 24.0;

  // OnMessage fills these logs in arrival order.
  std::vector<int> choicesAsked;
  std::vector<SListEditInfo> cellsEdited;
  std::vector<std::pair<uintptr_t, intptr_t>> checkChanges;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;
};

class CControlsTestDialogFace : public CDialogFace {
 public:
  CControlsTestDialogFace(CControlsTestDialog& model, wxWindow* parent);

  std::unique_ptr<CComboListCtrlFace> mapping;
  std::unique_ptr<CKVListCtrlFace> channels;
  std::unique_ptr<CHScrollListBoxFace> files;
  std::unique_ptr<CComboBoxWidthFace> units;
};
