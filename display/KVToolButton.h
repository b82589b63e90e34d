#pragma once

#include <array>
#include <functional>
#include <string>

#include "display/BoundedList.h"
#include "display/GraphObject.h"

// A bitmap button drawn over a plot, with four looks.
class CKVToolButton : public CGraphObject {
 public:
  enum ELook { eNormal = 0, eDisabled = 1, eSelected = 2, eFocus = 3 };
  // Size of an image file; false when it cannot be read.
  using ImageSizer = std::function<bool(const std::string& file, int& width, int& height)>;
  static constexpr int kControlEventId = 13;

  void Release() override;
  bool HitTest(SPoint point) const override;
  int OnLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) override;
  int OnLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) override;
  int OnMouseMove(IDisplayPainter* window, unsigned flags, SPoint point) override { return 0; }
  void Draw(IDisplayPainter& dc) override;
  // The rectangle as large as the largest image, from the given top-left corner.
  void SetRect(IDisplayPainter* window, const SRect* rect) override;

  // Every image must load; false at the first that does not.
  virtual bool LoadImages(const std::string& normal, const std::string& focus, const std::string& disabled,
                          const std::string& selected, const ImageSizer& sizer);
  virtual void SetOwnerAdapter(CKVEventListener* adapter) { SetOwner(adapter, 0); }
  virtual void SetButtonID(int id) { m_buttonId = id; }
  virtual int GetButtonID() const { return m_buttonId; }
  virtual void SetDisabled() { SetLook(eDisabled); }
  virtual void SetFocusLook() { SetLook(eFocus); }
  virtual void SetNormal() { SetLook(eNormal); }
  virtual void SetSelected() { SetLook(eSelected); }

  int Look() const { return m_look; }
  // The rectangle of the largest image at the button's corner.
  SRect ImageRect() const;

 private:
  struct Image {
    std::string file;
    int width = 0;
    int height = 0;
  };
  void SetLook(ELook look) {
    m_look = look;
    m_redrawPending = true;
  }

  std::array<Image, 4> m_images;  // by look
  int m_buttonId = 0;
  uint8_t m_pressed = 0;
  int m_look = eNormal;
};

// Up to eight buttons (not owned) and the bounds around them.
class CKVToolButtonsContainer {
 public:
  static constexpr int kMaxButtons = 8;
  static constexpr int kOutOfRange = 57;

  int RemoveAt(int index);
  CKVToolButton* GetAt(int index) const;
  // -2 for null, 57 when full; 0.
  int Add(CKVToolButton* button);
  void UpdateBounds();
  // Inside the bounds: every button redraws; true.
  bool HitTest(SPoint point);
  void MarkAllForDraw();

  const SRect& Bounds() const { return m_bounds; }

 private:
  TBoundedList<CKVToolButton, kMaxButtons> m_buttons;
  SRect m_bounds;
};
