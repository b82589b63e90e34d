/*
 * Supplies the About dialog: the constructor titles it on its template, and two static functions
 * return the version line and the fixed information lines.
 */
#include "app/AboutDlg.h"

#include "platform/ProgramVersion.h"

CAboutDlg::CAboutDlg(IEventLoop& loop) : CDialog(loop, kTemplateId) { SetWindowText("About Sorvale"); }

std::string CAboutDlg::VersionLine() { return std::string("Sorvale Application Version ") + kSorvaleVersion; }

std::vector<std::string> CAboutDlg::InfoLines() {
  return {"Copyright (C) the Sorvale developers", "Converts and post-processes multichannel recordings",
          "(map and list files to text, matrices, MATLAB, Plexon, WAVE and map files)."};
}
