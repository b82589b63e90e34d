#pragma once

#include <memory>

#include "ui/wx/DialogFace.h"

class CComboListCtrlFace;
class CDlgConversionOptions;
enum class EConversionOptionsChange;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

// The workspace configurations dialog: the continuous, segmented and event
// channel lists with their check boxes (the event list with its Mapping
// drop-down), the two pass boxes, the template path and the file buttons.
class CDlgConversionOptionsFace : public CDialogFace {
 public:
  CDlgConversionOptionsFace(CDlgConversionOptions& model, wxWindow* parent);
  ~CDlgConversionOptionsFace() override;

  wxListCtrl* List(uint32_t id) const;
  CComboListCtrlFace* EventListFace() const { return m_eventFace.get(); }

 private:
  void OnModelChanged(EConversionOptionsChange change);
  void FillLists();
  void BindList(wxListCtrl* list, uint32_t id);
  void OnChecked(wxListEvent& event, uint32_t id, bool checked);
  CDlgConversionOptions* OptionsModel() const;

  CDlgConversionOptions* m_options;
  wxListCtrl* m_continuous = nullptr;
  wxListCtrl* m_segmented = nullptr;
  std::unique_ptr<CComboListCtrlFace> m_eventFace;
  wxStaticText* m_templatePath = nullptr;
  bool m_filling = false;
};
