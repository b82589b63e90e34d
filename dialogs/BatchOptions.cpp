/*
 * Parses and checks the comma-separated pin lists of a batch, and keeps the batch's file rows,
 * pins and folder in SBatchOptions. PinListProblem checks the characters and the order within each
 * range. ParsePinList then expands the text into pin numbers, stopping with a message once
 * kMaxPins is passed, and SetPins stores the result with its count. SplitTokens and LeadingNumber
 * serve both, so a text is cut the same way when it is checked and when it is expanded.
 */
#include "dialogs/BatchOptions.h"

#include <climits>

#include "platform/ProgramVersion.h"
#include "platform/ShellServices.h"


namespace {

// Empty pieces are dropped, so ",3,,5," gives "3" and "5". The loop runs once more after the last
// comma (start equal to the size) and stops when start passes the size.
std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) tokens.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return tokens;
}

// The decimal digits at the start of the text, saturated at INT_MAX.
int LeadingNumber(const std::string& text) {
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Clamping inside the loop keeps n small enough that the next multiply by 10 cannot overflow
    // long long.
    if (n > INT_MAX) n = INT_MAX;
  }
  return static_cast<int>(n);
}

// Pins and count are emptied before parsing, so a failure leaves no pins and a count of zero. An
// empty text is accepted with no pins, while a non-empty text that expands to nothing fails.
bool SetPins(std::vector<int>& pins, int& count, const std::string& text) {
  pins.clear();
  count = 0;
  if (text.empty()) return true;
  std::vector<int> scratch;
  int last = ParsePinList(scratch, text);
  if (last < 0) return false;
  pins = std::move(scratch);
  count = last + 1;
  return true;
}

}  // namespace

void SBatchOptions::AllocateItems(int n) {
  // A zero or negative n leaves no items, and every new item starts with all flags at 0.
  items.assign(n > 0 ? static_cast<size_t>(n) : 0, SBatchItem{});
  itemCount = static_cast<int>(items.size());
  currentItem = 0;
}

void SBatchOptions::SetItem(int index, const std::string& path, const std::string& text, const std::string& matrix,
                            const std::string& matlab) {
  // Out-of-range indexes are ignored, so AllocateItems must come first.
  if (index < 0 || index >= itemCount) return;
  SBatchItem& item = items[static_cast<size_t>(index)];
  item.path = path;
  item.Text = text == "Yes";
  item.Matrix = matrix == "Yes";
  item.Matlab = matlab == "Yes";
}

bool SBatchOptions::SetAnalogPins(const std::string& text) { return SetPins(analogPins, analogPinCount, text); }

bool SBatchOptions::SetDigitalPins(const std::string& text) { return SetPins(digitalPins, digitalPinCount, text); }

void SBatchOptions::Clear() {
  items.clear();
  itemCount = 0;
  analogPins.clear();
  digitalPins.clear();
  analogPinCount = digitalPinCount = 0;
  currentItem = 0;
  targetFolder.clear();
  analogPinText.clear();
  digitalPinText.clear();
  logFile.Close();
}

int ValidatePinList(const std::string& text) { return PinListProblem(text).empty() ? 1 : 0; }

std::string PinListProblem(const std::string& text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == ',' || c == '-'))
      return std::string("'") + c + "' is not allowed: only digits, ',' and '-'";
  for (const std::string& token : SplitTokens(text)) {
    size_t dash = token.find('-');
    if (dash == std::string::npos) continue;
    std::string before = token.substr(0, dash), after = token.substr(dash + 1);
    if (before.empty()) return "the range " + token + " has no first pin";
    if (after.empty()) return "the range " + token + " has no last pin";
    // Only the leading digits of each side count, so "12-5" is refused because 12 >= 5, and so is
    // "7-7".
    if (LeadingNumber(before) >= LeadingNumber(after))
      return "the range " + token + " does not go up (its first pin must be below its last)";
  }
  return "";
}

std::string PinCountProblem(const std::string& text) {
  // Only the no-token case is told apart; any other text is taken to have passed kMaxPins.
  if (SplitTokens(text).empty()) return "it names no pin";
  return "it names more than " + std::to_string(kMaxPins) + " pins";
}

std::string PinRangeProblem(const std::vector<int>& pins) {
  for (int pin : pins)
    if (pin < 0 || pin > kMaxChannelPin)
      return "pin " + std::to_string(pin) + " is beyond any channel (pins go from 0 to " +
             std::to_string(kMaxChannelPin) + ")";
  return "";
}

int ParsePinList(std::vector<int>& pins, const std::string& text) {
  pins.clear();
  auto append = [&pins](int pin) {
    if (static_cast<int>(pins.size()) >= kMaxPins) {
      GetShell().Prompt(kSorvaleName, "Number of pins exceeds max (1000)", EPromptKind::eInfo, eAnswerOk);
      return false;
    }
    pins.push_back(pin);
    return true;
  };
  for (const std::string& token : SplitTokens(text)) {
    size_t dash = token.find('-');
    if (dash == std::string::npos) {
      if (!append(LeadingNumber(token))) return -1;
      continue;
    }
    int a = LeadingNumber(token.substr(0, dash));
    int b = LeadingNumber(token.substr(dash + 1));
    // The counter is long long so that p <= b stays defined when b is INT_MAX; "5-12" appends 5
    // through 12, eight pins.
    for (long long p = a; p <= b; ++p)
      if (!append(static_cast<int>(p))) return -1;
  }
  // An empty or comma-only text gives -1, and "0,3" gives 1.
  return static_cast<int>(pins.size()) - 1;
}
