#pragma once

// Builds map files (.map, .mpx) and list files for tests, field by field, with
// the record lengths, rounding and links that the program's writers produce.
// It shares no code with the reader, so a test of the reader checks it against
// an independent statement of the format.
//
// Usage:
//
//   mapbuild::CMapFileBuilder b;
//   b.Header({.appVersion = 60, .mapFormat = 3});
//   b.System({.boards = 1});
//   b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
//   b.Channel(mapbuild::Continuous(10001, "A1", 5));  // item: 3 samples + time stamp
//   b.Channel(mapbuild::Digital(11001, "D1"));
//   b.Port({.layout = 2, .id = 0, .name = "P0"});
//   b.Group({.subGroupRecords = 1});
//   b.SubGroup({.members = {10001}});
//   b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, 5000));
//   b.ChannelData(11001, {0x12, 0x34, 0});
//   b.Mark(10001, 77);
//   b.EndMark();
//   b.Save(dir.File("rec.map"));
//
// Every record call appends one record at the end and returns its offset.
// Definition records get the link "own offset + length"; SetLink, the Patch
// functions and Truncate damage a file on purpose. Field structs default to
// what the program's writers put into each field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapbuild {

struct SHeaderFields {  // 'h'
  uint16_t length = 60;  // 28, 36 and 40 make old headers; fields past it are left out
  uint16_t appVersion = 60;
  std::array<uint8_t, 4> time{12, 30, 15, 0};  // hour, minute, second, hundredths
  uint8_t day = 1, month = 1;
  uint16_t year = 2020;
  uint16_t weekday = 4;
  double startTime = 0.0, endTime = 0.0;
  int32_t eraseRows = 0;
  uint8_t mapFormat = 3;
  std::string program = "Ostra";  // char[10] at 41
  std::string headerData = "5110";  // four characters at 51
};

struct SPlacementFields {
  int16_t length = 22;
  int16_t flags = 2, showCommand = 1;
  int16_t minX = -1, minY = -1, maxX = -1, maxY = -1;
  int16_t left = 10, top = 20, right = 600, bottom = 400;
};

struct SSystemFields {  // '0'
  uint16_t boards = 1;
  uint16_t groups = 1;
  SPlacementFields placement{};
};

struct SBoardFields {  // '1'
  int16_t index = 0;
  int16_t channelRecords = 0;
  int16_t analogIn = 0, analogOut = 0, digitalIn = 0, digitalOut = 0;
  int16_t triggerRecords = 0;
  std::array<float, 5> defaults{5.0f, 10.0f, 1000.0f, 1.0f, 1.0f};
  int16_t defaultInt1 = 0;
  uint16_t defaultInt2 = 0xE667;
  uint16_t rmsInt = 0;
  float rms1 = 1.0f, rms2 = 2.0f;
  float dapTime = 1.25f;
  std::string name = "DAP5200a";
  bool newLayout = true;  // tail at 66 + name length (else 62 + name length), rounded up to even
  bool withTail = true;   // without: the record ends after the name
  uint16_t tailLength = 24;
  int16_t boardFlag = 1;
  std::array<int32_t, 3> values{0, 0, 0};
  float value4 = 800.0f;
  int32_t portRecords = 0;
};

enum class EChannelKind { eContinuous, eLevel, eExternalTrigger, eWindowDiscriminator, eDigital };

struct SChannelFields {  // '2'
  EChannelKind kind = EChannelKind::eContinuous;
  uint16_t number = 10001;
  std::string name{};
  int16_t analogFlag = -1;  // -1: 1 for analog kinds, 0 for digital
  int16_t inputFlag = 1;    // 0 makes a record that ends the board's channels
  int32_t spikeColor = 255;
  int16_t mode = -1;        // -1: 0, 1, 2 or 3 by kind
  float amplitude = 5.0f;
  float rateKHz = 40.0f;    // digital channels too
  uint16_t itemLength = 66;
  int16_t pairing = 0;
  float cont = 1000.0f;     // continuous, at 32
  int16_t gainWord = 100;   // continuous (36) and level (46)
  float preMs = 0.0f, postMs = 0.0f;
  uint16_t level1 = 0;      // level and discriminator (40)
  int16_t level2 = 0, level3 = 0;
  uint16_t triggerId = 0;   // external trigger (40)
  int16_t autoScale = 0;    // discriminator (46)
  std::array<int16_t, 2> x0{};
  std::array<int16_t, 3> y1{}, y2{};
  std::array<uint16_t, 3> windowValues{};
  int16_t saveTrigger = 0;  // digital
  float duration = 1000.0f;
  uint16_t status = 0;
  bool newDigitalLayout = true;  // status at 28, name at 30 (else name at 28)
};

SChannelFields Continuous(uint16_t number, const std::string& name, uint16_t itemLength = 66);
SChannelFields Level(uint16_t number, const std::string& name, float preMs, float postMs);
SChannelFields Digital(uint16_t number, const std::string& name, float rateKHz = 1.0f);

struct STriggerFields {  // '6'
  uint16_t id = 1;
  std::vector<std::pair<uint16_t, int>> members{};  // channel number, mode 0..3
  int16_t announced = -1;  // -1: the number of members
  std::string name = "Trigger";
};

struct SPortFields {  // 'b'
  int layout = 4;          // 1 (name only), 2 (MapFormat 2 and 3) or 4
  int32_t boardNumber = 1;
  int32_t id = 0;          // layout 2: port id; layout 4: port code
  float rateKHz = 1.0f;
  uint16_t status = 0;
  std::string name = "Port";
};

struct SGroupFields {  // '3'
  uint16_t number = 1;
  uint16_t value = 0;
  uint16_t subGroupRecords = 0;
  SPlacementFields placement{};
  int16_t option = 1;
  std::array<float, 4> location{0.25f, 0.25f, 0.75f, 0.75f};
  std::string name = "All_Channels";
};

struct SSubGroupFields {  // '4'
  uint16_t id = 1;
  uint16_t value = 0;
  uint16_t index = 0;
  int16_t announced = -1;  // -1: the number of members
  int16_t option = 0;
  std::array<float, 4> location{0.25f, 0.25f, 0.75f, 0.75f};
  int16_t current = 0;
  std::vector<int16_t> members{};  // up to 8 are stored, the rest of the 8 are 0
  std::string name = "Channel";
};

// The items of one board data block ('7'), word by word.
class CBoardItems {
 public:
  // Analog item: code, samples, u32 time stamp of the reference sample.
  CBoardItems& Analog(int16_t code, const std::vector<int16_t>& samples, uint32_t timeStamp);
  // Digital item: code, u32 time stamp, value.
  CBoardItems& Digital(int16_t code, uint32_t timeStamp, int16_t value);
  // Port item: code, value, u32 time stamp.
  CBoardItems& Port(int16_t code, uint16_t value, uint32_t timeStamp);
  // -333: target, u32 first sample, i32 last sample.
  CBoardItems& Erase(int16_t target, uint32_t first, int32_t last);
  // -444 and its restart value.
  CBoardItems& Restart(uint16_t value);
  // Any code followed by the given words.
  CBoardItems& Code(int16_t code, const std::vector<uint16_t>& words = {});

  const std::vector<uint16_t>& Words() const { return m_words; }

 private:
  void U32(uint32_t v);
  std::vector<uint16_t> m_words;
};

class CMapFileBuilder {
 public:
  int64_t Header(const SHeaderFields& fields = {});
  int64_t System(const SSystemFields& fields = {});
  int64_t Board(const SBoardFields& fields);
  int64_t Channel(const SChannelFields& fields);
  int64_t CompactDigital(uint16_t number, float rateKHz, const std::string& name);  // 'S'
  int64_t Trigger(const STriggerFields& fields);
  int64_t Skipped(char type, uint16_t length = 8);  // 'F', 'I', 'P', 'R'
  int64_t Port(const SPortFields& fields);
  int64_t Group(const SGroupFields& fields = {});
  int64_t SubGroup(const SSubGroupFields& fields);

  // '5': one item of a channel or port, without a code.
  int64_t ChannelData(int16_t id, const std::vector<uint16_t>& words, uint8_t unit = 0);
  // '5' of an analog channel: samples, then the u32 time stamp.
  int64_t AnalogData(int16_t id, const std::vector<int16_t>& samples, uint32_t timeStamp, uint8_t unit = 0);
  // '7'
  int64_t BoardData(int16_t boardNumber, const CBoardItems& items);
  // '8' (14 bytes)
  int64_t Mark(int16_t channel, uint64_t time, uint8_t subByte = 0);
  // 'E': the stream record's bytes follow the u32 time stamp; odd sizes are padded.
  int64_t StreamEvent(uint32_t timeStamp, const std::vector<uint8_t>& streamRecord, uint8_t eventType = 'S');
  // A stream record for 'E': u16 size in words, type, source id, body words.
  static std::vector<uint8_t> StreamRecord(char type, uint8_t sourceId, const std::vector<uint16_t>& body);
  // A text message: command 7, message code 20, the time stamp in LParam,
  // WParam 0, then the text and its closing zero (padded to whole words).
  static std::vector<uint8_t> TextMessageRecord(uint8_t sourceId, uint32_t timeStamp, const std::string& text);

  // Any record: head (length = 4 + body, or the given length) and body.
  int64_t Record(char type, const std::vector<uint8_t>& body, uint8_t subByte = 0, int lengthField = -1);
  int64_t Raw(const std::vector<uint8_t>& bytes);
  int64_t EndMark();

  // Damage on purpose.
  void SetLink(int64_t recordOffset, int32_t link) { PatchI32(recordOffset + 4, link); }
  void PatchU8(int64_t offset, uint8_t v);
  void PatchU16(int64_t offset, uint16_t v);
  void PatchI32(int64_t offset, int32_t v);
  void PatchF64(int64_t offset, double v);
  // The 'h' record's start and end time (s).
  void SetHeaderTimes(double start, double end) {
    PatchF64(20, start);
    PatchF64(28, end);
  }
  void Truncate(size_t size) { m_bytes.resize(size); }
  // Bytes put in or taken out at offset: what follows moves.
  void Insert(int64_t offset, const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.begin() + offset, bytes.begin(), bytes.end());
  }
  void Erase(int64_t offset, size_t count) {
    m_bytes.erase(m_bytes.begin() + offset, m_bytes.begin() + offset + std::ptrdiff_t(count));
  }

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  int64_t Size() const { return static_cast<int64_t>(m_bytes.size()); }
  void Save(const std::string& path) const;

 private:
  int64_t Append(std::vector<uint8_t> record);
  std::vector<uint8_t> m_bytes;
};

// A list file: one line per entry, each ended by lineEnd; the last line's
// end is left out when finalLineEnd is false.
void WriteListFile(const std::string& path, const std::vector<std::string>& entries,
                   const std::string& lineEnd = "\n", bool finalLineEnd = true);

}  // namespace mapbuild
