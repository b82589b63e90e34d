/*
 * Walks a map file with CRecordFile and gathers what it finds into an SReadMapFile that tests can
 * compare. ReadMapFileBack first opens the file and records whether it ends in the end mark. It
 * then rewinds and follows a fixed chain: the 'h' header, the '0' system record, and for each
 * announced board its '1' record with the counted channel, '6' and 'b' records. After the boards
 * comes any run of '3' groups with their '4' sub-groups, then data records up to the end.
 * Definition records are stepped by NextByLink, except port records, which step by length. Data
 * records step by their own length. The first failed read stops the walk and keeps what was
 * gathered so far.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"

// Reads a whole map file back through the map-file reader: the definition
// records in the order the format gives them (header links, boards with their
// announced channel, trigger and port records, groups with their sub-groups),
// then every data record up to the end mark.
struct SReadBoard {
  // Trigger records are read between the channels and the ports and have their type checked, but
  // only the channel and port records are kept here.
  maprec::SMapBoard board;
  std::vector<maprec::SMapChannel> channels;
  std::vector<maprec::SMapPort> ports;
};

// The type, sub byte and id come from each record's first bytes for every data record, while
// markTime, eventTime and stream are filled only for the record types noted beside them.
struct SReadData {
  char type = 0;
  uint8_t sub = 0;
  int16_t id = 0;
  std::vector<uint16_t> words;  // from offset 6
  uint64_t markTime = 0;        // '8'
  uint32_t eventTime = 0;       // 'E'
  std::vector<uint8_t> stream;  // 'E'
};

struct SReadMapFile {
  // When OpenForRead fails, opened stays false and every other field keeps its default.
  bool opened = false;
  bool closed = false;  // ends in the end mark
  maprec::SMapHeader header;
  maprec::SMapVersion version;
  maprec::SMapSystem system;
  std::vector<SReadBoard> boards;
  std::vector<maprec::SMapGroup> groups;
  std::vector<maprec::SMapSubGroup> subGroups;
  std::vector<SReadData> data;
  // Set when a record could not be read where one was expected, so fields after that point may be
  // empty or short.
  bool damaged = false;
};

inline SReadMapFile ReadMapFileBack(const std::string& path) {
  SReadMapFile out;
  CRecordFile reader(path, 100, 0, 32000, ShowOnShell);
  if (reader.OpenForRead() != 0) return out;
  out.opened = true;
  bool closed = false;
  // The end-mark check runs before Rewind, and the walk then reads by absolute offsets starting at
  // 0.
  reader.CheckClosed(closed);
  out.closed = closed;
  reader.Rewind();
  int64_t at = 0;
  // A failed read marks damage; a non-zero expected type is checked with a non-fatal expectation,
  // so a wrong type is reported but the walk goes on, and 0 skips the check.
  auto next = [&](char expected) -> SRecordResult {
    SRecordResult r = reader.GetRecordAt(at);
    if (!r) out.damaged = true;
    if (r && expected) {
      EXPECT_EQ(r.view.Type(), expected) << "at offset " << at;
    }
    return r;
  };
  SRecordResult r = next('h');
  if (!r) return out;
  out.header = maprec::ReadHeaderRecord(r.view);
  out.version = maprec::VersionOfHeader(&r.view);
  at = maprec::NextByLink(r.view);
  r = next('0');
  if (!r) return out;
  out.system = maprec::ReadSystemRecord(r.view);
  at = maprec::NextByLink(r.view);
  // The system record's boardCount sets how many boards are read, and each board's own counts set
  // how many channel, trigger and port records follow it.
  for (int b = 0; b < out.system.boardCount; ++b) {
    r = next('1');
    if (!r) return out;
    SReadBoard board;
    board.board = maprec::ReadBoardRecord(r.view, out.version);
    at = maprec::NextByLink(r.view);
    for (int c = 0; c < board.board.channelRecords; ++c) {
      r = next(0);
      if (!r) return out;
      maprec::SMapChannel channel = maprec::ReadChannelRecord(r.view, out.version);
      // A record that does not decode as a channel ends the list without moving at, so the trigger
      // loop reads that same record next.
      if (!channel.isChannel) break;
      board.channels.push_back(channel);
      at = maprec::NextByLink(r.view);
    }
    for (int t = 0; t < board.board.triggerRecords; ++t) {
      r = next('6');
      if (!r) return out;
      at = maprec::NextByLink(r.view);
    }
    for (int p = 0; p < board.board.tail.portRecords; ++p) {
      r = next('b');
      if (!r) return out;
      board.ports.push_back(maprec::ReadPortRecord(r.view, out.version));
      at = maprec::NextByLength(r.view);
    }
    out.boards.push_back(board);
  }
  // Groups carry no count, so the loop runs while the record at at is a '3'; any other type or a
  // failed read ends it without marking damage and leaves the record to the data loop.
  for (;;) {
    r = reader.GetRecordAt(at);
    if (!r || r.view.Type() != '3') break;
    const maprec::SMapGroup group = maprec::ReadGroupRecord(r.view);
    out.groups.push_back(group);
    at = maprec::NextByLink(r.view);
    for (int s = 0; s < group.subGroupRecords; ++s) {
      r = next('4');
      if (!r) return out;
      out.subGroups.push_back(maprec::ReadSubGroupRecord(r.view));
      at = maprec::NextByLink(r.view);
    }
  }
  // Only the end mark or the end of the file ends the data walk cleanly; any other failed read
  // marks the file damaged.
  for (;;) {
    r = reader.GetRecordAt(at);
    if (r.status == ERecordStatus::eEndMark || r.status == ERecordStatus::eEnd) break;
    if (!r) {
      out.damaged = true;
      break;
    }
    SReadData d;
    d.type = r.view.Type();
    d.sub = r.view.SubByte();
    d.id = r.view.I16(4);
    // Only whole 16-bit words after offset 6 are taken: a length of 11 gives words at 6 and 8 and
    // leaves byte 10 out.
    for (uint32_t i = 6; i + 1 < r.view.length; i += 2) d.words.push_back(r.view.U16(i));
    if (d.type == '8') d.markTime = maprec::ReadMarkRecord(r.view).time;
    if (d.type == 'E') {
      const maprec::SMapStreamEvent e = maprec::ReadStreamEventRecord(r.view);
      d.eventTime = e.timeStamp;
      // With a null stream pointer the stream stays empty; otherwise streamBytes bytes are taken
      // from it.
      if (e.stream) d.stream.assign(e.stream, e.stream + e.streamBytes);
    }
    EXPECT_NE(maprec::ClassifyDataRecord(r.view), maprec::EDataRecordClass::eCorrupt)
        << "record '" << d.type << "' at " << at;
    out.data.push_back(std::move(d));
    at += r.view.length;
  }
  return out;
}
