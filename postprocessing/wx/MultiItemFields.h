#pragma once

// Drawing of the fields of the dialogs that edit several items at once.

#include <wx/checkbox.h>
#include <wx/window.h>

#include "postprocessing/DlgConversionChannelProperties.h"

// Plain (white, black text) when the items agree or the field was edited,
// else light grey with dark grey text: the value shown is the first item's.
inline void ShowAgreement(wxWindow* edit, bool plain) {
  using Dlg = CDlgConversionChannelProperties;
  auto colour = [](uint32_t rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
  edit->SetBackgroundColour(colour(plain ? Dlg::kPlainBackground : Dlg::kGreyBackground));
  edit->SetForegroundColour(plain ? *wxBLACK : colour(Dlg::kGreyText));
  edit->Refresh();
}

inline wxCheckBoxState ToWxCheck(ECheckState state) {
  switch (state) {
    case ECheckState::eChecked: return wxCHK_CHECKED;
    case ECheckState::eIndeterminate: return wxCHK_UNDETERMINED;
    default: return wxCHK_UNCHECKED;
  }
}
