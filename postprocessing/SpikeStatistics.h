#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The statistics of one detection channel, from the text the detection and
// tagging stages report: "Channel=%s&Potential Spike=%u&" then unit fields
// "<unit name>=<count>".
struct SStatisticsRecord {
  static constexpr size_t kMaxUnits = 20;
  static constexpr size_t kNameLength = 39;

  std::string channelName;
  uint32_t potentialSpikes = 0;
  std::vector<std::string> unitNames;  // at most kMaxUnits
  std::vector<uint32_t> unitCounts;
};

// Parses the text; a field that does not read ends the parsing, what was
// read stays. Names are cut to 39 characters, units past 20 are dropped.
SStatisticsRecord ParseStatistics(const char* text);

// The channel name ParseStatistics gives the text ("" when it names none).
std::string_view StatisticsChannelOf(std::string_view text);

// The statistics of a run, one record per channel that reported.
class CStatisticsStore {
 public:
  enum class EUpdate { eAdded, eReplaced };
  // Replaces the record of the same channel name or adds a new one.
  EUpdate OnStatistics(const char* text, std::string& channel);
  const SStatisticsRecord* Find(const std::string& channel) const;
  const std::vector<SStatisticsRecord>& Records() const { return m_records; }

 private:
  std::vector<SStatisticsRecord> m_records;
};

// The latest statistics text of each channel, kept as it came: the stages
// report after every pass, and a text is parsed only when it is looked at.
class CStatisticsTexts {
 public:
  // Replaces the text of the same channel or adds it.
  void Keep(const char* text);
  // What a store given every text in turn would hold.
  CStatisticsStore Parse() const;
  void Clear() { m_texts.clear(); }

 private:
  struct SText {
    std::string channel;
    std::string text;
  };
  std::vector<SText> m_texts;  // in the order the channels first reported
};
