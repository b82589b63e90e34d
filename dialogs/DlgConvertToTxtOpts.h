#pragma once

// "Stream Format Definition" (dialog 130): which stream commands the text
// conversion writes, one checked row per command of the library's table.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Dialog.h"
#include "ui/KVListCtrl.h"

// The command table the dialog reads and writes (the stream-format
// library's in the program).
class ICommandTable {
 public:
  virtual ~ICommandTable() = default;
  virtual int32_t GetCommandsCount() const = 0;
  virtual int32_t GetCommandByIdx(int32_t index) const = 0;
  virtual int32_t GetCommandStatus(int32_t id) const = 0;
  // -1 when the id has no description.
  virtual int32_t GetCommandDiscription(int32_t id, std::string& text) const = 0;
  virtual void SetCommandStatus(int32_t id, bool status) = 0;
};

// The stream-format library's table.
ICommandTable& LibraryCommandTable();

class CDlgConvertToTxtOpts : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 130;
  static constexpr uint32_t IDC_COMMANDS = 1001;
  static constexpr uint32_t IDC_SELECT = 1077;
  static constexpr uint32_t IDC_UNSELECT = 1081;
  static constexpr uint32_t IDC_SELECT_ALL = 1082;
  static constexpr uint32_t IDC_UNSELECT_ALL = 1083;

  explicit CDlgConvertToTxtOpts(CWindow& parent, ICommandTable& table = LibraryCommandTable());

  // One row "%3d - %s" (id, description) per command with a status and a
  // description, checked when the status is 1.
  void OnInitDialog() override;
  bool OnCommand(uint32_t id) override;
  // The command-table id of a row.
  int32_t GetItemData(int row) const { return m_aIds.at(static_cast<size_t>(row)); }

  CKVListCtrl m_list{*this, IDC_COMMANDS};

 protected:
  void OnOK() override;

 private:
  // Checks (or clears) every row, or only the selected ones.
  void CheckRows(bool check, bool selectedOnly);

  ICommandTable& m_table;
  std::vector<int32_t> m_aIds;
};
