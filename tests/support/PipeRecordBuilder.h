#pragma once

// Builds pipe records for tests, field after field in the order the record
// layouts give them. It shares no code with the pipeline, so tests of the
// stages check them against an independent statement of the format.
//
//   using namespace pipebuild;
//   Bytes stream = Concat({StartOfSaving(0.0, "recPost"), Data(10001, {1, 2, 3}, 5000),
//                          Command('M', 7, {0, 0, 0, 0}), StopOfSaving(1.5)});

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pipebuild {

using Bytes = std::vector<uint8_t>;

// Any record: size, type, source id, then the body (padded to an even size).
Bytes Record(char type, const Bytes& body, uint8_t sourceId = 0);
// 'M' command or 'S' status with its sub-type and body.
Bytes Command(char type, int16_t subType, const Bytes& body = {});
Bytes Data(uint16_t number, const std::vector<int16_t>& samples, uint32_t timeStamp = 0, uint8_t unit = 0,
           uint16_t overflows = 0);
Bytes StartOfSaving(double startTime, const std::string& name);
Bytes StopOfSaving(double endTime);
Bytes DisplayText(const std::string& text);
Bytes WorkspaceHeader(uint16_t channelCount, const std::string& program = "Quenby.exe", uint16_t year = 2020,
                      uint8_t month = 1, uint8_t day = 2, uint8_t hour = 3, uint8_t minute = 4, uint8_t second = 5);

// Channel definitions with the 66-byte head.
struct SHead {
  uint16_t number = 10001;
  uint16_t flags = 0x21;  // kind in bits 0-3, 0x10 external, 0x20 saved
  uint16_t sourceChannelId = 0;
  double rate = 24000.0;  // Hz
  std::string name = "A1";
};
Bytes Continuous(const SHead& head, uint16_t blockSize, uint8_t mode = 0, float bitResolution = 0, float gain = 0);
Bytes Level(const SHead& head, uint16_t blockSize, uint8_t levelType, int16_t preSamples, float preMs, float postMs,
            uint16_t levelValue, float bitResolution = 0, float gain = 0);
Bytes Digital(const SHead& head);
Bytes Port(const SHead& head);

Bytes Concat(std::initializer_list<Bytes> parts);
void Append(Bytes& stream, const Bytes& record);

// Records of a well-formed stream, by their size words.
std::vector<Bytes> SplitRecords(const Bytes& stream);

}  // namespace pipebuild
