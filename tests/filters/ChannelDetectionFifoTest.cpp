/*
 * Tests three detection FIFO kinds and the handler that owns them. A block FIFO keeps only its
 * newest elements and finds elements and ranges by sample time. A segmented FIFO appends to an
 * open segment until it is full. A digital FIFO holds one sample per element. CChannelsHandler
 * orders its FIFOs by channel number and refuses a channel number it already holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/ChannelDetectionFifo.h"
#include "filters/ChannelsHandler.h"

namespace {

// A block FIFO of a given geometry.
class CBlockFifo : public CChannelAnalogDetectionFifo {
 public:
  // Each element holds two bytes per int16_t sample plus kBlockHeaderSize, and capacity is the
  // number of elements kept.
  CBlockFifo(uint32_t blockSamples, int capacity) { Create(2 * blockSamples + kBlockHeaderSize, capacity); }
  // Returns 0 without reading parameters, because the constructor has already built the storage.
  int Init(const AParams*) override { return 0; }
};

// Fills n values counting up from first, with each sum cast back to int16_t.
std::vector<int16_t> Ramp(int16_t first, size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + i);
  return v;
}

}  // namespace

TEST(ChannelDetectionFifo, KeepsNewestElementsAndFindsPositions) {
  CBlockFifo fifo(40, 3);
  // Blocks at 1000, 1040, 1080 and 1120 go into room for three, so the block at 1000 is dropped.
  // Element 0 then covers 1040..1079, element 1 starts at 1080, and the newest ends before 1160,
  // so 1039 and 1160 both find -1.
  for (uint32_t k = 0; k < 4; ++k) ASSERT_TRUE(fifo.PushBlock(Ramp(0, 40).data(), 40, 1000 + 40 * k, 0));
  SFifoElement e;
  ASSERT_TRUE(fifo.GetElement(0, e));
  EXPECT_EQ(e.timeStamp, 1040u);
  EXPECT_EQ(fifo.FindElementByTime(1040), 0);
  EXPECT_EQ(fifo.FindElementByTime(1079), 0);
  EXPECT_EQ(fifo.FindElementByTime(1080), 1);
  EXPECT_EQ(fifo.FindElementByTime(1160), -1);
  EXPECT_EQ(fifo.FindElementByTime(1039), -1);
  // Three elements held give 80 here, and one element alone gives 0 below.
  EXPECT_EQ(fifo.GetNewerLength(), 80u);
  // A range across two elements.
  std::vector<int16_t> out(10);
  // Time 1075 is sample 35 of the element starting at 1040, so the copy takes 35..39 and then 0..4
  // of the element at 1080; 1155 plus 10 runs past 1160 and is refused.
  ASSERT_TRUE(fifo.CopyRange(1075, 10, out.data()));
  EXPECT_EQ(out, (std::vector<int16_t>{35, 36, 37, 38, 39, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(fifo.CopyRange(1155, 10, out.data()));
  // A block larger than the element is refused.
  EXPECT_FALSE(fifo.PushBlock(Ramp(0, 41).data(), 41, 2000, 0));

  CBlockFifo one(40, 3);
  one.PushBlock(Ramp(0, 40).data(), 40, 1000, 0);
  EXPECT_EQ(one.GetNewerLength(), 0u);
}

TEST(ChannelDetectionFifo, SegmentsStayOpenForAppendsWithinTheirRoom) {
  CChannelSegmentedDetectionParams params;
  params.samplesPerSegment = 32;
  params.samplingRate = 24000;
  params.name = "sp1";
  CChannelSegmentedDetectionFifo fifo;
  ASSERT_EQ(fifo.Init(&params), eOK);
  EXPECT_EQ(fifo.m_strName, "sp1");
  // Twenty samples stamped 500 open a 32-sample segment; the next call, stamped 0, appends to it
  // and leaves 2 samples of room.
  ASSERT_EQ(fifo.AddData(Ramp(0, 20).data(), 20, 500, 0, false), eOK);
  ASSERT_EQ(fifo.AddData(Ramp(20, 10).data(), 10, 0, 0, false), eOK);
  // Three samples would make 33 of 32 and are refused, while exactly 2 fill the segment, which
  // keeps time stamp 500 and ends with value 31.
  EXPECT_EQ(fifo.AddData(Ramp(30, 3).data(), 3, 0, 0, true), eNoEnoughSpaceInBuffer);
  ASSERT_EQ(fifo.AddData(Ramp(30, 2).data(), 2, 0, 0, true), eOK);
  ASSERT_EQ(fifo.GetCount(), 1);
  SFifoElement e;
  ASSERT_TRUE(fifo.GetElement(0, e));
  EXPECT_EQ(e.count, 32u);
  EXPECT_EQ(e.timeStamp, 500u);
  EXPECT_EQ(e.samples[31], 31);
  // A new time stamp of 900 starts a second element.
  ASSERT_EQ(fifo.AddData(Ramp(0, 1).data(), 1, 900, 0, true), eOK);
  EXPECT_EQ(fifo.GetCount(), 2);
  // Every element's samples are where an int16_t may be read.
  for (int i = 0; i < fifo.GetCount(); ++i) {
    ASSERT_TRUE(fifo.GetElement(i, e));
    // Checks each element's sample pointer against int16_t alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.samples) % alignof(int16_t), 0u) << "element " << i;
  }
  EXPECT_EQ(fifo.AddData(nullptr, 3, 0, 0, true), eNullPointer);

  // A rate below the segment length leaves no storage; nothing is written.
  params.samplingRate = 20;
  CChannelSegmentedDetectionFifo empty;
  // A rate of 20 is below the 32-sample segment, so Init fails; a later AddData finds no storage
  // and reports eNullPointer.
  EXPECT_EQ(empty.Init(&params), eCouldNotCreateFile);
  EXPECT_EQ(empty.AddData(Ramp(0, 1).data(), 1, 0, 0, true), eNullPointer);
}

TEST(ChannelDetectionFifo, DigitalEventsTakeOneSample) {
  CChannelDigitalDetectionParams params;
  params.samplingRate = 1000;
  CChannelDigitalDetectionFifo fifo;
  ASSERT_EQ(fifo.Init(&params), eOK);
  // The capacity is taken from samplingRate, one element per event.
  EXPECT_EQ(fifo.GetCapacity(), 1000);
  int16_t one = 1;
  // An empty add at 70 opens an element with room for the one sample appended next; the element
  // opened at 71 already holds its sample, so a second is refused.
  ASSERT_EQ(fifo.AddData(nullptr, 0, 70, 0, false), eOK);
  EXPECT_EQ(fifo.AddData(&one, 1, 0, 0, true), eOK);
  EXPECT_EQ(fifo.AddData(&one, 1, 71, 0, false), eOK);
  EXPECT_EQ(fifo.AddData(&one, 1, 0, 0, true), eNoEnoughSpaceInBuffer);
}

TEST(ChannelsHandler, OwnsFifosInChannelOrderAndRefusesDuplicates) {
  CChannelsHandler handler;
  // Channel 7 is added before channel 3, yet index 0 returns channel 3.
  EXPECT_EQ(handler.AddChannelFifo(7, std::make_unique<CBlockFifo>(4, 2)), eOK);
  EXPECT_EQ(handler.AddChannelFifo(3, std::make_unique<CBlockFifo>(4, 2)), eOK);
  CChannelDetectionFifo* first = handler.FindFifo(7);
  // The duplicate is refused with eKeyExists and the FIFO already held stays.
  EXPECT_EQ(handler.AddChannelFifo(7, std::make_unique<CBlockFifo>(4, 2)), eKeyExists);
  EXPECT_EQ(handler.FindFifo(7), first);
  EXPECT_EQ(handler.GetFifoCount(), 2);
  EXPECT_EQ(handler.GetFifoAt(0), handler.FindFifo(3));
  // Index 2 is past the two FIFOs held and gives nullptr.
  EXPECT_EQ(handler.GetFifoAt(2), nullptr);
  handler.RemoveFifoAt(0);
  EXPECT_EQ(handler.FindFifo(3), nullptr);
  handler.CloseChannels();
  EXPECT_EQ(handler.GetFifoCount(), 0);
}
