/*
 * Builds the wx face of the stream format definition model: a CKVListCtrlFace over the model's
 * m_list fills most of the dialog, with four buttons below it. The list face is held in the public
 * list member, so it lives as long as this dialog face.
 */
#include "dialogs/wx/DlgConvertToTxtOptsFace.h"

#include <wx/button.h>
#include <wx/sizer.h>

CDlgConvertToTxtOptsFace::CDlgConvertToTxtOptsFace(CDlgConvertToTxtOpts& model, wxWindow* parent)
    : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  list = std::make_unique<CKVListCtrlFace>(model.m_list, dialog);
  list->Widget()->SetMinSize(wxSize(520, 320));
  // The check boxes of this toolkit need a little more than the box column's width.
  list->Widget()->SetColumnWidth(0, 34);
  controls->Add(list->Widget(), 1, wxEXPAND | wxBOTTOM, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Each button's window id is the model's command id.
  for (auto [id, label] : {std::pair{CDlgConvertToTxtOpts::IDC_SELECT, "Select"},
                           std::pair{CDlgConvertToTxtOpts::IDC_UNSELECT, "Unselect"},
                           std::pair{CDlgConvertToTxtOpts::IDC_SELECT_ALL, "Select All"},
                           std::pair{CDlgConvertToTxtOpts::IDC_UNSELECT_ALL, "Unselect All"}}) {
    buttons->Add(new wxButton(dialog, static_cast<int>(id), label), 0, wxRIGHT, 6);
  }
  controls->Add(buttons, 0);
  Finish(controls);
}
