// Save and Load of the workspace file.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "platform/FileCause.h"
#include "platform/FormatText.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/IniValues.h"

namespace {

const char kOptionsSection[] = "Sort and Conversion Options";
const char kFoldersSection[] = "Post Processing Folders";
const char kOutputSection[] = "Post Processing Output";
const char kDefaultsSection[] = "Post Processing Defaults";
const char kChannelsSection[] = "Post Processing Channels";
const char kCompany[] = "Corvent Eng.";
const char kFileType[] = "Post Processing And Conversion Settings";

// Values are read into a buffer of 999 characters.
constexpr size_t kValueLength = 998;
// The RMS detection holds a window of the test time in memory: a minute at
// most. A shift moves time stamps by at most 1000 s.
constexpr double kMaxTestTimeMs = 60000.0;
constexpr double kMaxShiftTimeMs = 1.0e6;

// What is wrong with a damaged value.
const char kOutOfRange[] = "is out of range";
const char kNoNumber[] = "is no number";
const char kNoWholeNumber[] = "is no whole number";

std::string ChannelSection(int oneBasedIndex) { return FormatText("PP Channel %d", oneBasedIndex); }

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Writes the 14 segmentation keys in their file order.
void PutParams(std::vector<SProfileEntry>& out, const std::string& section, const SPostProcessingParams& p) {
  out.push_back({section, "Dead Time", FormatIniFloat(p.fDeadTime)});
  out.push_back({section, "Post Time", FormatIniFloat(p.fPostTime)});
  out.push_back({section, "Offset Time_t1", FormatIniFloat(p.fT1Offset)});
  out.push_back({section, "Offset Time_t2", FormatIniFloat(p.fT2Offset)});
  out.push_back({section, "Offset Time_t3", FormatIniFloat(p.fT3Offset)});
  out.push_back({section, "Offset Time_l ", FormatIniFloat(p.fLOffset)});
  out.push_back({section, "Length Time", FormatIniFloat(p.fSegmentLength)});
  out.push_back({section, "Detection Option", FormatText("%d", p.nDetectionOption)});
  out.push_back({section, "Keep Overlap", FormatText("%d", p.nKeepOverlap)});
  out.push_back({section, "Pre Time", FormatIniFloat(p.fPreTime)});
  out.push_back({section, "RMS Factor", FormatIniFloat(p.dRMSFactor)});
  out.push_back({section, "Test Time", FormatIniFloat(p.fTestTime)});
  out.push_back({section, "Shift Time", FormatIniFloat(p.fShiftTime)});
  out.push_back({section, "Segmented Channel Name", p.sSegmentedChannelName});
}

// Reads values with their missing-key defaults; a value that is no number, or
// a number its field cannot hold, is remembered as the file's error.
class CValueReader {
 public:
  CValueReader(const CProfileSnapshot& file, const std::string& path) : m_file(file), m_path(path) {}

  // The value as written; false when the key is absent. A line that names
  // the key without its '=' is damage, not an absent key.
  bool Raw(const std::string& section, const std::string& key, std::string& value) {
    const std::string missing = "\x01";
    value = m_file.GetString(section, key, missing);
    if (value == missing) {
      const std::string bare = m_file.GetLineWithoutValue(section, key);
      if (!bare.empty())
        SetError(
            FormatText("The workspace file %s is damaged: the line \"%s\" in section [%s] gives \"%s\" no value "
                       "(it has no \"=\").",
                       m_path.c_str(), bare.c_str(), section.c_str(), key.c_str()));
      return false;
    }
    // The value is text: it ends at a NUL byte, and the reading buffer cuts it.
    value.resize(std::min({value.find('\0'), value.size(), kValueLength}));
    return true;
  }

  std::string Text(const std::string& section, const std::string& key) {
    std::string value;
    if (!Raw(section, key, value)) return std::string();
    // Blanks before a NUL or the end of the buffer would not survive a save.
    value.erase(value.find_last_not_of(" \t") + 1);
    return value;
  }

  // A name field: the text cut to the field, without blanks at its end.
  std::string Name(const std::string& section, const std::string& key) {
    std::string name = CutName(Text(section, key));
    name.erase(name.find_last_not_of(" \t") + 1);
    return name;
  }

  int Flag(const std::string& section, const std::string& key, int missing) {
    std::string value;
    return Raw(section, key, value) ? ParseIniFlag(value) : missing;
  }

  // A number that takes the whole value (IniValues): anything else is damage.
  template <class T, class ReadFn>
  void Number(const std::string& section, const std::string& key, T missing, T& field, ReadFn read,
              const char* noNumber) {
    std::string value;
    if (!Raw(section, key, value)) {
      field = missing;
      return;
    }
    const EIniNumber result = read(value, field);
    if (result == EIniNumber::eNoNumber) Refuse(section, key, value, noNumber);
    if (result == EIniNumber::eOutOfRange) Refuse(section, key, value);
  }

  void UInt(const std::string& s, const std::string& k, uint32_t missing, uint32_t& f) {
    Number(s, k, missing, f, ReadIniWholeUnsigned, kNoWholeNumber);
  }
  void Int(const std::string& s, const std::string& k, int32_t missing, int32_t& f) {
    Number(s, k, missing, f, ReadIniWholeInt, kNoWholeNumber);
  }
  void Float(const std::string& s, const std::string& k, float missing, float& f) {
    Number(s, k, missing, f, ReadIniDecimal, kNoNumber);
  }

  // The RMS factor is read as a float and widened.
  void Factor(const std::string& section, const std::string& key, double missing, double& field) {
    float read = static_cast<float>(missing);
    Float(section, key, read, read);
    field = read;
  }

  void Params(const std::string& section, SPostProcessingParams& p) {
    const SPostProcessingParams m = MissingKeyDefaults();
    Float(section, "Dead Time", m.fDeadTime, p.fDeadTime);
    Float(section, "Post Time", m.fPostTime, p.fPostTime);
    Float(section, "Offset Time_t1", m.fT1Offset, p.fT1Offset);
    Float(section, "Offset Time_t2", m.fT2Offset, p.fT2Offset);
    Float(section, "Offset Time_t3", m.fT3Offset, p.fT3Offset);
    Float(section, "Offset Time_l ", m.fLOffset, p.fLOffset);
    Float(section, "Length Time", m.fSegmentLength, p.fSegmentLength);
    Int(section, "Detection Option", m.nDetectionOption, p.nDetectionOption);
    Int(section, "Keep Overlap", m.nKeepOverlap, p.nKeepOverlap);
    Float(section, "Pre Time", m.fPreTime, p.fPreTime);
    Factor(section, "RMS Factor", m.dRMSFactor, p.dRMSFactor);
    Float(section, "Test Time", m.fTestTime, p.fTestTime);
    Float(section, "Shift Time", m.fShiftTime, p.fShiftTime);
    p.sSegmentedChannelName = Name(section, "Segmented Channel Name");
    // Values no run can take: refused by name rather than met as a failure
    // far from their cause. (A detection option other than 0 and 1 is
    // refused by the run, per channel.)
    Bounded(section, "RMS Factor", p.dRMSFactor, 0, std::numeric_limits<double>::max());
    Bounded(section, "Test Time", p.fTestTime, 0, kMaxTestTimeMs);
    Bounded(section, "Shift Time", p.fShiftTime, -kMaxShiftTimeMs, kMaxShiftTimeMs);
  }

  void Bounded(const std::string& section, const std::string& key, double value, double low, double high) {
    if (value >= low && value <= high) return;
    std::string raw;
    Raw(section, key, raw);
    Refuse(section, key, raw);
  }

  void Refuse(const std::string& section, const std::string& key, const std::string& value,
              const char* what = kOutOfRange) {
    if (!m_error.empty()) return;
    m_error = FormatText("The workspace file %s is damaged: the value \"%s\" of \"%s\" in section [%s] %s.",
                         m_path.c_str(), value.c_str(), key.c_str(), section.c_str(), what);
  }
  void SetError(const std::string& error) {
    if (m_error.empty()) m_error = error;
  }
  const std::string& Error() const { return m_error; }

 private:
  const CProfileSnapshot& m_file;
  const std::string& m_path;
  std::string m_error;
};

SConversionChannelParams ReadChannelRecord(CValueReader& in, const std::string& section) {
  SConversionChannelParams record;  // Init values
  uint32_t id = 0;
  float rate = 0;
  int32_t blockSize = 0, type = 0;
  in.UInt(section, "Channel ID", 0, id);
  in.Float(section, "Sampling Rate", 0.0f, rate);
  in.Int(section, "Max Block Size", 0, blockSize);
  if (blockSize < 0) in.Refuse(section, "Max Block Size", FormatText("%d", blockSize));
  const int convert = in.Flag(section, "Convert", 1);
  const int sort = in.Flag(section, "Sort", 0);
  in.Int(section, "Channel Type", 0, type);
  record.SetChannelId(id);
  record.SetSamplingRate(rate);
  record.SetMaxBlockSize(blockSize);
  record.SetConvert(convert);
  record.SetChannelType(type);
  record.SetChannelName(in.Name(section, "Channel Name"));
  // Stored as read: an empty output name stays empty.
  const std::string output = in.Name(section, "Output Channel Name");
  if (!output.empty()) record.SetOutputChannelName(output);
  if (IsDigitalType(type)) {
    uint32_t analogId = 0;
    record.SetAnalogChannelName(in.Name(section, "Analog Channel Name"));
    in.UInt(section, "Analog Channel ID", 0, analogId);
    record.SetAnalogChannelId(analogId);
  } else if (IsContinuousType(type)) {
    SPostProcessingParams params = record.GetParams();
    in.Params(section, params);
    record.SetParams(params);
  }
  record.SetSort(sort);  // the stored flag, whatever the segmented name says
  record.SetModified(0);
  return record;
}

}  // namespace

int CConversionWorkspace::Save(const std::vector<SProfileEntry>& alongside) {
  m_sSaveError.clear();
  m_sSaveNote.clear();
  if (m_sPath.empty()) {
    m_sSaveError = "no workspace file is named";
    return 0;
  }
  if (!FileExists(m_sPath)) {
    m_nHeaderModified = 1;
    for (SConversionChannelParams& c : m_channels) c.SetModified(1);
  }
  std::vector<SProfileEntry> out;
  if (m_nHeaderModified) {
    out.push_back({kOptionsSection, "Company", kCompany});
    out.push_back({kOptionsSection, "File Type", kFileType});
    out.push_back({kOptionsSection, "Comments", ""});
    out.push_back({kFoldersSection, "Output Folder", m_sOutputFolder});
    out.push_back({kFoldersSection, "Input Folder", m_sInputFolder});
    out.push_back({kOutputSection, "Save As Map", FormatIniFlag(m_nSaveAsMap)});
    out.push_back({kOutputSection, "Save As Plx", FormatIniFlag(m_nSaveAsPlx)});
    out.push_back({kOutputSection, "Save As Smr", FormatIniFlag(m_nSaveAsSmr)});
    out.push_back({kOutputSection, "Pass Continuous Info", FormatIniFlag(m_nPassContinuousInfo)});
    out.push_back({kOutputSection, "Pass Segmented Info", FormatIniFlag(m_nPassSegmentedInfo)});
    out.push_back({kOutputSection, "Strobe For Plexon", FormatText("%u", m_uStrobedPort)});
    PutParams(out, kDefaultsSection, m_defaults);
  }
  out.push_back({kChannelsSection, "Channels Count", FormatText("%d", GetChannelParamsCount())});
  for (size_t i = 0; i < m_channels.size(); ++i) {
    const SConversionChannelParams& c = m_channels[i];
    if (!c.IsModified()) continue;
    const std::string section = ChannelSection(static_cast<int>(i) + 1);
    out.push_back({section, "Channel ID", FormatText("%u", c.GetChannelId())});
    out.push_back({section, "Sampling Rate", FormatIniFloat(c.GetSamplingRate())});
    out.push_back({section, "Max Block Size", FormatText("%d", c.GetMaxBlockSize())});
    out.push_back({section, "Convert", FormatIniFlag(c.GetConvert())});
    out.push_back({section, "Sort", FormatIniFlag(c.GetSort())});
    out.push_back({section, "Channel Type", FormatText("%d", c.GetChannelType())});
    out.push_back({section, "Channel Name", c.GetChannelName()});
    out.push_back({section, "Output Channel Name", c.GetOutputChannelName()});
    if (IsDigitalType(c.GetChannelType())) {
      out.push_back({section, "Analog Channel Name", c.GetAnalogChannelName()});
      out.push_back({section, "Analog Channel ID", FormatText("%u", c.GetAnalogChannelId())});
    } else if (IsContinuousType(c.GetChannelType())) {
      PutParams(out, section, c.GetParams());
    }
  }
  out.insert(out.end(), alongside.begin(), alongside.end());
  // A failed write keeps the modified flags, so a later save writes it all again.
  EFileCause folderFailure = eCauseNone;
  if (!WritePrivateProfileStrings(out, m_sPath, &m_sSaveError, &folderFailure)) {
    if (folderFailure == eCauseNone) return 0;
    // The new workspace is in place; only its folder's entry may not be on the disk yet.
    m_sSaveError.clear();
    m_sSaveNote = FormatText(
        "The workspace was written to %s, but its folder could not be put on the disk (%s): the file is whole under "
        "its name, which a power loss may undo.",
        m_sPath.c_str(), FileCauseClause(folderFailure).c_str());
  }
  for (SConversionChannelParams& c : m_channels) c.SetModified(0);
  m_nHeaderModified = 0;
  return 1;
}

int CConversionWorkspace::Load() {
  m_sLoadError.clear();
  m_bNotAWorkspace = false;
  m_sLoadNote.clear();
  if (m_sPath.empty()) {
    m_sLoadError = "No workspace file is named.";
    return 0;
  }
  CProfileSnapshot file;
  if (!FileExists(m_sPath) || !file.Read(m_sPath)) {
    m_sLoadError = FormatText("The workspace file %s cannot be read.", m_sPath.c_str());
    return 0;
  }
  CValueReader in(file, m_sPath);
  if (in.Text(kOptionsSection, "Company") != kCompany || in.Text(kOptionsSection, "File Type") != kFileType) {
    m_sLoadError = FormatText("The file %s is not a Conversion options file.", m_sPath.c_str());
    m_bNotAWorkspace = true;
    return 0;
  }
  // Everything is read aside and taken over only when the whole file is sound.
  CConversionWorkspace loaded = *this;
  loaded.m_sOutputFolder = in.Text(kFoldersSection, "Output Folder");
  loaded.m_sInputFolder = in.Text(kFoldersSection, "Input Folder");
  loaded.m_nSaveAsMap = in.Flag(kOutputSection, "Save As Map", 0);
  loaded.m_nSaveAsPlx = in.Flag(kOutputSection, "Save As Plx", 0);
  loaded.m_nSaveAsSmr = in.Flag(kOutputSection, "Save As Smr", 0);
  loaded.m_nPassContinuousInfo = in.Flag(kOutputSection, "Pass Continuous Info", 1);
  loaded.m_nPassSegmentedInfo = in.Flag(kOutputSection, "Pass Segmented Info", 1);
  in.UInt(kOutputSection, "Strobe For Plexon", 0, loaded.m_uStrobedPort);
  in.Params(kDefaultsSection, loaded.m_defaults);

  int32_t count = 0;
  std::string raw;
  // Every saved workspace has its channel count: a file without one was cut
  // short. A count that is not one whole number is damage, not 0 channels.
  if (!in.Raw(kChannelsSection, "Channels Count", raw)) {
    in.SetError(
        FormatText("The workspace file %s is damaged: it ends before its \"Channels Count\".", m_sPath.c_str()));
  } else if (const EIniNumber read = ReadIniWholeInt(raw, count); read != EIniNumber::eRead || count < 0) {
    in.Refuse(kChannelsSection, "Channels Count", raw, read == EIniNumber::eNoNumber ? kNoWholeNumber : kOutOfRange);
    count = 0;
  } else if (count > kMaxWorkspaceChannels) {
    in.SetError(
        FormatText("The workspace file %s is damaged: its \"Channels Count\" %d is above the limit of %d channels.",
                   m_sPath.c_str(), count, kMaxWorkspaceChannels));
    count = 0;
  }
  loaded.m_channels.clear();
  // Sections the count names but the file lacks (a file cut short, or
  // edited by hand) give default records, named in one note.
  std::set<int> present;
  for (std::string name : GetPrivateProfileSectionNames(m_sPath)) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    int n = 0;
    if (std::sscanf(name.c_str(), "pp channel %d", &n) == 1 && n >= 1 && n <= count &&
        name == FormatText("pp channel %d", n))
      present.insert(n);
  }
  std::string missing;
  for (int n = 1; n <= count; ++n) {
    if (present.count(n)) continue;
    int last = n;
    while (last < count && !present.count(last + 1)) ++last;
    missing += (missing.empty() ? "" : ", ") + FormatText("[%s]", ChannelSection(n).c_str());
    if (last > n) missing += FormatText(" to [%s]", ChannelSection(last).c_str());
    n = last;
  }
  for (int n = 1; n <= count && in.Error().empty(); ++n)
    loaded.m_channels.push_back(ReadChannelRecord(in, ChannelSection(n)));
  if (!in.Error().empty()) {
    m_sLoadError = in.Error();
    return 0;
  }
  m_sInputFolder = std::move(loaded.m_sInputFolder);
  m_sOutputFolder = std::move(loaded.m_sOutputFolder);
  m_nSaveAsMap = loaded.m_nSaveAsMap;
  m_nSaveAsPlx = loaded.m_nSaveAsPlx;
  m_nSaveAsSmr = loaded.m_nSaveAsSmr;
  m_nPassContinuousInfo = loaded.m_nPassContinuousInfo;
  m_nPassSegmentedInfo = loaded.m_nPassSegmentedInfo;
  m_uStrobedPort = loaded.m_uStrobedPort;
  m_defaults = loaded.m_defaults;
  m_channels = std::move(loaded.m_channels);
  m_nHeaderModified = 0;
  if (!missing.empty())
    m_sLoadNote = FormatText("(%s)The workspace counts %d channels but has no section ", m_sPath.c_str(), count) +
                  missing + ": those channels take default values";
  return 1;
}

std::string CConversionWorkspace::SaveFailureText() const {
  return FormatText("The workspace could not be written to %s: %s", m_sPath.c_str(), m_sSaveError.c_str());
}

std::string CConversionWorkspace::LoadFailureText(const std::string& notAWorkspace) const {
  return m_bNotAWorkspace || m_sLoadError.empty() ? notAWorkspace : m_sLoadError;
}

void CConversionWorkspace::ReportLoadNote(IShellServices& shell) const {
  if (!m_sLoadNote.empty()) shell.ReportLine(m_sLoadNote);
}
