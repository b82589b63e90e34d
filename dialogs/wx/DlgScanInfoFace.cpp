/*
 * Shows a scan result: a static text holding the model's path above a horizontally scrollable list
 * box. The list box is filled once here from the model's lines. It takes proportion 1, so it
 * receives any extra height. Finish adds the OK flag.
 */
#include "dialogs/wx/DlgScanInfoFace.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/wx/ControlFace.h"

CDlgScanInfoFace::CDlgScanInfoFace(CDlgScanInfo& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  controls->Add(new wxStaticText(dialog, static_cast<int>(CDlgScanInfo::IDC_PATH), ToWx(model.m_sPath)), 0,
                wxBOTTOM, 6);
  lines = new wxListBox(dialog, static_cast<int>(CDlgScanInfo::IDC_LINES), wxDefaultPosition, wxSize(560, 260), 0,
                        nullptr, wxLB_HSCROLL);
  for (const std::string& line : model.Lines()) lines->Append(ToWx(line));
  controls->Add(lines, 1, wxEXPAND);
  Finish(controls, wxOK);
}
