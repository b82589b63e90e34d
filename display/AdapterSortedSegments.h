#pragma once

#include <array>
#include <string>

#include "display/AdapterSegmented.h"
#include "display/GraphObjectUnitSpikes.h"

// The adapter of one spike channel in the segmentation-results window: one
// draggable template per unit whose horizontal position shifts the unit's
// segments, and a title made of the channel's detection settings. For a
// continuous-digital channel (template kind 1) the templates' positions
// edit the unit offsets T1, T2, T3 and L.
class CAdapterSortedSegments : public CAdapterSegmented, public IUnitTemplateHost {
 public:
  enum ETemplateKind { eKindRms = 0, eKindContDigit = 1 };
  // Units whose templates carry T1, T2, T3 and L.
  static constexpr int kOffsetUnits = 4;

  struct SOffsets {
    float T1 = 0, T2 = 0, T3 = 0, L = 0;
    bool operator==(const SOffsets&) const = default;
  };

  CAdapterSortedSegments();
  ~CAdapterSortedSegments() override;

  // "Pre .., Post .., name" (RMS), "Length .., name", or while the templates
  // are editable "T1 .., T2 .., T3 .., L .., Length .., name".
  void BuildTitle() override;
  // Each unit's segments start at its template's pixel position.
  bool ComputeX() override;
  // One template per drawn unit (editable from now on), then the base's objects.
  bool CreateDragObjects() override;

  // Whether the point lies on a kept segment of the unit (|dx| <= tx, |dy| < ty),
  // while the templates are editable and the unit is drawn.
  bool HitTestUnitTemplate(SPoint point, int unit, int toleranceX, int toleranceY) const override;
  void SetXDirty() override { SetXDirtyFlag(); }

  void SetTemplatesEditable(bool editable) { m_templatesEditable = editable ? 1 : 0; }
  bool AreTemplatesEditable() const { return m_templatesEditable != 0; }
  void SetTemplateKind(int kind) { m_templateKind = kind; }
  int GetTemplateKind() const { return m_templateKind; }
  // The offsets (ms) the window gave the channel.
  void SetOffsets(const SOffsets& offsets) { m_offsets = offsets; }
  const SOffsets& GetOffsets() const { return m_offsets; }

  // The template of a unit, null when none was made.
  CGraphObjectUnitSpikes* GetUnitTemplate(int unit) const;
  // Whether CreateDragObjects made the templates.
  bool HasUnitTemplates() const;
  // Relative horizontal position of a unit's template in the plot (0 at
  // the left edge, 1 at the right; not limited), 0 without a template.
  double TemplateRelativeX(int unit) const;
  // Pixel column of a unit's template (the drag offset included).
  int TemplatePixelX(int unit) const;
  // The given offsets moved by the templates: T := T - length * x(u), u = 1..4.
  SOffsets EditedOffsets(double lengthMs) const;

 private:
  int m_templatesEditable = 0;
  int m_templateKind = eKindRms;
  SOffsets m_offsets;
  std::array<CGraphObjectUnitSpikes*, kUnits> m_unitTemplates{};  // owned by the graph objects
};
