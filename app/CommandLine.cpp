#include "app/CommandLine.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/OutputFormats.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "recording/ListFile.h"

namespace {

bool IsFieldEnd(char c) { return c == '=' || c == '|'; }

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Reads one field closed by '=' or '|' from pos; false when it is not closed.
bool ReadField(const std::string& line, size_t& pos, std::string& field) {
  size_t end = pos;
  while (end < line.size() && !IsFieldEnd(line[end])) ++end;
  if (end >= line.size()) return false;
  field = line.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

// Why an item of the channel list is neither empty, a channel number nor a
// range a-b; "" when it is one of them.
std::string ChannelItemProblem(const std::string& item) {
  for (char c : item)
    if (!(c >= '0' && c <= '9') && c != '-')
      return std::string("'") + c + "' in the item \"" + item + "\" is not allowed: only digits, ',' and '-'";
  if (!item.empty() && (item.front() == '-' || item.back() == '-' || item.find("--") != std::string::npos))
    return "the item \"" + item + "\" is not a channel number or a range a-b";
  return {};
}

// "a-b,c" items; a second '-' in an item replaces the start of its range,
// and a range a-b with a > b names nothing. The channels named form a set, in
// ascending order: ranges are merged, so the list never holds more than the
// channel numbers that can exist. A list with an item of another form, or
// one that names nothing, is refused: problem says why.
std::vector<uint32_t> ParseChannelList(const std::string& list, std::string& problem) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  std::set<uint32_t> beyond;  // numbers no channel has
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(start, comma - start);
    start = comma + 1;
    if (problem = ChannelItemProblem(item); !problem.empty()) return {};

    std::vector<uint64_t> numbers;
    bool any = false;
    uint64_t value = 0;
    for (size_t i = 0; i <= item.size(); ++i) {
      char c = i < item.size() ? item[i] : '-';
      if (c >= '0' && c <= '9') {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
        any = true;
      } else if (c == '-') {
        if (any) numbers.push_back(value);
        value = 0;
        any = false;
      }
    }
    if (numbers.empty()) continue;
    const uint64_t last = numbers.back();
    const uint64_t first = numbers.size() > 1 ? numbers[numbers.size() - 2] : last;
    if (first > last) continue;  // an empty range
    if (first > kMaxCommandLineChannel) {
      // No channel has such a number, but the list still names one: it
      // restricts the conversion to nothing rather than to everything.
      beyond.insert(static_cast<uint32_t>(first));
      continue;
    }
    ranges.emplace_back(static_cast<uint32_t>(first),
                        static_cast<uint32_t>(std::min<uint64_t>(last, kMaxCommandLineChannel)));
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<uint32_t> channels;
  int64_t next = 0;  // the first number not yet in the list
  for (const auto& [first, last] : ranges) {
    for (int64_t n = std::max<int64_t>(first, next); n <= last; ++n) channels.push_back(static_cast<uint32_t>(n));
    next = std::max<int64_t>(next, int64_t(last) + 1);
  }
  channels.insert(channels.end(), beyond.begin(), beyond.end());
  // An empty list restricts nothing; one that names nothing must not either.
  if (channels.empty()) problem = "it names no channel";
  return channels;
}

void ParseBatchLine(const std::string& line, SCommandLine& out) {
  size_t pos = 1;
  std::string files;
  if (!ReadField(line, pos, files)) return;
  size_t fileStart = 0;
  for (;;) {
    size_t hash = files.find('#', fileStart);
    out.batchFiles.push_back(files.substr(fileStart, hash == std::string::npos ? std::string::npos : hash - fileStart));
    if (hash == std::string::npos) break;
    fileStart = hash + 1;
  }

  std::string format;
  if (!ReadField(line, pos, format)) return;
  if (const SOutputFormat* known = FindOutputFormatByName(format)) out.batchFormat = known->batchIndex;

  std::string folder;
  if (!ReadField(line, pos, folder)) return;
  out.batchFolder = folder;

  // A channel list is read when text follows the folder; one that is not
  // closed, or holds an item of no known form, refuses the line rather than
  // restricting the conversion to nothing or to everything.
  if (line.find_first_not_of(' ', pos) == std::string::npos) return;
  std::string channels;
  const std::string rest = line.substr(pos);
  if (!ReadField(line, pos, channels)) {
    out.batchLineProblem = "the channel list \"" + rest + "\" is not closed by '=' or '|'";
    return;
  }
  std::string problem;
  out.batchChannels = ParseChannelList(channels, problem);
  if (!problem.empty()) out.batchLineProblem = "the channel list \"" + channels + "\" is refused: " + problem;
}

}  // namespace

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

SCommandLine ParseCommandLine(const std::string& line) {
  SCommandLine out;
  if (line.empty()) return out;
  if (line[0] == '=' || line[0] == '|') {
    out.mode = EStartMode::eBatch;
    ParseBatchLine(line, out);
    return out;
  }
  if (line.back() == '/') {
    out.mode = EStartMode::ePostProcessingFolder;
    out.postProcessingFolder = line;
    return out;
  }
  std::string trimmed = TrimTrailingBlanks(line);
  if (trimmed.empty()) return out;
  if (trimmed.find('\\') != std::string::npos) {
    out.mode = EStartMode::eSlashJob;
    out.slashLine = trimmed;
    return out;
  }
  out.mode = EStartMode::eOpenFile;
  out.fileToOpen = trimmed;
  return out;
}

std::string BatchLineProblem(const SCommandLine& commandLine) {
  if (commandLine.batchFiles.empty() || commandLine.batchFolder.empty())
    return "the batch line needs files, a format and an output folder";
  return commandLine.batchLineProblem;
}

std::vector<std::string> ExpandCommandLineFiles(const std::vector<std::string>& files,
                                                std::vector<SDroppedEntry>* dropped,
                                                std::vector<std::string>* fromLists) {
  std::vector<std::string> expanded;
  auto drop = [dropped](const std::string& entry, const std::string& fallback) {
    if (!dropped || entry.empty()) return;
    const std::string problem = DescribeInputProblem(entry);
    dropped->push_back({entry, problem.empty() ? fallback : problem});
  };
  for (const std::string& entry : files) {
    std::string ext = AsciiLower(ExtensionOf(entry));
    if (ext == ".map" || ext == ".mpx") {
      expanded.push_back(entry);
      if (fromLists) fromLists->emplace_back();
    } else if (ext == ".lsm") {
      std::string found = FindFileIgnoringCase(entry);
      const std::string listPath = found.empty() ? entry : found;
      const SListFile list = ReadListFile(listPath);
      // Lines that can name no file, and a list that cannot be read (to
      // its end), are named with their cause.
      if (dropped) {
        for (const SRefusedListLine& line : list.refused) dropped->push_back({line.shown, line.problem});
        if (!list.problem.empty()) dropped->push_back({entry, list.problem});
        else if (list.entries.empty() && list.refused.empty()) dropped->push_back({entry, "the list names no file"});
      }
      expanded.insert(expanded.end(), list.entries.begin(), list.entries.end());
      if (fromLists) fromLists->insert(fromLists->end(), list.entries.size(), listPath);
    } else {
      drop(entry, "not a map (.map, .mpx) or list (.lsm) file");
    }
  }
  return expanded;
}

SSlashJob ParseSlashJob(const std::string& line) {
  SSlashJob job;
  std::string* fields[] = {&job.sourceFile, &job.outputFile, &job.analogPins, &job.digitalPins};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= line.size(); ++i) {
    size_t sep = line.find('\\', start);
    if (sep == std::string::npos || i == 3) {
      // Further separators only end the digital list.
      *fields[i] = line.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
      break;
    }
    *fields[i] = line.substr(start, sep - start);
    start = sep + 1;
  }
  return job;
}
