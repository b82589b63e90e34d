#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/Adapter.h"
#include "display/GraphObjectsContainer.h"
#include "display/KVScaleEx.h"
#include "common/Fifo.h"

// Whole stream records, each in one element. A record longer than an
// element is cut to it and its size word says so; a shorter one is copied
// only as far as it goes.
class CFifoStreamData : public CFifo {
 public:
  uint8_t* Push(const void* record) override;
};

// An adapter of the spike display: keeps the last segment records ('d') of
// units 0..8 of its channel, draws its plot between two axes and owns the
// graph objects drawn over the plot.
class CAdapterDisplaySpike : public CAdapterDisplay, public CGraphObjectsContainer {
 public:
  static constexpr uint32_t kType = 0x500;
  static constexpr int kUnits = 9;
  static constexpr int kGraphObjectsFailed = 61;

  CAdapterDisplaySpike();
  ~CAdapterDisplaySpike() override;

  // Empties the record FIFOs.
  void Reset() override;
  void Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store) override;
  // Graph objects first, then the axes that are shown.
  int OnLButtonDown(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnLButtonUp(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnLButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnRButtonDown(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnRButtonUp(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnRButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) override;
  int OnMouseMove(IAdapterHost* window, unsigned flags, SPoint point) override;
  // A dragged graph object goes back to where the drag began.
  void CancelDrag() override;
  // The hand over a graph object, the resize cursors over a zooming axis.
  int OnSetCursor(IAdapterHost* window, unsigned flags, SPoint point) override;
  // Positions when dirty, frame, axes, segments, graph objects, title.
  void Draw(IAdapterHost* window, IDisplayPainter& dc) override;
  // The cell: axes along its left and bottom, the plot inside, the
  // amplitude-to-pixel scale; the graph objects get the plot.
  void SetRect(IAdapterHost* window, const SRect& cell) override;
  void OnTick() override {}
  // Graph objects marked for drawing, shown axes invalidated, title built.
  void PrepareDraw() override;
  void AcquisitionStarted() override;
  void AcquisitionStopped() override;
  // Frees the axes and the record FIFOs (and the parameters).
  void Clear() override;
  int SetParams(CAdapterParams* params) override;
  // A 'd' record of the own channel, while data is enabled.
  void AddData(const uint8_t* record) override;
  // Also puts the adapter's rate and buffer sizes into the parameters and
  // sets the points drawn per segment.
  void CopyParams(CAdapterParams& params) override;

  virtual void OnRecordAdded(const uint8_t* stored) {}
  // Registers for the adapter's events (the bus keeps none).
  virtual void Create();
  virtual void SetTitle(const std::string& title) { m_title = title; }
  virtual std::string GetTitle() const { return m_title; }
  virtual void DrawTitle(IAdapterHost* window, IDisplayPainter& dc) {}
  virtual void BuildTitle() {}
  virtual int CreateScales() { return 0; }
  virtual int AllocateUnitBuffers(int samplesPerBlock, int blocks) { return 0; }
  // Stores the record; the stored copy, or null when it is not kept.
  virtual const uint8_t* PushRecord(const uint8_t* record) { return nullptr; }
  virtual bool IsDisplayRecord(const uint8_t* record) const;
  virtual bool IsOwnChannel(const uint8_t* record) const;
  virtual bool IsUnitShown(const uint8_t* record) const;
  virtual bool ComputeX() { return true; }
  virtual bool ComputeY() { return true; }
  virtual void DrawSegments(IAdapterHost* window, IDisplayPainter& dc) {}
  virtual bool CreateDragObjects() { return true; }

  CAdapterDisplaySpikeParams* GetSpikeParams() const;
  int GetChannelID() const;
  bool IsUnitShownFlag(int unit) const;
  void SetUnitShown(int unit, bool shown);
  const SRect& PlotRect() const { return m_plot; }
  const SRect& FullRect() const { return m_full; }
  float YScale() const { return m_yScale; }
  float YOffset() const { return m_yOffset; }
  bool IsXDirty() const { return m_xDirty != 0; }
  bool IsYDirty() const { return m_yDirty != 0; }
  void SetXDirtyFlag() { m_xDirty = 1; }
  double SamplingRate() const { return m_samplingRate; }
  int PointsPerSegment() const { return m_pointsPerSegment; }
  bool IsTitleVisible() const { return m_titleVisible != 0; }
  CKVHorizontalScaleEx* HorizontalScale() const { return m_hScale.get(); }
  CKVVerticalScaleEx* VerticalScale() const { return m_vScale.get(); }

 protected:
  bool HorizontalShown() const;
  bool VerticalShown() const;
  // The shown axes in turn (horizontal first) until one takes the event; its
  // rectangle is repainted when it must be redrawn. 1 when one took it.
  int AskAxes(IAdapterHost* window, int (CKVScaleEx::*handler)(SPoint), SPoint point);

  std::array<CFifoStreamData, kUnits> m_recordFifos;
  std::array<int, kUnits> m_unitShown{1, 0, 0, 0, 0, 0, 0, 0, 0};
  SRect m_plot;
  SRect m_full;
  uint8_t m_xDirty = 1;
  uint8_t m_yDirty = 1;
  float m_yScale = 1.0f;
  float m_yOffset = 1.0f;
  std::unique_ptr<CKVHorizontalScaleEx> m_hScale;
  std::unique_ptr<CKVVerticalScaleEx> m_vScale;
  double m_samplingRate = 1000.0;
  int m_samplesPerBlock = 100;
  int m_blocksToHandle = 100;
  std::string m_title;
  uint8_t m_titleVisible = 0;
  int m_pointsPerSegment = 0;
};
