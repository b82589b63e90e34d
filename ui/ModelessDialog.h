#pragma once

#include <functional>

#include "ui/Dialog.h"

// Base of the modeless dialogs: made with new, destroyed with their window.
// OK validates and then destroys the window, Cancel, Escape and the close
// box destroy it without data exchange. When the window is gone the owner's
// pointer to the dialog is cleared and the object deletes itself, once no
// handler of it is running. An owner tests its pointer before use and never
// deletes the dialog.
class CModelessDialog : public CDialog {
 public:
  // ownerRef: the owner's pointer to this dialog, or null.
  template <class TDialog>
  CModelessDialog(IEventLoop& loop, uint32_t templateId, TDialog** ownerRef)
      : CDialog(loop, templateId), m_ppOwnerRef(ClearerOf(ownerRef)) {}
  template <class TDialog>
  CModelessDialog(CWindow& parent, uint32_t templateId, TDialog** ownerRef)
      : CDialog(parent, templateId), m_ppOwnerRef(ClearerOf(ownerRef)) {}

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  // Runs after the window is gone, before the object is deleted.
  virtual void PostNcDestroy();

 private:
  template <class TDialog>
  static std::function<void()> ClearerOf(TDialog** ownerRef) {
    if (!ownerRef) return {};
    return [ownerRef] { *ownerRef = nullptr; };
  }

  std::function<void()> m_ppOwnerRef;  // clears the owner's pointer
};
