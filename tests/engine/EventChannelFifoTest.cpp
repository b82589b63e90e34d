#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DigitalChannelFifo.h"
#include "common/HashTable.h"
#include "engine/PortChannelFifo.h"
#include "tests/engine/FifoOutputs.h"
#include "tests/engine/TraceFixture.h"

namespace {

CChannelParams EventChannel(int32_t type, uint32_t id, float rate) {
  CChannelParams params;
  params.SetType(type);
  params.SetID(id);
  params.SetName("Ev");
  params.SetSamplingRate(rate);
  params.SetBlockSize(1);
  params.SetSave(1);
  params.SetPlexonID(3);
  params.SetMask(0xFFFF);
  return params;
}

void Queue(CChannelFifo& fifo, const std::vector<SEventItem>& events) {
  for (const SEventItem& e : events) ASSERT_TRUE(fifo.SetData(0, &e.value, 1, e.timeStamp, 0).IsOK());
}

std::vector<SEventItem> Queued(CChannelFifo& fifo) {
  std::vector<SEventItem> events;
  for (int32_t i = 0; i < fifo.GetCount(); ++i) {
    uint32_t ts = 0;
    const void* value = fifo.GetBlockAt(i, nullptr, nullptr, &ts, nullptr);
    events.push_back({ts, le::GetI16(value, 0)});
  }
  return events;
}

std::vector<SEventItem> DigitalRecords(COutputs& out) {
  std::vector<SEventItem> items;
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) items.push_back(ReadDigitalItem(r));
  return items;
}

std::vector<SEventItem> PortRecords(COutputs& out, int16_t id) {
  std::vector<SEventItem> items;
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) {
    EXPECT_EQ(r.id, id);
    items.push_back(ReadPortItem(r));
  }
  return items;
}

// Behind, outside, pushed out.
std::array<uint64_t, 3> Lost(const CEventChannelFifo& fifo) {
  const SEventLoss& loss = fifo.GetEventLoss();
  return {loss.behind, loss.outside, loss.pushedOut};
}

using EventChannelFifo = CTraceTest;

TEST_F(EventChannelFifo, DigitalWindows) {
  struct SCase {
    const char* what;
    std::vector<SEventItem> queued;
    uint32_t from, to;
    int32_t cut;
    std::vector<SEventItem> written, left;
    std::vector<std::string> log;
  } cases[] = {
      {"in the window, in order", {{5, 1}, {10, 0}, {15, 1}}, 0, 100, 0, {{5, 1}, {10, 0}, {15, 1}}, {}, {}},
      {"stale", {{90, 1}, {100, 0}}, 100, 200, 0, {{100, 0}}, {}, {"Old6 10 100 90"}},
      {"far before from: belongs after a wrap, stays", {{10, 1}}, 100000100u, 100000200u, 0, {}, {{10, 1}}, {}},
      // One stamped ahead (a damaged stamp) holds none of the others back.
      {"after to with cut 1 is passed over, and the right block goes", {{300, 1}, {50, 0}}, 0, 100, 1, {{50, 0}},
       {{300, 1}}, {}},
      {"after to with cut 0 is passed over, and the right block goes", {{300, 1}, {50, 0}, {60, 1}}, 0, 100, 0,
       {{50, 0}, {60, 1}}, {{300, 1}}, {}},
      {"out of queue order: written in time order", {{12, 1}, {5, 0}, {10, 1}, {15, 0}}, 0, 100, 0,
       {{5, 0}, {10, 1}, {12, 1}, {15, 0}}, {}, {}},
  };
  for (const SCase& c : cases) {
    ClearLog();
    COutputs out;
    CDigitalChannelFifo fifo(EventChannel(eChannelDigital, 11001, 1000), 50);
    ASSERT_EQ(fifo.Create(), 1);
    Queue(fifo, c.queued);
    SStatus status = fifo.WriteWindow(c.from, c.to, out.slots, 3, c.cut, 1000.0);
    EXPECT_EQ(status.m_eCode, eOK) << c.what;
    EXPECT_EQ(status.m_nValue2, static_cast<int32_t>(c.to)) << c.what;
    EXPECT_EQ(DigitalRecords(out), c.written) << c.what;
    EXPECT_EQ(Queued(fifo), c.left) << c.what;
    EXPECT_EQ(LogLines(), c.log) << c.what;
  }
}

// An event older than one a window before wrote cannot go into the file in
// order: it is dropped with a log line and counted lost, and the later ones
// still go.
TEST_F(EventChannelFifo, OlderThanAnEarlierWindowWroteIsDropped) {
  COutputs out;
  CDigitalChannelFifo fifo(EventChannel(eChannelDigital, 11001, 1000), 50);
  ASSERT_EQ(fifo.Create(), 1);
  Queue(fifo, {{12, 1}});
  ASSERT_TRUE(fifo.WriteWindow(0, 100, out.slots, 3, 1, 1000.0).IsOK());
  Queue(fifo, {{5, 0}, {15, 0}});
  ASSERT_TRUE(fifo.WriteWindow(0, 100, out.slots, 3, 1, 1000.0).IsOK());
  EXPECT_EQ(DigitalRecords(out), (std::vector<SEventItem>{{12, 1}, {15, 0}}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old6 7 12 5"});
  EXPECT_EQ(Lost(fifo), (std::array<uint64_t, 3>{1, 0, 0}));

  ClearLog();
  COutputs portOut;
  CPortChannelFifo port(EventChannel(eChannelPort, 12000, 1000), 50);
  ASSERT_EQ(port.Create(), 1);
  Queue(port, {{150, 1}});
  ASSERT_TRUE(port.WriteWindow(100, 300, portOut.slots, 3, 1, 1000.0).IsOK());
  Queue(port, {{120, 2}, {160, 3}});
  ASSERT_TRUE(port.WriteWindow(100, 300, portOut.slots, 3, 1, 1000.0).IsOK());
  EXPECT_EQ(PortRecords(portOut, 12000), (std::vector<SEventItem>{{150, 1}, {160, 3}}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old7 30 150 120"});
  EXPECT_EQ(Lost(port), (std::array<uint64_t, 3>{1, 0, 0}));
}

// Events a channel writes that never reach the file are counted: stamped
// before the window's start, pushed out of a full queue, or still queued when
// the input ended. Events that are not written themselves (a channel not
// saved, a port sampled at strobes) are not lost when they go.
TEST_F(EventChannelFifo, EventsThatCannotBePlacedAreCounted) {
  struct SCase {
    const char* what;
    int32_t type;
    int32_t save;
    int32_t saving;
    std::array<uint64_t, 3> lost;
    int32_t left;  // queued after the input ended
  } cases[] = {
      {"digital, saved", eChannelDigital, 1, eSavingAlways, {0, 3, 1}, 0},
      {"digital, not saved", eChannelDigital, 0, eSavingAlways, {0, 0, 0}, 2},
      {"port saved always", eChannelPort, 1, eSavingAlways, {0, 3, 1}, 0},
      {"port saved by digital", eChannelPort, 1, eSavingByDigital, {0, 0, 0}, 2},
  };
  for (const SCase& c : cases) {
    ClearLog();
    CChannelParams params = EventChannel(c.type, c.type == eChannelPort ? 12000 : 11001, 1000);
    params.SetSave(c.save);
    params.SetSaving(c.saving);
    std::unique_ptr<CEventChannelFifo> fifo;
    if (c.type == eChannelPort)
      fifo = std::make_unique<CPortChannelFifo>(params, 2);
    else
      fifo = std::make_unique<CDigitalChannelFifo>(params, 2);
    ASSERT_EQ(fifo->Create(), 1) << c.what;
    COutputs out;
    Queue(*fifo, {{5, 9}});
    ASSERT_TRUE(fifo->WriteWindow(10, 10, out.slots, 3, 1, 1000.0).IsOK()) << c.what;
    // Room for two: the first of three is pushed out.
    Queue(*fifo, {{20, 1}, {30, 2}, {40, 3}});
    EXPECT_EQ(Queued(*fifo), (std::vector<SEventItem>{{30, 2}, {40, 3}})) << c.what;
    fifo->DropUnwritten();
    EXPECT_EQ(Lost(*fifo), c.lost) << c.what;
    EXPECT_EQ(fifo->GetCount(), c.left) << c.what;
    EXPECT_TRUE(out.Map().empty()) << c.what;
    const std::vector<std::string> lines = {c.type == eChannelPort ? "Old8 5 10 5" : "Old6 5 10 5", "Unwritten 2"};
    EXPECT_EQ(LogLines(), c.left == 0 ? lines : std::vector<std::string>{}) << c.what;
    // The count outlives a reset of the queue.
    fifo->Reset();
    EXPECT_EQ(Lost(*fifo), c.lost) << c.what;
  }
}

TEST(EventChannelFifoPlexon, DigitalEventsGetIncreasingPlexonTimeStamps) {
  COutputs out;
  CDigitalChannelFifo fifo(EventChannel(eChannelDigital, 11001, 1000), 50);
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  fifo.SetFirstPlxEvent(1);
  Queue(fifo, {{10, 1}, {10, 0}, {11, 1}, {30, 0}});
  ASSERT_TRUE(fifo.WriteWindow(0, 100, out.slots, 3, 0, 1000.0).IsOK());
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<uint32_t> stamps;
  for (const SPlexonBlock& b : blocks) {
    EXPECT_EQ(b.type, 4);
    EXPECT_EQ(b.channel, 3);
    stamps.push_back(b.timeStamp);
  }
  EXPECT_EQ(stamps, (std::vector<uint32_t>{10, 11, 12, 30}));
  EXPECT_EQ(blocks[2].data, std::vector<int16_t>{1});

  CPortChannelFifo port(EventChannel(eChannelPort, 12000, 1000), 50);
  std::vector<uint32_t> made;
  for (uint32_t t : {10u, 10u, 9u, 12u, 20u}) made.push_back(port.MakePlxEventTimeStamp(t));
  EXPECT_EQ(made, (std::vector<uint32_t>{10, 11, 12, 13, 20}));
  port.SetFirstPlxEvent(1);
  EXPECT_EQ(port.MakePlxEventTimeStamp(3), 3u);
}

TEST_F(EventChannelFifo, PortSavedAlways) {
  COutputs out;
  CChannelParams params = EventChannel(eChannelPort, 12000, 1000);
  params.SetMask(0x00FF);
  CPortChannelFifo fifo(params, 50);
  ASSERT_EQ(fifo.Create(), 1);
  Queue(fifo, {{50, 0x0101}, {150, 0x1234}, {120, 0x0202}, {400, 0x0303}});
  SStatus status = fifo.WriteWindow(100, 300, out.slots, 3, 0, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 300);
  // Masked values in time order, each written once, value before time stamp.
  EXPECT_EQ(PortRecords(out, 12000), (std::vector<SEventItem>{{120, 0x02}, {150, 0x34}}));
  EXPECT_EQ(Queued(fifo), (std::vector<SEventItem>{{400, 0x0303}}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Old8 50 100 50"}));

  // A port saved by digital writes nothing here.
  COutputs other;
  CChannelParams gated = EventChannel(eChannelPort, 12001, 1000);
  gated.SetSaving(eSavingByDigital);
  gated.SetDigitalChannel(11001);
  CPortChannelFifo byDigital(gated, 50);
  ASSERT_EQ(byDigital.Create(), 1);
  EXPECT_EQ(byDigital.GetDigitalChannel(), 11001u);
  EXPECT_EQ(fifo.GetDigitalChannel(), 0u);
  Queue(byDigital, {{150, 1}});
  EXPECT_TRUE(byDigital.WriteWindow(100, 300, other.slots, 3, 0, 1000.0).IsOK());
  EXPECT_TRUE(other.Map().empty());
  EXPECT_EQ(byDigital.GetCount(), 1);
}

TEST_F(EventChannelFifo, PortGatedByADigitalChannel) {
  COutputs out;
  CDigitalChannelFifo gate(EventChannel(eChannelDigital, 11001, 1000), 50);
  ASSERT_EQ(gate.Create(), 1);
  CChannelParams params = EventChannel(eChannelPort, 12000, 1000);
  params.SetSaving(eSavingByDigital);
  params.SetDigitalChannel(11001);
  CPortChannelFifo port(params, 50);
  ASSERT_EQ(port.Create(), 1);
  Queue(gate, {{100, 1}, {200, 0}});
  Queue(port, {{50, 0x11}, {150, 0x22}});

  SStatus status = port.WriteGatedWindow(0, 300, out.slots, 3, &gate, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 0);
  // The gate's block at 200 is no strobe; both gate blocks stay.
  EXPECT_EQ(gate.GetCount(), 2);
  EXPECT_EQ(port.GetCount(), 2);
  // A second pass over the same strobe writes nothing more and drops the
  // port value it has left behind.
  ASSERT_TRUE(port.WriteGatedWindow(0, 300, out.slots, 3, &gate, 1000.0).IsOK());
  EXPECT_EQ(Queued(port), (std::vector<SEventItem>{{150, 0x22}}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old5 50 100 50"});
  // A later strobe samples the value current then.
  Queue(gate, {{180, 1}});
  ASSERT_TRUE(port.WriteGatedWindow(0, 300, out.slots, 3, &gate, 1000.0).IsOK());
  EXPECT_EQ(PortRecords(out, 12000), (std::vector<SEventItem>{{100, 0x11}, {180, 0x22}}));
}

// A strobe or a port event stamped far ahead (a damaged stamp) stays
// queued and holds back neither the strobes after it nor the port values:
// the strobes come in time order, as the gate writes them, and each samples
// the port's latest value up to it.
TEST_F(EventChannelFifo, AStampAheadHoldsBackNoStrobeNorPortValue) {
  COutputs out;
  CDigitalChannelFifo gate(EventChannel(eChannelDigital, 11001, 1000), 50);
  ASSERT_EQ(gate.Create(), 1);
  CChannelParams params = EventChannel(eChannelPort, 12000, 1000);
  params.SetSaving(eSavingByDigital);
  params.SetDigitalChannel(11001);
  CPortChannelFifo port(params, 50);
  ASSERT_EQ(port.Create(), 1);
  Queue(gate, {{100, 1}, {90000, 1}, {260, 1}, {200, 1}});
  Queue(port, {{50, 0x11}, {80000, 0x99}, {150, 0x22}, {240, 0x44}, {230, 0x33}});
  ASSERT_TRUE(port.WriteGatedWindow(0, 300, out.slots, 3, &gate, 1000.0).IsOK());
  EXPECT_EQ(PortRecords(out, 12000), (std::vector<SEventItem>{{100, 0x11}, {200, 0x22}, {260, 0x44}}));
  EXPECT_EQ(Queued(port), (std::vector<SEventItem>{{80000, 0x99}, {240, 0x44}, {230, 0x33}}));
}

TEST(EventChannelFifoGate, StrobesInThePortClockAndWithoutPortValue) {
  COutputs out;
  CDigitalChannelFifo gate(EventChannel(eChannelDigital, 11001, 2000), 50);
  ASSERT_EQ(gate.Create(), 1);
  CChannelParams params = EventChannel(eChannelPort, 12000, 1000);
  params.SetSaving(eSavingByDigital);
  params.SetMask(0x0F0F);
  CPortChannelFifo port(params, 50);
  ASSERT_EQ(port.Create(), 1);
  // Gate strobes at 201 and 1001 of a 2 kHz clock: 101 (rounded) and 501 in
  // the port's 1 kHz clock; the second lies after to.
  Queue(gate, {{201, 4}, {1001, 1}});
  Queue(port, {{300, 0x1234}});
  ASSERT_TRUE(port.WriteGatedWindow(0, 400, out.slots, 3, &gate, 1000.0).IsOK());
  // No port value before the strobe: the mask itself.
  EXPECT_EQ(PortRecords(out, 12000), (std::vector<SEventItem>{{101, 0x0F0F}}));
  EXPECT_EQ(port.GetLastSavedTimeStamp(), 101u);

  // Not saved, or no gate: nothing.
  port.GetChannelParams()->SetSave(0);
  EXPECT_TRUE(port.WriteGatedWindow(0, 400, out.slots, 3, &gate, 1000.0).IsOK());
  port.GetChannelParams()->SetSave(1);
  EXPECT_TRUE(port.WriteGatedWindow(0, 400, out.slots, 3, nullptr, 1000.0).IsOK());
}

TEST(EventChannelFifoValues, ValueAtTheTimeFilesOpen) {
  CDigitalChannelFifo digital(EventChannel(eChannelDigital, 11001, 1000), 50);
  ASSERT_EQ(digital.Create(), 1);
  Queue(digital, {{10, 1}, {20, 0}, {30, 1}});
  CChannelParams portParams = EventChannel(eChannelPort, 12000, 1000);
  portParams.SetMask(0x000F);
  CPortChannelFifo port(portParams, 50);
  ASSERT_EQ(port.Create(), 1);
  Queue(port, {{10, -2}});

  // Engine time stamps at a master rate of 2 kHz: channel times 25, 5, 40.
  struct SCase {
    uint32_t engineTimeStamp;
    int16_t digital, port;
  } cases[] = {{50, 0, -2}, {10, 0, 0}, {80, 1, -2}};
  for (const SCase& c : cases) {
    CHashTable values;
    ASSERT_TRUE(values.Create(8).IsOK());
    digital.AddValueAt(&values, c.engineTimeStamp, 2000.0);
    port.AddValueAt(&values, c.engineTimeStamp, 2000.0);
    ASSERT_EQ(values.GetCount(), 2u);
    EXPECT_EQ(ValueOfTableEntry(values.Find(static_cast<int16_t>(11001))), c.digital) << c.engineTimeStamp;
    EXPECT_EQ(ValueOfTableEntry(values.Find(static_cast<int16_t>(12000))), c.port) << c.engineTimeStamp;
  }
  digital.AddValueAt(nullptr, 50, 2000.0);  // reported, nothing else
}

TEST(EventChannelFifoIntake, RefusalsAndResets) {
  CDigitalChannelFifo digital(EventChannel(eChannelDigital, 11001, 1000), 50);
  int16_t value = 1;
  EXPECT_EQ(digital.SetData(0, &value, 1, 5, 0).m_eCode, eNotCreated);  // before Create
  ASSERT_EQ(digital.Create(), 1);
  EXPECT_EQ(digital.SetData(0, nullptr, 1, 5, 0).m_eCode, eNullPointer);
  EXPECT_EQ(digital.GetCount(), 0);

  // Past the capacity the oldest event is lost.
  CPortChannelFifo port(EventChannel(eChannelPort, 12000, 1000), 2);
  ASSERT_EQ(port.Create(), 1);
  Queue(port, {{1, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(Queued(port), (std::vector<SEventItem>{{2, 2}, {3, 3}}));

  COutputs out;
  ASSERT_TRUE(port.WriteWindow(0, 2, out.slots, 3, 1, 1000.0).IsOK());
  EXPECT_EQ(port.GetLastSavedTimeStamp(), 2u);
  port.SetGateFifo(&digital);
  port.ResetTimeStampCheck();
  EXPECT_EQ(port.GetLastSavedTimeStamp(), 0u);
  port.Reset();
  EXPECT_EQ(port.GetCount(), 0);
  EXPECT_EQ(port.GetGateFifo(), nullptr);
}

}  // namespace
