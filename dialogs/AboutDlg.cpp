#include "dialogs/AboutDlg.h"

#include "platform/ProgramVersion.h"

CAboutDlg::CAboutDlg(CWindow& parent) : CDialog(parent, kTemplate) { SetWindowText("About Sorvale"); }

std::string CAboutDlg::VersionLine() { return std::string("Sorvale Application Version ") + kProgramVersionText; }

std::string CAboutDlg::CopyrightLine() { return "Copyright (C) the Sorvale developers"; }
