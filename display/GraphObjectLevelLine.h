#pragma once

#include "display/GraphDragObject.h"

// A horizontal level line across the plot; modes 2 and 3 add its mirror
// about the plot's middle.
class CGraphObjectLevelLine : public CGraphDragObject {
 public:
  static constexpr int kOwnerId = 16;

  bool HitTest(SPoint point) const override;
  void DrawShape(IDisplayPainter& dc) override;

  virtual int Attach(CKVEventListener* listener) { return SetOwner(listener, kOwnerId); }
  virtual void SetMode(int mode);
  int Mode() const { return m_mode; }

 private:
  int m_mode = 0;
};
