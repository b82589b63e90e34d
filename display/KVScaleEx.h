#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/DisplayPainter.h"
#include "ui/Rect.h"

// An axis of a display adapter: the visible range within fixed limits, a
// tick step of 1, 2, 2.5 or 5 x 10^n giving 10 to 20 ticks, labels in the
// best-fitting unit, and zoom (left drag) and pan (right drag) on the axis.
// Ticks are drawn only inside the visible range, and a label is drawn only
// where it overlaps no label drawn before it.
class CKVScaleEx {
 public:
  struct SUnit {
    std::string name;  // at most 9 characters
    int decimals = 0;
    double multiplier = 0;
    double smallestSpan = 0;
    double largestSpan = 0;
    uint8_t inUse = 0;
  };
  // Resource ids by role.
  struct SColors {
    uint32_t background = 257;
    uint32_t spare1 = 514;
    uint32_t text = 770;
    uint32_t minorFont = 772;
    uint32_t majorFont = 771;
    uint32_t axisPen = 774;
    uint32_t spare2 = 771;
    uint32_t spare3 = 770;
    uint32_t spare4 = 773;
  };
  static constexpr int kNoLabel = -10000;

  CKVScaleEx() = default;
  virtual ~CKVScaleEx() = default;

  // Sets both rectangles and the redraw flag; the axes return the length in pixels.
  virtual int SetRect(const SRect& rect);
  virtual void Draw(IDisplayPainter& dc);
  virtual void Invalidate() { m_redraw = 1; }
  virtual SPoint ValueToPoint(double value) const = 0;
  virtual double PointToValue(SPoint point) const { return 0; }
  virtual void DrawAxisLine(IDisplayPainter& dc) = 0;
  // Each gets the previous label position (kNoLabel for none) and returns the new one.
  virtual int DrawMajorTick(IDisplayPainter& dc, double value, int previousLabel) {
    return DrawTick(dc, value, previousLabel, m_labelsShown, m_colors.majorFont);
  }
  virtual int DrawMinorTick(IDisplayPainter& dc, double value, int previousLabel) {
    return DrawTick(dc, value, previousLabel, m_fewMajors, m_colors.minorFont);
  }

  virtual int OnLButtonDown(SPoint point);
  virtual int OnLButtonUp(SPoint point);
  virtual int OnLButtonDblClk(SPoint point);
  virtual int OnRButtonDown(SPoint point);
  virtual int OnRButtonUp(SPoint point) { return OnLButtonUp(point); }
  virtual int OnRButtonDblClk(SPoint point) { return OnRButtonDown(point); }
  virtual int OnMouseMove(SPoint point);

  virtual void ApplyPan(SPoint d) = 0;
  virtual void PreviewPan(SPoint d) = 0;
  virtual bool HitPanArea(SPoint point) const { return m_drawRect.Contains(point); }
  virtual bool HitZoomArea(SPoint point) const { return m_drawRect.Contains(point); }
  virtual void ApplyZoom(SPoint d) = 0;
  virtual void PreviewZoom(SPoint d) = 0;
  virtual int GetLengthPixels() const = 0;
  // Pixel of a value along the axis (row or column), preview offsets included.
  virtual int PixelOf(double value) const = 0;

  // Set-up.
  void SetColors(const SColors& colors) { m_colors = colors; }
  void SetLimits(double lower, double upper) {
    m_lowerLimit = lower;
    m_upperLimit = upper;
  }
  void SetStart(double value) { m_start = m_firstNiceTick = value; }
  void SetEnd(double value);
  void SetBaseStep(double value) { m_baseStep = value; }
  void SetMajorEvery(int n);
  void SetUnit(int index, int decimals, const std::string& name, double multiplier, double smallestSpan,
               double largestSpan);
  void SetStartIndex(bool flag) { m_startIndex = flag; }
  void SetLabelsShown(bool flag) { m_labelsShown = flag; }
  void SetPanEnabled(bool flag) { m_panEnabled = flag; }
  void SetZoomEnabled(bool flag) { m_zoomEnabled = flag; }
  bool IsZoomEnabled() const { return m_zoomEnabled; }
  // Values are divided by it before steps are rounded and labels made; 0 counts as 1.
  void SetDivisor(double divisor) { m_divisor = divisor; }
  const SRect& GetRect() const { return m_axisRect; }

  // Chooses the step, the first and last ticks and the label unit for the range a..b.
  void Recalculate(double a, double b);
  // The largest of 1, 2, 2.5, 5 x 10^e not above m (m > 0 and finite).
  static double Nice(double m);

  double Start() const { return m_start; }
  double End() const { return m_end; }
  double Step() const { return m_step; }
  double FirstTick() const { return m_firstTick; }
  double LastTick() const { return m_lastTick; }
  double ValuePerPixel() const { return m_valuePerPixel; }
  const std::string& UnitName() const { return m_unitName; }
  bool NeedsRedraw() const { return m_redraw != 0; }
  bool IsDragging() const { return m_dragging; }
  // The label text of a value in the chosen unit.
  std::string FormatLabel(double value) const;

 protected:
  // One tick, labelled in the font when asked; the new label position.
  virtual int DrawTick(IDisplayPainter& dc, double value, int previousLabel, bool labelled, uint32_t font) = 0;
  double Divisor() const;
  bool MappingUsable() const;
  // Draws a label at the rectangle unless it would overlap one already drawn.
  bool PlaceLabel(IDisplayPainter& dc, const SRect& where, const std::string& text);
  void RecalculateAndRefresh();
  // Moves the range by k, no further than the limits allow.
  void ShiftRange(double k);
  // Sets the range when it stays a range (end above start); false otherwise.
  bool TrySetRange(double start, double end);

  SRect m_axisRect;
  SRect m_drawRect;
  double m_lowerLimit = -10, m_upperLimit = 10;
  double m_firstTick = -10, m_lastTick = 10;
  double m_start = -10, m_end = 10;
  double m_firstNiceTick = -10;
  double m_baseStep = 1;
  double m_step = 1;
  int m_majorEvery = 2;
  int m_tickCounterStart = 0;
  double m_valuePerPixel = 0;
  bool m_startIndex = false, m_panEnabled = false, m_zoomEnabled = false, m_labelsShown = false;
  std::array<SUnit, 3> m_units;
  std::string m_unitName = "mm";
  int m_decimals = 2;
  double m_multiplier = 1;
  double m_divisor = 1;
  double m_stepGrowth = 2;
  int m_redraw = 1;
  SColors m_colors;
  SPoint m_dragStart{-1, -1};
  double m_panOffset = 0, m_zoomOffset = 0;
  bool m_panning = false, m_zooming = false, m_dragging = false;
  bool m_fixedStart = false;
  bool m_fewMajors = false;
  int m_zeroLabel = kNoLabel;
  std::vector<SRect> m_drawnLabels;  // during one Draw
};

class CKVVerticalScaleEx : public CKVScaleEx {
 public:
  int SetRect(const SRect& rect) override;
  SPoint ValueToPoint(double value) const override;
  void DrawAxisLine(IDisplayPainter& dc) override;
  void ApplyPan(SPoint d) override;
  void PreviewPan(SPoint d) override;
  void ApplyZoom(SPoint d) override;
  void PreviewZoom(SPoint d) override;
  int GetLengthPixels() const override { return m_drawRect.bottom - m_drawRect.top; }
  int PixelOf(double value) const override;

 protected:
  int DrawTick(IDisplayPainter& dc, double value, int previousLabel, bool labelled, uint32_t font) override;
};

class CKVHorizontalScaleEx : public CKVScaleEx {
 public:
  CKVHorizontalScaleEx() { m_fixedStart = true; }
  int SetRect(const SRect& rect) override;
  SPoint ValueToPoint(double value) const override { return {0, 0}; }
  void DrawAxisLine(IDisplayPainter& dc) override;
  void ApplyPan(SPoint d) override;
  void PreviewPan(SPoint d) override;
  void ApplyZoom(SPoint d) override;
  void PreviewZoom(SPoint d) override;
  int GetLengthPixels() const override { return m_drawRect.right - m_drawRect.left; }
  int PixelOf(double value) const override;

 protected:
  int DrawTick(IDisplayPainter& dc, double value, int previousLabel, bool labelled, uint32_t font) override;
};
