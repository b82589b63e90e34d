#include "dialogs/MatImportReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/FormatText.h"
#include "platform/mat/Windows1252.h"

namespace {

constexpr const char* kNoValidData = "The file doesn't contain valid data.";
// Rates above this cannot be told apart by the block rule (and are no recording's).
constexpr double kMaxRateKHz = 1.0e6;
// Below one sample a second a rate is no recording's (and times made from it
// overflow what the map file's header holds).
constexpr double kMinRateKHz = 0.001;
// Channel numbers are 16-bit and the board record counts them in 15 bits.
constexpr size_t kMaxChannels = 32767;
// Names of other variables are shown up to MATLAB's longest, then cut.
constexpr size_t kShownName = 63;
// The variables read; any other is passed over.
const std::string kRead[] = {"ch_name", "sizes", "data", "samplingrate", "starttime"};
// What a map file's 16-bit sample holds.
constexpr double kMinSample = -32768.0;
constexpr double kMaxSample = 32767.0;

// A MAT value as the user would write it.
std::string Shown(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return FormatText("%g", value);
}

// A complex MAT value as the user would write it: "3+2i".
std::string ShownComplex(double real, double imaginary) {
  const std::string second = Shown(imaginary);
  return Shown(real) + (second[0] == '-' || second[0] == '+' ? "" : "+") + second + "i";
}

// The rule a sample breaks, or null when the map file holds it: its whole
// part (the fraction is dropped) as a 16-bit number, and nothing lost of it.
const char* SampleRuleBroken(double real, double imaginary) {
  if (!std::isfinite(real)) return "every sample must be a finite number";
  const double whole = std::trunc(real);
  if (whole < kMinSample || whole > kMaxSample) return "every sample must lie from -32768 to 32767";
  if (imaginary != 0.0) return "every sample must be a real number";
  return nullptr;
}

// A class as MATLAB names it; "" for what the reading does not hold.
const char* ClassName(mxClassID id) {
  static const char* const kNames[] = {"",     "cell",  "struct", "logical", "char",  "",       "double", "single",
                                       "int8", "uint8", "int16",  "uint16",  "int32", "uint32", "int64",  "uint64"};
  return id >= 0 && id < static_cast<int>(std::size(kNames)) ? kNames[id] : "";
}

// "The file doesn't contain valid data: " and what is wrong.
std::string Invalid(const std::string& what) {
  return std::string(kNoValidData, std::strlen(kNoValidData) - 1) + ": " + what;
}

// The variables passed over, said once: one by its name, as the import
// always named it ("Unknown array <x>.", without the full stop when it is
// no char array), many by their count and the first names.
class CUnknownArrays {
 public:
  void Add(const std::string& shown, bool text) {
    if (m_names.size() < kNamed) m_names.push_back(shown);
    m_text = text;
    ++m_count;
  }
  void Say(const CMatImportReading::Message& message) {
    if (m_count == 0) return;
    if (m_count == 1) {
      message("Unknown array <" + m_names[0] + ">" + (m_text ? "." : ""));
    } else {
      std::string text = std::to_string(m_count) + " unknown arrays: ";
      for (size_t i = 0; i < m_names.size(); ++i) text += (i ? ", <" : "<") + m_names[i] + ">";
      if (m_count > m_names.size()) text += " and " + std::to_string(m_count - m_names.size()) + " more";
      message(text + ".");
    }
    m_count = 0;
    m_names.clear();
  }

 private:
  static constexpr size_t kNamed = 5;
  std::vector<std::string> m_names;  // the first kNamed
  size_t m_count = 0;
  bool m_text = false;  // the last one is a char array
};

}  // namespace

CMatImportReading::CMatImportReading() = default;
CMatImportReading::~CMatImportReading() = default;

bool CMatImportReading::Open(const std::string& path, std::string& why) {
  m_path = path;
  m_reader = matlayer::CMatSelectiveReader::Open(path, why, std::vector<std::string>(std::begin(kRead), std::end(kRead)));
  if (m_reader && m_declared) {
    m_reader->SetHeadSeen([this, total = uint64_t{0}](const matlayer::SMatVariableInfo& info) mutable {
      if (std::find(std::begin(kRead), std::end(kRead), info.name) == std::end(kRead)) return;
      total = info.count > UINT64_MAX - total ? UINT64_MAX : total + info.count;
      m_declared(total);
    });
  }
  return m_reader != nullptr;
}

SImportChannel& CMatImportReading::ChannelAt(size_t index) {
  if (m_channels.size() <= index) m_channels.resize(index + 1);
  return m_channels[index];
}

bool CMatImportReading::Read(const Message& message, std::string& refusal) {
  m_channels.clear();
  m_offsets.clear();
  m_data.reset();
  m_samples = nullptr;
  m_imaginary.reset();
  m_imaginarySamples = nullptr;
  m_badValue.clear();
  try {
    SCounts counts;
    if (!ReadVariables(message, counts, refusal)) return false;
    refusal = CheckChannels(counts);
  } catch (const std::bad_alloc&) {
    m_channels.clear();
    refusal = "Could not allocate memory.";
  }
  return refusal.empty();
}

bool CMatImportReading::ReadVariables(const Message& message, SCounts& counts, std::string& refusal) {
  if (!m_reader) {
    refusal = kNoValidData;
    return false;
  }
  size_t index = 0;
  CUnknownArrays unknown;
  matlayer::SMatVariableInfo info;
  while (m_reader->Next(info)) {
    const std::string& name = info.name;
    // A variable without a name is named in messages by its place.
    ++index;
    const std::string shown = name.empty()                ? FormatText("variable %zu, which has no name", index)
                              : name.size() <= kShownName ? Windows1252ToUtf8(name)
                                                          : Windows1252ToUtf8(name.substr(0, kShownName)) + "...";
    // Known by its name alone: passed over.
    if (!info.described) {
      unknown.Add(shown, false);
      continue;
    }
    if (info.count == 0) continue;
    const uint64_t m = info.dims.empty() ? 0 : info.dims[0];
    // One row per channel: a map file numbers at most kMaxChannels.
    const bool perChannel = name == "ch_name" || name == "samplingrate" || name == "starttime" || name == "sizes";
    if (perChannel && m > kMaxChannels) {
      unknown.Say(message);
      refusal = Invalid(FormatText("<%s> has %llu rows, one per channel; a map file takes at most %zu channels.",
                                   name.c_str(), static_cast<unsigned long long>(m), kMaxChannels));
      return false;
    }
    if (!perChannel && name != "data") {
      unknown.Add(shown, info.classId == mxCHAR_CLASS);
      continue;
    }
    // One of the five of another class is read as none of them.
    const mxClassID wanted = name == "ch_name" ? mxCHAR_CLASS : mxDOUBLE_CLASS;
    if (info.classId != wanted) {
      const std::string held = *ClassName(info.classId) ? FormatText("is of class %s", ClassName(info.classId))
                                                        : std::string("is sparse, an object or of another class");
      unknown.Say(message);
      refusal = Invalid(FormatText("variable \"%s\" of %s %s; it must be of class %s.", name.c_str(), m_path.c_str(),
                                   held.c_str(), ClassName(wanted)));
      return false;
    }
    // The imaginary parts of the numbers are read to see that none is lost.
    MxArrayPtr imaginary;
    MxArrayPtr array = m_reader->Read(name == "ch_name" ? nullptr : &imaginary);
    if (!array) break;
    const mxArray* a = array.get();
    const size_t rows = mxGetM(a);
    if (name == "ch_name") {
      const size_t n = mxGetN(a);
      const mxChar* chars = mxGetChars(a);
      for (size_t row = 0; row < rows; ++row) {
        SImportChannel& channel = ChannelAt(row);
        const size_t length = std::min(n, kImportNameChars);
        for (size_t column = 0; column < length; ++column)
          channel.name[column] = Utf16ToWindows1252(chars[column * rows + row]);
        channel.name[length] = '\0';
      }
      counts.names += rows;
      continue;
    }
    const double* values = mxGetPr(a);
    const double* imaginaryValues = imaginary ? mxGetPr(imaginary.get()) : nullptr;
    // An entry of a channel whose imaginary part is not 0 would lose it.
    const auto keepReal = [&](size_t j, const char* what) {
      if (!imaginaryValues || imaginaryValues[j] == 0.0 || !m_badValue.empty()) return;
      m_badValue = FormatText("<%s> entry %zu is %s; %s must be a real number.", name.c_str(), j + 1,
                              ShownComplex(values[j], imaginaryValues[j]).c_str(), what);
    };
    if (name == "data") {
      // Held while the samples are handed on.
      m_data = std::move(array);
      m_samples = values;
      m_imaginary = std::move(imaginary);
      m_imaginarySamples = m_imaginary ? mxGetPr(m_imaginary.get()) : nullptr;
    } else if (name == "samplingrate") {
      for (size_t j = 0; j < rows; ++j) {
        ChannelAt(j).rateKHz = values[j];
        keepReal(j, "a sampling rate");
      }
      counts.rates += rows;
    } else if (name == "starttime") {
      for (size_t j = 0; j < rows; ++j) {
        ChannelAt(j).startSeconds = values[j];
        keepReal(j, "a start time");
      }
      counts.startTimes += rows;
    } else if (name == "sizes") {
      for (size_t j = 0; j < rows; ++j) {
        const double size = std::trunc(values[j]);
        if (size >= 0.0 && size <= 4294967295.0) {
          ChannelAt(j).sampleCount = static_cast<uint32_t>(size);
        } else {
          ChannelAt(j).sampleCount = 0;
          if (m_badValue.empty())
            m_badValue = FormatText("<sizes> entry %zu is %s; a number of samples must be from 0 to 4294967295.", j + 1,
                                    Shown(values[j]).c_str());
        }
        keepReal(j, "a number of samples");
      }
      counts.sizes += rows;
    }
  }
  unknown.Say(message);
  // A damaged file ends the reading early: what was read cannot be trusted whole.
  if (!m_reader->Error().empty()) {
    refusal = Invalid(m_reader->Error());
    return false;
  }
  return true;
}

std::string CMatImportReading::CheckChannels(const SCounts& counts) {
  if (m_channels.empty()) return kNoValidData;
  if (counts.names != counts.sizes || counts.sizes != counts.rates || counts.rates != counts.startTimes)
    return "The matrixes does not contains the same channels number";
  // Every sample must lie inside "data", wherever it stands in the file, and
  // every time must fit the map file's 32-bit time stamps.
  const uint64_t available = m_data ? mxGetNumberOfElements(m_data.get()) : 0;
  uint64_t offset = 0;
  std::string problem = m_badValue;
  if (problem.empty() && m_channels.size() > kMaxChannels)
    problem = FormatText("the file holds %zu channels; a map file takes at most %zu.", m_channels.size(), kMaxChannels);
  m_offsets.assign(m_channels.size(), 0);
  for (size_t j = 0; j < m_channels.size() && problem.empty(); ++j) {
    const SImportChannel& channel = m_channels[j];
    const double rate = channel.rateKHz;
    const double start = channel.startSeconds;
    if (!(rate > 0.0 && rate <= kMaxRateKHz)) {
      problem = FormatText("<samplingrate> entry %zu is %s; a sampling rate must be above 0 and at most %.0f kHz.",
                           j + 1, Shown(rate).c_str(), kMaxRateKHz);
      break;
    }
    if (!(start >= 0.0 && std::isfinite(start))) {
      problem = FormatText("<starttime> entry %zu is %s; a start time must be a number of seconds from 0 on.", j + 1,
                           Shown(start).c_str());
      break;
    }
    // Below one sample a second the map file's float keeps no rate, and the
    // times made from it are no recording's.
    if (rate < kMinRateKHz) {
      problem = FormatText("<samplingrate> entry %zu is %s; a sampling rate must be at least %g kHz.", j + 1,
                           Shown(rate).c_str(), kMinRateKHz);
      break;
    }
    const double firstStamp = std::trunc(start * rate * 1000.0);
    if (firstStamp + channel.sampleCount > 4294967295.0) {
      problem = FormatText(
          "channel %zu (<starttime> %g s, <sizes> %u at %g kHz) would end after the last time stamp a "
          "map file can hold.",
          j + 1, start, channel.sampleCount, rate);
      break;
    }
    if (offset + channel.sampleCount > available) {
      uint64_t counted = 0;
      for (const SImportChannel& c : m_channels) counted += c.sampleCount;
      problem = m_data
                    ? FormatText("<data> holds %llu samples, fewer than the %llu that <sizes> counts.",
                                 static_cast<unsigned long long>(available), static_cast<unsigned long long>(counted))
                    : FormatText("there is no <data> of doubles for the %llu samples that <sizes> counts.",
                                 static_cast<unsigned long long>(counted));
      break;
    }
    m_offsets[j] = offset;
    // A sample the map file cannot hold as it is would be stored as some
    // other number.
    const double* samples = m_samples + offset;
    const double* imaginary = m_imaginarySamples ? m_imaginarySamples + offset : nullptr;
    for (uint32_t i = 0; i < channel.sampleCount; ++i) {
      const char* rule = SampleRuleBroken(samples[i], imaginary ? imaginary[i] : 0.0);
      if (!rule) continue;
      const std::string value =
          imaginary && imaginary[i] != 0.0 ? ShownComplex(samples[i], imaginary[i]) : Shown(samples[i]);
      problem = FormatText("<data> sample %llu (channel %zu, sample %u) is %s; %s.",
                           static_cast<unsigned long long>(offset + i + 1), j + 1, i + 1, value.c_str(), rule);
      break;
    }
    offset += channel.sampleCount;
  }
  return problem.empty() ? "" : Invalid(problem);
}

void CMatImportReading::Samples(size_t channel, uint32_t first, uint32_t count, int16_t* out) const {
  const double* from = m_samples + m_offsets[channel] + first;
  for (uint32_t i = 0; i < count; ++i) out[i] = ImportedSample(from[i]);
}
