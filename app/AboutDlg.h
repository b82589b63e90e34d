#pragma once

// CAboutDlg: the About box (dialog 99, "About Sorvale"): the program's
// version line and who makes it. OK closes it.

#include <string>
#include <vector>

#include "ui/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 99;

  explicit CAboutDlg(IEventLoop& loop);

  // "Sorvale Application Version 5.1.10".
  static std::string VersionLine();
  // The lines under the version line: copyright and contact.
  static std::vector<std::string> InfoLines();
};
