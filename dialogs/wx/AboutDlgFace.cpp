#include "dialogs/wx/AboutDlgFace.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/wx/ControlFace.h"

CAboutDlgFace::CAboutDlgFace(CAboutDlg& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxHORIZONTAL);
  controls->Add(new wxStaticBitmap(dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
                0, wxRIGHT, 12);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(dialog, wxID_ANY, ToWx(CAboutDlg::VersionLine())), 0, wxBOTTOM, 6);
  texts->Add(new wxStaticText(dialog, wxID_ANY, ToWx(CAboutDlg::CopyrightLine())), 0);
  // Proportion 1 gives the text column the width left over after the icon.
  controls->Add(texts, 1, wxALIGN_CENTER_VERTICAL);
  Finish(controls, wxOK);
}
