#pragma once

// The About box (dialog 99): the program's name and version.

#include <string>

#include "ui/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 99;

  explicit CAboutDlg(CWindow& parent);

  // "Sorvale Application Version 5.1.10".
  static std::string VersionLine();
  static std::string CopyrightLine();
};
