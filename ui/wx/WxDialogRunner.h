#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

#include "ui/DialogRunner.h"

class CDialogFace;
class wxWindow;

// Runs modal dialogs with their faces: the face registered for the model's
// class is made, shown over the active window and waited for in a nested
// event loop while the other windows are disabled. A dialog without a
// registered face runs headless.
class CWxDialogRunner : public IDialogRunner {
 public:
  using FaceMaker = std::function<std::unique_ptr<CDialogFace>(CDialog& model, wxWindow* parent)>;
  // Tests answer the dialog here instead of a user: the face is shown, the
  // handler drives it, and a dialog still open afterwards is cancelled.
  using ShownHandler = std::function<void(CDialogFace& face)>;

  template <class TModel, class TFace>
  void Register() {
    m_makers[std::type_index(typeid(TModel))] = [](CDialog& model, wxWindow* parent) -> std::unique_ptr<CDialogFace> {
      return std::make_unique<TFace>(static_cast<TModel&>(model), parent);
    };
  }
  void SetShownHandler(ShownHandler handler) { m_shown = std::move(handler); }

  int RunModal(CDialog& dialog) override;

 private:
  std::map<std::type_index, FaceMaker> m_makers;
  ShownHandler m_shown;
  CHeadlessDialogRunner m_headless;
};
