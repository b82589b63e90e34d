#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/TextWriter.h"

// One file of a batch and the outputs it goes to (1 = make that output).
struct SBatchItem {
  std::string path;
  int Text = 0;
  int Matrix = 0;
  int Matlab = 0;
};

// Most pins a pin list may expand to.
constexpr int kMaxPins = 1000;
// Pin p stands for the channel whose number modulo 1000 is p + 1: no pin
// above this one stands for any channel.
constexpr int kMaxChannelPin = 998;

// Which files a batch converts, to which formats, with which pins, into which folder.
struct SBatchOptions {
  std::vector<SBatchItem> items;
  int itemCount = 0;
  int analogPinCount = 0;
  int digitalPinCount = 0;
  std::vector<int> analogPins;
  std::vector<int> digitalPins;
  int currentItem = 0;
  std::string targetFolder;
  std::string analogPinText;
  std::string digitalPinText;
  // "convert.log" while a report line is being written to it.
  CTextWriter logFile;

  SBatchOptions() = default;
  ~SBatchOptions() { Clear(); }

  void AllocateItems(int n);
  // Flags are 1 exactly when their text is "Yes".
  void SetItem(int index, const std::string& path, const std::string& text, const std::string& matrix,
               const std::string& matlab);
  bool SetAnalogPins(const std::string& text);
  bool SetDigitalPins(const std::string& text);
  void Clear();
};

// 1 when the text is a pin list such as "0,3,5-12" (digits, ',' and ranges
// a-b with a < b); an empty text is valid. Shows nothing.
int ValidatePinList(const std::string& text);
// Why ValidatePinList refuses the text ("the range 5-3 does not go up ..."),
// or "" when it accepts it.
std::string PinListProblem(const std::string& text);
// Why a valid, non-empty text gives no pins to ParsePinList: none named, or
// more than kMaxPins.
std::string PinCountProblem(const std::string& text);

// Why some of the pins stand for no channel at all (above kMaxChannelPin),
// or "" when each may stand for one.
std::string PinRangeProblem(const std::vector<int>& pins);

// Expands the text into pins (at most kMaxPins) and returns the number of
// pins minus one: -1 when there is none or the limit is passed (the latter
// with the message "Number of pins exceeds max (1000)").
int ParsePinList(std::vector<int>& pins, const std::string& text);
