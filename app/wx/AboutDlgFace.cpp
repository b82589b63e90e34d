/*
 * Lays out the About box from its model: an information icon beside a bold version line and the
 * info lines below it, with only OK left visible.
 */
#include "app/wx/AboutDlgFace.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/AboutDlg.h"
#include "ui/wx/ControlFace.h"

CAboutDlgFace::CAboutDlgFace(CAboutDlg& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The icon sits at the top with a 12-pixel gap to the text.
  row->Add(new wxStaticBitmap(dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
           wxALIGN_TOP | wxRIGHT, 12);
  auto* lines = new wxBoxSizer(wxVERTICAL);
  auto* version = new wxStaticText(dialog, wxID_ANY, ToWx(CAboutDlg::VersionLine()));
  version->SetFont(version->GetFont().Bold());
  lines->Add(version, 0, wxBOTTOM, 8);
  for (const std::string& line : CAboutDlg::InfoLines())
    lines->Add(new wxStaticText(dialog, wxID_ANY, ToWx(line)), 0, wxBOTTOM, 2);
  row->Add(lines, 1, wxEXPAND);
  Finish(row);
  // The box has only OK.
  if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) cancel->Hide();
  dialog->Layout();
}
