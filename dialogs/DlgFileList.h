#pragma once

#include <string>
#include <vector>

#include "ui/Dialog.h"

// One open document offered for a list conversion: its frame and title (the
// document's path). A frame left out of the choice is set to kNoWindow.
struct SFileListEntry {
  WindowHandle window = kNoWindow;
  std::string title;
};

// What the face shows of the selection.
class IDlgFileListView {
 public:
  virtual ~IDlgFileListView() = default;
  virtual void SelectionChanged() = 0;
};

// "Select files for conversion": the open documents whose extension is
// among the wanted ones; OK keeps only the chosen ones in the caller's
// array. In automatic mode every row is chosen and the dialog closes itself
// after 10 ms.
class CDlgFileList : public CDialog {
 public:
  static constexpr uint32_t IDD = 103;
  static constexpr uint32_t IDC_FILE_LIST = 1001;
  static constexpr uint32_t kAutoTimer = 1;

  // extensions: such as ".map" or ".mpx|.map" (a title's extension is looked up in it).
  CDlgFileList(IEventLoop& loop, std::vector<SFileListEntry>& entries, bool automatic, std::string extensions);

  void SetView(IDlgFileListView* view) { m_pView = view; }
  int GetRowCount() const { return static_cast<int>(m_aRows.size()); }
  const std::string& GetRowText(int row) const { return m_aRows[static_cast<size_t>(row)].title; }
  bool IsRowSelected(int row) const { return m_aRows[static_cast<size_t>(row)].selected; }
  void SetRowSelected(int row, bool selected);

 protected:
  void OnOK() override;
  void OnTimer(uint32_t id) override;
  void OnDestroy() override { m_pView = nullptr; }

 private:
  struct SRow {
    std::string title;
    WindowHandle window;
    bool selected = false;
  };
  std::vector<SFileListEntry>& m_aEntries;
  std::vector<SRow> m_aRows;
  IDlgFileListView* m_pView = nullptr;
};
