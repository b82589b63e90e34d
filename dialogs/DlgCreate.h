#pragma once

#include <string>
#include <vector>

#include "ui/Dialog.h"

// What the report window's face shows of its lines.
class IDlgCreateView {
 public:
  virtual ~IDlgCreateView() = default;
  virtual void LineAdded(const std::string& line) = 0;
  virtual void LinesCleared() = 0;
};

// The report window "File creating report": the report lines in the order
// they came. It lives as long as its owner; its buttons only hide it, and
// the next line shows it again.
class CDlgCreate : public CDialog {
 public:
  static constexpr uint32_t IDD = 107;
  static constexpr uint32_t IDC_REPORT_LIST = 1001;
  static constexpr uint32_t IDC_CLEAR_AND_CLOSE = 1016;

  explicit CDlgCreate(IEventLoop& loop);

  void SetView(IDlgCreateView* view) { m_pView = view; }
  // Appends the line and shows the window.
  void AddLine(const std::string& line);
  const std::vector<std::string>& GetLines() const { return m_aLines; }

  bool OnCommand(uint32_t id) override;

 protected:
  // "Close" and the close box hide the window and keep the lines.
  void OnOK() override { ShowWindow(SW_HIDE); }
  void OnCancel() override { ShowWindow(SW_HIDE); }

 private:
  std::vector<std::string> m_aLines;
  IDlgCreateView* m_pView = nullptr;
};
