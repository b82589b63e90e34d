// Writes a seed corpus for map_fuzz with the test-side builder: a two-board
// MapFormat 4 file with every record kind and a one-board MapFormat 3 file.
// Usage: map_fuzz_seeds FOLDER

#include <string>

#include "tests/support/MapFileBuilder.h"

using namespace mapbuild;

// Takes the output folder as its one argument and returns 2 when it is missing.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The slash lets file names be appended directly, so "out" gives "out/two_boards.mpx".
  const std::string folder = std::string(argv[1]) + "/";
  {
    // Each file gets its own builder in its own block, so nothing carries over from the first file
    // to the second.
    CMapFileBuilder b;
    b.Header({.mapFormat = 4});
    b.System({.boards = 2, .groups = 1});
    // The declared counts match the records that follow: four Channel calls and one CompactDigital
    // make five channel records, plus one Trigger and two Port records.
    b.Board({.channelRecords = 5, .analogIn = 2, .digitalIn = 1, .triggerRecords = 1, .portRecords = 2});
    b.Channel(Continuous(10001, "Ch1", 10));
    b.Channel(Level(10002, "Spikes", 0.5f, 1.0f));
    SChannelFields e{.kind = EChannelKind::eExternalTrigger, .number = 10003, .name = "Ext", .triggerId = 10001};
    b.Channel(e);
    SChannelFields w{.kind = EChannelKind::eWindowDiscriminator, .number = 10004, .name = "Win"};
    b.Channel(w);
    b.CompactDigital(11001, 1.0f, "Din");
    b.Trigger({.id = 10001, .members = {{10001, 1}, {10002, 2}}});
    b.Skipped('F');
    b.Port({.layout = 4, .id = 12000, .name = "Port0"});
    b.Port({.layout = 4, .id = 12001, .name = "Port1"});
    // The second board declares two channel records and one port, matching the three calls after
    // it.
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
    b.Channel(Continuous(20001, "B2", 6));
    b.Channel(Digital(21001, "D"));
    b.Port({.layout = 4, .id = 22000, .name = "P"});
    b.Group({.subGroupRecords = 2});
    b.SubGroup({.members = {10001, 10002}});
    b.SubGroup({.id = 2, .current = 1, .members = {20001}});
    // The same round of board data, analog data and mark is written four times.
    for (int i = 0; i < 4; ++i) {
      b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4, 5, 6, 7, 8}, 5).Digital(11001, 9, 1).Port(12000, 3, 4).Erase(10001, 1, 5).Restart(2));
      b.AnalogData(20001, {1, 2, 3, 4}, 100);
      b.Mark(10001, 5);
    }
    b.EndMark();
    b.Save(folder + "two_boards.mpx");
  }
  {
    CMapFileBuilder b;
    b.Header({.appVersion = 53, .mapFormat = 3});
    b.System({.boards = 1, .groups = 1});
    b.Board({.channelRecords = 3, .analogIn = 1, .digitalIn = 20, .newLayout = false, .portRecords = 2});
    b.Channel(Continuous(10001, "A", 66));
    // This digital channel uses the new layout even though its board is declared with newLayout
    // false.
    SChannelFields d = Digital(11017, "D17"); d.newDigitalLayout = true;
    b.Channel(d);
    b.Port({.layout = 2, .id = 0, .name = "P0"});
    b.Port({.layout = 2, .id = 1, .name = "P1"});
    b.Group({.subGroupRecords = 1});
    b.SubGroup({.members = {10001}});
    b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(64, 3), 5).Port(12001, 3, 4));
    b.EndMark();
    b.Save(folder + "one_board.map");
  }
  return 0;
}
