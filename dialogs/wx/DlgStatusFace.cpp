/*
 * Builds the status window's four lines (step text, file count, gauge and current file) and copies
 * the model's state into them through ShowState. ShowState runs once during construction and again
 * on every paint of the dialog, so a repaint brings the widgets up to date.
 */
#include "dialogs/wx/DlgStatusFace.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/wx/ControlFace.h"

CDlgStatusFace::CDlgStatusFace(CDlgStatus& model, wxWindow* parent) : CDialogFace(model, parent), m_status(model) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  step = new wxStaticText(dialog, static_cast<int>(CDlgStatus::IDC_STEP), "");
  fileCount = new wxStaticText(dialog, static_cast<int>(CDlgStatus::IDC_FILE_COUNT), "");
  // The range of 100 applies only until ShowState sets the model's range.
  progress = new wxGauge(dialog, static_cast<int>(CDlgStatus::IDC_PROGRESS), 100, wxDefaultPosition, wxSize(360, 18));
  currentFile = new wxStaticText(dialog, static_cast<int>(CDlgStatus::IDC_CURRENT_FILE), "");
  for (wxWindow* line : {static_cast<wxWindow*>(step), static_cast<wxWindow*>(fileCount),
                         static_cast<wxWindow*>(progress), static_cast<wxWindow*>(currentFile)}) {
    controls->Add(line, 0, wxEXPAND | wxBOTTOM, 6);
  }
  // ShowState runs before Skip, and Skip lets the dialog's own paint handling continue.
  dialog->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
    ShowState();
    event.Skip();
  });
  ShowState();
  // A flag of 0 asks Finish for no buttons.
  Finish(controls, 0);
}

void CDlgStatusFace::ShowState() {
  if (!Model()) return;
  step->SetLabel(ToWx(m_status.GetStepLine()));
  fileCount->SetLabel(ToWx(m_status.GetFileCountLine()));
  currentFile->SetLabel(ToWx(m_status.GetCurrentFileLine()));
  // Range and value are set only when they differ. The range is set first so the new position
  // falls inside it: with an old range of 100 and a model range of 500 at position 300, the range
  // becomes 500 before the value becomes 300.
  if (progress->GetRange() != m_status.GetRangeMax()) progress->SetRange(m_status.GetRangeMax());
  if (progress->GetValue() != m_status.GetPosition()) progress->SetValue(m_status.GetPosition());
}
