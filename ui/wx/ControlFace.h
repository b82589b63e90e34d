#pragma once

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/window/Window.h"

// Base of the faces of controls: joins a control model to its wx widget.
// The widget belongs to its wx parent and may go first (the face then
// forgets it); the model may go first too (the face then forgets the model).
// Handlers are bound with the face as wxEvtHandler, so they unbind
// themselves when the face goes.
template <class TModel, class TWidget>
class CControlFace : public wxEvtHandler, public IWindowFace {
 public:
  CControlFace(TModel& model, TWidget* widget) : m_model(&model), m_widget(widget) { m_model->SetFace(this); }
  ~CControlFace() override {
    if (m_model && m_model->GetFace() == this) m_model->SetFace(nullptr);
  }
  CControlFace(const CControlFace&) = delete;
  CControlFace& operator=(const CControlFace&) = delete;

  TWidget* Widget() const { return m_widget.get(); }
  TModel* Model() const { return m_model; }

  void ShowFace(int showCommand) override {
    if (m_widget) m_widget->Show(showCommand != SW_HIDE);
  }
  void EnabledChanged(bool enabled) override {
    if (m_widget) m_widget->Enable(enabled);
  }
  void Invalidate() override {
    if (m_widget) m_widget->Refresh();
  }
  void WindowDestroyed() override {
    ModelGone();
    m_model = nullptr;
  }

 protected:
  // The model is going: drop every pointer it holds to the face.
  virtual void ModelGone() {}

  TModel* m_model;
  wxWeakRef<TWidget> m_widget;
};

// The window of a list control where its rows are drawn and clicked (the
// tallest child; the header is the other one), or the list itself.
inline wxWindow* RowsWindowOf(wxWindow* list) {
  wxWindow* rows = nullptr;
  for (wxWindow* child : list->GetChildren()) {
    if (!rows || child->GetSize().y > rows->GetSize().y) rows = child;
  }
  return rows ? rows : list;
}

// UTF-8 texts of the models to and from wx strings.
inline wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
inline std::string FromWx(const wxString& text) { return std::string(text.utf8_str()); }
