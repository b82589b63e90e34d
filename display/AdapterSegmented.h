#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "display/AdapterDisplaySpike.h"
#include "display/KVToolButton.h"

class CGraphObjectLevelLine;

// Shows the spike segments of one channel as polylines across the plot, one
// colour per unit, keeping only the newest DisplaySpikesCount segments of
// each unit. Every kept segment pairs one stored record with one point item;
// all storage is made by AllocateUnitBuffers, so receiving and drawing
// records allocate nothing.
class CAdapterSegmented : public CAdapterDisplaySpike {
 public:
  static constexpr uint32_t kType = 0x400;
  static constexpr uint32_t kPenErase = 1552;
  static constexpr uint32_t kPenUnit0 = 1537;  // units 0..7; unit 8 keeps the pen of 7
  static constexpr uint32_t kBrushFrame = 1545;
  static constexpr uint32_t kFontTitle = 258;
  static constexpr uint32_t kColorTitleText = 259;
  static constexpr uint32_t kColorTitleBack = 257;
  static constexpr int kLevelButtons = 4;
  // Longer segments are drawn through every n-th sample, so that the point
  // arrays stay small whatever window a definition asks for.
  static constexpr int kMaxDrawnPoints = 1024;

  // The drawn points of one segment; the point array belongs to the item.
  struct SPointItem {
    uint8_t drawPending = 0;
    uint8_t yPending = 0;
    int count = 0;  // samples of the record
    SPoint* points = nullptr;
  };

  CAdapterSegmented();
  ~CAdapterSegmented() override;

  // Every kept segment back to the pool; the frame is filled again.
  void Reset() override;
  void Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store) override;
  void SetRect(IAdapterHost* window, const SRect& cell) override;
  void OnTick() override {}
  // Segments waiting to be overdrawn are dropped; every kept one is drawn.
  void PrepareDraw() override;
  // Fills the cell white once after a reset.
  void DrawFrame(IAdapterHost* window, IDisplayPainter& dc) override;
  void Clear() override;
  // -2, 51 (not 0x400 without parameters yet), 1, or the spike adapter's result.
  int SetParams(CAdapterParams* params) override;
  void CopyParams(CAdapterParams& params) override;
  void OnRecordAdded(const uint8_t* stored) override {}
  void DrawTitle(IAdapterHost* window, IDisplayPainter& dc) override;
  void BuildTitle() override {}
  int CreateScales() override;
  int AllocateUnitBuffers(int samplesPerBlock, int blocks) override;
  const uint8_t* PushRecord(const uint8_t* record) override;
  bool ComputeX() override;
  bool ComputeY() override;
  void DrawSegments(IAdapterHost* window, IDisplayPainter& dc) override;
  // The level line and its buttons, when the parameters show the level.
  bool CreateDragObjects() override;
  // The level line's drag ended: its height becomes the level value.
  void OnObjectNotify(int objectId) override;

  CAdapterSegmentedParams* GetSegmentedParams() const;
  // After the parameters' DisplaySpikesCount changed: each unit keeps no
  // more than its count (CopyParams does this itself).
  void TrimToDisplayCounts();
  // Where the level buttons find their images' sizes (none: they cannot
  // load); the window that shows the adapter gives it.
  void SetImageSizer(CKVToolButton::ImageSizer sizer) { m_imageSizer = std::move(sizer); }
  // The number of segments kept of a unit (0..8): its count, within 0..capacity.
  int KeptCount(int unit) const;
  // Segments kept (and drawn) of a unit, and their items oldest first.
  int UnitSegmentCount(int unit) const;
  const SPointItem* UnitItem(int unit, int index) const;
  // The stored record of a kept segment, oldest first.
  const uint8_t* UnitRecord(int unit, int index) const;
  int EraseQueueCount() const;
  int PoolCount() const;
  // Points each item can hold.
  int PointCapacity() const { return m_pointCapacity; }
  bool IsUnitDrawn(int unit) const;
  CGraphObjectLevelLine* LevelLine() const { return m_levelLine; }
  CKVToolButton* LevelButton(int index) const;

 protected:
  // A FIFO of point items, by value.
  class CItemFifo : public CFifo {
   public:
    int Create(int32_t count) { return CFifo::Create(sizeof(SPointItem), count); }
    void PushItem(const SPointItem& item) { CFifo::Push(&item); }
    bool PopItem(SPointItem& item);
    SPointItem* ItemAt(int32_t index);
    const SPointItem* ItemAt(int32_t index) const;
  };

  // Points laid out per segment: the points per segment, at most the
  // arrays' capacity.
  int PointSlots() const;
  // The sample that point k shows.
  int SampleOfPoint(int k) const;
  // The points of an item that show samples of its record.
  int DrawnPoints(const SPointItem& item) const;
  // x positions of the points from the column of the segment's start.
  void PlaceFrom(SPointItem& item, int left) const;
  // The oldest kept segment of the unit leaves: its item to the erase queue
  // (when old spikes are erased) or the pool, its record dropped.
  void RetireOldest(int unit);
  void ToPool(const SPointItem& item);
  void ToEraseQueue(const SPointItem& item);
  void EmptyEraseQueue();
  void ReturnUnitItems(int unit);
  // x positions from the plot's left edge.
  void PlaceAtPlotLeft(SPointItem& item) const;
  void PlaceLevelButtons();
  // The FIFOs and point arrays go; the adapter keeps nothing until made again.
  void FreeUnitBuffers();

  CItemFifo m_pool;
  std::array<CItemFifo, kUnits> m_unitQueues;
  CItemFifo m_eraseQueue;
  struct SFreePoints {
    void operator()(SPoint* points) const { std::free(points); }
  };
  // The point arrays of all items, zeroed by calloc: the system hands the
  // pages over only as points are written, not all at the start of a run.
  std::unique_ptr<SPoint[], SFreePoints> m_pointStore;
  int m_pointCapacity = 0;
  uint8_t m_eraseOldSpikes = 1;
  CGraphObjectLevelLine* m_levelLine = nullptr;                // owned by the graph objects
  std::array<CKVToolButton*, kLevelButtons> m_levelButtons{};  // owned by the graph objects
  CKVToolButton::ImageSizer m_imageSizer;
  CKVToolButtonsContainer m_levelButtonContainer;
  std::array<int, kUnits> m_unitDrawn{1, 1, 1, 1, 1, 1, 1, 1, 1};
};
