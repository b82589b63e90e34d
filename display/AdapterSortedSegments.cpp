/*
 * Places each unit's kept segments at the column of its draggable template, builds the channel
 * title from the detection settings, and tests points against drawn segments. CreateDragObjects
 * must run before the templates exist; until then ComputeX skips units and the lookups fall back
 * to 0 or the plot's left edge. The templates belong to the graph objects; only raw pointers are
 * kept here.
 */
#include "display/AdapterSortedSegments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/PixelMath.h"
#include "recording/TraceFile.h"

namespace {

// snprintf truncates output beyond 511 characters and always ends it with a null, so the returned
// string stays bounded.
std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

CAdapterSortedSegments::CAdapterSortedSegments() = default;

CAdapterSortedSegments::~CAdapterSortedSegments() = default;

// A unit outside 0..kUnits-1 gets null rather than an out-of-range read.
CGraphObjectUnitSpikes* CAdapterSortedSegments::GetUnitTemplate(int unit) const {
  return unit >= 0 && unit < kUnits ? m_unitTemplates[static_cast<size_t>(unit)] : nullptr;
}

// Only drawn units need a template, so with no drawn unit the result is true.
bool CAdapterSortedSegments::HasUnitTemplates() const {
  for (int u = 0; u < kUnits; ++u) {
    if (IsUnitDrawn(u) && !GetUnitTemplate(u)) return false;
  }
  return true;
}

double CAdapterSortedSegments::TemplateRelativeX(int unit) const {
  const CGraphObjectUnitSpikes* unitTemplate = GetUnitTemplate(unit);
  return unitTemplate ? unitTemplate->RelativeX() : 0.0;
}

int CAdapterSortedSegments::TemplatePixelX(int unit) const {
  const CGraphObjectUnitSpikes* unitTemplate = GetUnitTemplate(unit);
  return unitTemplate ? unitTemplate->PixelX() : m_plot.left;
}

CAdapterSortedSegments::SOffsets CAdapterSortedSegments::EditedOffsets(double lengthMs) const {
  // Units 1 to 4 carry T1, T2, T3 and L. Example: T1 = 5 ms, length 2 ms, template of unit 1 at
  // 0.25 of the plot gives 5 - 2 * 0.25 = 4.5.
  auto moved = [&](float offset, int unit) { return static_cast<float>(offset - lengthMs * TemplateRelativeX(unit)); };
  return {moved(m_offsets.T1, 1), moved(m_offsets.T2, 2), moved(m_offsets.T3, 3), moved(m_offsets.L, 4)};
}

bool CAdapterSortedSegments::ComputeX() {
  for (int u = 0; u < kUnits; ++u) {
    // Units not flagged as shown keep their earlier x positions.
    if (!IsUnitShownFlag(u)) continue;
    const CGraphObjectUnitSpikes* unitTemplate = GetUnitTemplate(u);
    if (!unitTemplate) {
      TraceWriteTimed("Wrong m_pDragObjUnitSpikes0");
      continue;
    }
    const int start = unitTemplate->PixelX();
    CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
    for (int j = 0; j < queue.GetCount(); ++j) {
      SPointItem* item = queue.ItemAt(j);
      if (!item->points) continue;
      PlaceFrom(*item, start);
      // Marks the item for redrawing at its new place.
      item->drawPending = 1;
    }
  }
  return true;
}

void CAdapterSortedSegments::BuildTitle() {
  const CAdapterSegmentedParams* p = GetSegmentedParams();
  if (!p) return;
  const char* name = p->ChannelName.c_str();
  std::string title;
  if (m_templateKind == eKindRms) {
    title = Format("Pre %.2f, Post %.2f, %s", std::fabs(p->DurationMinTime), std::fabs(p->DurationMaxTime), name);
  } else if (!m_templatesEditable) {
    title = Format("Length %.2f, %s", std::fabs(p->DurationMaxTime), name);
  } else {
    // Only the template of unit 1 is checked; without it the earlier title stays.
    if (!GetUnitTemplate(1)) {
      TraceWriteTimed("Wrong m_pDragObjUnitSpikes2");
      TraceWrite("Wrong m_pDragObjUnitSpikes2");
      return;
    }
    const float width = static_cast<float>(m_plot.right - m_plot.left);
    const double length = p->DurationMaxTime;
    auto moved = [&](float offset, int unit) {
      // The template's pixel column, drag offset included, as a fraction of the plot width.
      // Example: plot 100..500 with template at 200 gives 0.25. A zero-width plot gives 0.
      const double x = width > 0 ? (TemplatePixelX(unit) - m_plot.left) / width : 0.0;
      return offset - length * x;
    };
    title = Format("T1 %.2f, T2 %.2f, T3 %.2f, L %.2f, Length %.2f, %s", moved(m_offsets.T1, 1), moved(m_offsets.T2, 2),
                   moved(m_offsets.T3, 3), moved(m_offsets.L, 4), std::fabs(length), name);
  }
  SetTitle(title);
  m_titleVisible = 1;
}

bool CAdapterSortedSegments::CreateDragObjects() {
  m_templatesEditable = 1;
  // A second SetParams makes them again: the earlier ones go first.
  for (CGraphObjectUnitSpikes*& unitTemplate : m_unitTemplates) {
    // Removes only the first graph object equal to the old pointer; a null template skips the
    // search.
    for (size_t i = 0; unitTemplate && i < GetCount(); ++i) {
      if (GetAt(i) != unitTemplate) continue;
      RemoveAt(i);
      break;
    }
    unitTemplate = nullptr;
  }
  for (int u = 0; u < kUnits; ++u) {
    if (!IsUnitDrawn(u)) continue;
    auto unitTemplate = std::make_unique<CGraphObjectUnitSpikes>(this, u);
    unitTemplate->SetRect(nullptr, &m_plot);
    CGraphObjectUnitSpikes* raw = unitTemplate.get();
    // Ownership moves to the graph objects; the raw pointer is stored only after success. A
    // failure returns at once, leaving later units without templates and skipping the base's
    // objects.
    if (AddGraphObject(std::move(unitTemplate)) != 0) return false;
    m_unitTemplates[static_cast<size_t>(u)] = raw;
  }
  return CAdapterSegmented::CreateDragObjects();
}

bool CAdapterSortedSegments::HitTestUnitTemplate(SPoint point, int unit, int toleranceX, int toleranceY) const {
  if (!m_templatesEditable || !IsUnitDrawn(unit)) return false;
  for (int j = 0; j < UnitSegmentCount(unit); ++j) {
    const SPointItem* item = UnitItem(unit, j);
    if (!item->points) continue;
    const int n = DrawnPoints(*item);
    // DrawnPoints limits the check to points that show samples. The x tolerance is inclusive and
    // the y tolerance exclusive.
    for (int k = 0; k < n; ++k) {
      if (std::abs(item->points[k].x - point.x) <= toleranceX && std::abs(item->points[k].y - point.y) < toleranceY)
        return true;
    }
  }
  return false;
}
