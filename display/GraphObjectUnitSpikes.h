#pragma once

#include "display/GraphDragObject.h"

// What a unit template needs of its adapter.
class IUnitTemplateHost {
 public:
  virtual ~IUnitTemplateHost() = default;
  // Whether the point lies on the segments of the unit (within the tolerances).
  virtual bool HitTestUnitTemplate(SPoint point, int unit, int toleranceX, int toleranceY) const = 0;
  // The next adapter draw moves the unit's segments to the template's position.
  virtual void SetXDirty() = 0;
};

// The draggable template of one unit of a sorted-segment adapter. Its
// relative x is left free: the segments may be grabbed anywhere along them.
class CGraphObjectUnitSpikes : public CGraphDragObject {
 public:
  CGraphObjectUnitSpikes(IUnitTemplateHost* adapter = nullptr, int unit = 0) : m_adapter(adapter), m_unit(unit) {}

  bool HitTest(SPoint point) const override;
  void DrawShape(IDisplayPainter& dc) override;
  void Erase(IDisplayPainter& dc) override;
  void CommitPosition() override;

  int Unit() const { return m_unit; }

 private:
  IUnitTemplateHost* m_adapter;
  int m_unit;
};
