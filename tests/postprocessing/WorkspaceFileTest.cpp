/*
 * Checks that a conversion workspace written by Save reads back the same through Load, and how
 * Load treats hand-written, cut-short and damaged files. Each test builds a file in a CTempDir,
 * either through FullWorkspace and Save or as raw text through WriteFileText. It then sets the
 * workspace path before calling Load or Save, since both act only on that path. ExpectSameContent
 * is the shared comparison of header values and records. The later tests edit single keys with the
 * profile functions between saves to see which sections a save rewrites and which it leaves alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// The header every loadable file needs. The damaged-file cases show that a company value in other
// letter case, a missing file type or an empty file is refused as not a Conversion options file.
const char kHead[] =
    "[Sort and Conversion Options]\nCompany=Corvent Eng.\nFile Type=Post Processing And Conversion Settings\n";

// The output name is derived from the name, so "Elec1" gives "Elec1_out". Continuous records get a
// block size of 64 and every other type gets 1, all at a rate of 40000.
SConversionChannelParams Record(uint32_t id, int type, const std::string& name) {
  SConversionChannelParams c;
  c.SetChannelId(id);
  c.SetChannelType(type);
  c.SetChannelName(name);
  c.SetOutputChannelName(name + "_out");
  c.SetSamplingRate(40000.0f);
  c.SetMaxBlockSize(type == eChannelContinuous ? 64 : 1);
  return c;
}

// A workspace with every kind of value set away from its defaults.
CConversionWorkspace FullWorkspace(const std::string& path) {
  CConversionWorkspace w;
  w.SetPath(path);
  w.SetInputFolder("/data/in put");
  w.SetOutputFolder("/data/out");
  w.SetSaveAsMap(0);
  w.SetSaveAsPlx(1);
  w.SetSaveAsSmr(1);
  w.SetPassContinuousInfo(0);
  w.SetPassSegmentedInfo(1);
  w.SetStrobedPort(12000);
  // The braces fill SPostProcessingParams in field order. The record tests show the first field is
  // fT1Offset, the fourth fLOffset, the fifth fSegmentLength, the sixth nKeepOverlap and the
  // seventh nDetectionOption. The save test finds the eleventh, a double, under RMS Factor.
  SPostProcessingParams d{0.5f, 0.25f, -0.125f, 2.0f, 4.5f, 1, 0, 0.75f, 1.5f, 0.5f, 4.25, 500.0f, -1.5f, "Def_s"};
  w.SetDefaults(d);

  SConversionChannelParams cont = Record(10001, eChannelContinuous, "Elec1");
  // The segmented name is longer than a record keeps, so the round trip also checks that the saved
  // and reloaded name is the cut one.
  cont.SetParams({0.1f, 0.2f, 0.3f, 0.4f, 2.5f, 1, 0, 0.6f, 0.7f, 0.8f, 5.5, 250.0f, 0.9f,
                  "A segmented name of forty characters long"});
  // A new record's convert flag is 1, so 0 here moves it off its default.
  cont.SetConvert(0);
  // Store flag 1 on an id not yet held appends the record, so the load order is continuous,
  // digital, port, level at indexes 0 to 3.
  w.SetChannelParams(cont, 1);
  SConversionChannelParams digital = Record(11001, eChannelDigital, "Det1");
  // Links the digital record to the continuous record's id; the file then holds "Analog Channel
  // ID=10001".
  digital.SetAnalogChannelId(10001);
  digital.SetAnalogChannelName("Elec1");
  w.SetChannelParams(digital, 1);
  // The port record's id is the same 12000 given to SetStrobedPort above.
  SConversionChannelParams port = Record(12000, eChannelPort, "Port0");
  w.SetChannelParams(port, 1);
  SConversionChannelParams level = Record(10002, eChannelLevel, "Lev");
  // The only record whose sort flag is set directly; the test reads it back after load.
  level.SetSort(1);
  w.SetChannelParams(level, 1);
  return w;
}

// ASSERT on the count ends the function before the loop, so it never compares records at an index
// that only one side holds. Each pair is compared as copies with the modified flag cleared, so
// only content decides equality, whatever was saved or loaded.
void ExpectSameContent(const CConversionWorkspace& a, const CConversionWorkspace& b) {
  EXPECT_EQ(a.GetInputFolder(), b.GetInputFolder());
  EXPECT_EQ(a.GetOutputFolder(), b.GetOutputFolder());
  EXPECT_EQ(a.GetSaveAsMap(), b.GetSaveAsMap());
  EXPECT_EQ(a.GetSaveAsPlx(), b.GetSaveAsPlx());
  EXPECT_EQ(a.GetSaveAsSmr(), b.GetSaveAsSmr());
  EXPECT_EQ(a.GetPassContinuousInfo(), b.GetPassContinuousInfo());
  EXPECT_EQ(a.GetPassSegmentedInfo(), b.GetPassSegmentedInfo());
  EXPECT_EQ(a.GetStrobedPort(), b.GetStrobedPort());
  EXPECT_EQ(a.GetDefaults(), b.GetDefaults());
  ASSERT_EQ(a.GetChannelParamsCount(), b.GetChannelParamsCount());
  for (int i = 0; i < a.GetChannelParamsCount(); ++i) {
    SConversionChannelParams x = a.GetChannelParams(i), y = b.GetChannelParams(i);
    x.SetModified(0);
    y.SetModified(0);
    EXPECT_EQ(x, y) << "record " << i;
  }
}

// One full save and load. The file text is checked for how values are spelled: flags as True or
// False, floats with six decimals, and keys exactly as the reader expects them, one with a
// trailing blank.
TEST(WorkspaceFile, FullWorkspaceSurvivesSaveAndLoad) {
  CTempDir dir;
  const std::string path = dir.File("job.ini");
  CConversionWorkspace saved = FullWorkspace(path);
  // Save returns 1 on success and clears the header's modified flag.
  ASSERT_EQ(saved.Save(), 1);
  EXPECT_EQ(saved.IsHeaderModified(), 0);

  const std::string text = ReadFileText(path);
  EXPECT_NE(text.find("Company=Corvent Eng.\n"), std::string::npos);
  EXPECT_NE(text.find("Save As Plx=True\n"), std::string::npos);
  EXPECT_NE(text.find("Save As Map=False\n"), std::string::npos);
  EXPECT_NE(text.find("Offset Time_l =0.400000\n"), std::string::npos);  // key with its trailing blank
  EXPECT_NE(text.find("RMS Factor=5.500000\n"), std::string::npos);
  EXPECT_NE(text.find("Segmented Channel Name=A segmented name of forty cha\n"), std::string::npos);  // 29 characters
  EXPECT_NE(text.find("Analog Channel ID=10001\n"), std::string::npos);

  // Load works only on the path set beforehand. On a 0 result GetLoadError holds the reason, which
  // is streamed into the failure message.
  CConversionWorkspace loaded;
  loaded.SetPath(path);
  ASSERT_EQ(loaded.Load(), 1) << loaded.GetLoadError();
  ExpectSameContent(saved, loaded);
  // Record 0 is the continuous one, which never had SetSort called. Its sort flag still comes back
  // as 1, and its convert flag as the 0 set on it.
  EXPECT_EQ(loaded.GetChannelParams(0).GetSort(), 1);
  EXPECT_EQ(loaded.GetChannelParams(0).GetConvert(), 0);
  // A fresh load leaves header and records unmodified, so saving at once would have nothing
  // pending.
  EXPECT_EQ(loaded.IsHeaderModified(), 0);
  EXPECT_EQ(loaded.GetChannelParams(1).IsModified(), 0);
}

// Hand-written files: spacing, CRLF, missing keys, odd flags and numbers in
// any decimal form.
TEST(WorkspaceFile, HandWrittenFilesLoadWithTheirDefaults) {
  CTempDir dir;
  const std::string path = dir.File("hand.ini");
  // The channel count is 5 while the file holds sections 1 to 4 and 6. This checks both a missing
  // section inside the count and a section past it.
  WriteFileText(
      path,
      "[Sort and Conversion Options]\r\n  Company = Corvent Eng. \r\nFile Type=Post Processing And Conversion "
      "Settings\r\n[post processing output]\r\nSave As Map = TRUE\r\nSave As Plx=1\r\nSave As Smr=yes\r\n"
      "Pass Continuous Info=False\r\n[Post Processing Defaults]\r\nDead Time=.5\r\nRMS Factor= 4.25e0 \r\n"
      "[Post Processing Channels]\r\nChannels Count=5\r\n"
      "[PP Channel 1]\r\nChannel ID=10001\r\nChannel Type=4\r\nConvert=true\r\nSort=2\r\n"
      "Sampling Rate=2.5E4\r\nPre Time=+0.3\r\n"
      "[PP Channel 2]\r\nChannel ID=10002\r\nChannel Type=1\r\nDead Time=9\r\nAnalog Channel ID=5\r\n"
      // Lines without '=' that name no key the record reads are passed over.
      "the level channel\r\nAnalog Channel Name Elec1\r\n"
      "[PP Channel 3]\r\nChannel ID=11001\r\nChannel Type=7\r\nConvert=False\r\nAnalog Channel ID=10001\r\n"
      "Analog Channel Name=Elec1\r\n"
      "[PP Channel 4]\r\nChannel ID=  +12\t\r\nChannel Type=8\r\nConvert=yes\r\nSort=TRUE\r\n"
      "[PP Channel 6]\r\nChannel ID=abc\r\nChannel Type 4\r\n");
  CConversionWorkspace w;
  w.SetPath(path);
  // Every oddity in this file is accepted, so the load succeeds.
  ASSERT_EQ(w.Load(), 1) << w.GetLoadError();
  // Only "true" in any letter case and "1" read as true flags. TRUE, 1 and true give 1 here, while
  // yes gives 0 and so does Sort=2 further down.
  EXPECT_EQ(w.GetSaveAsMap(), 1);
  EXPECT_EQ(w.GetSaveAsPlx(), 1);
  EXPECT_EQ(w.GetSaveAsSmr(), 0);
  EXPECT_EQ(w.GetPassContinuousInfo(), 0);
  EXPECT_EQ(w.GetPassSegmentedInfo(), 1);  // missing: true
  // A folder key that is missing reads as empty.
  EXPECT_EQ(w.GetInputFolder(), "");
  const SPostProcessingParams d = w.GetDefaults();
  EXPECT_FLOAT_EQ(d.fDeadTime, 0.5f);
  // "4.25e0", with blanks around it, reads exactly as 4.25.
  EXPECT_EQ(d.dRMSFactor, 4.25);
  EXPECT_FLOAT_EQ(d.fPreTime, 2.0f);  // missing keys: pre 2.0, post 1.0, offsets 1.0, length 3.0
  EXPECT_FLOAT_EQ(d.fPostTime, 1.0f);
  EXPECT_FLOAT_EQ(d.fT1Offset, 1.0f);
  EXPECT_FLOAT_EQ(d.fSegmentLength, 3.0f);
  // A missing Detection Option reads as 1.
  EXPECT_EQ(d.nDetectionOption, 1);

  // "Channels Count" 5: five records, the fifth from a missing section; section 6 (a damaged
  // value in it included) is ignored.
  ASSERT_EQ(w.GetChannelParamsCount(), 5);
  // A type 4 record reads parameter keys. Pre Time "+0.3" is given, while Post Time falls back to
  // the missing-key value of 1.0.
  const SConversionChannelParams c1 = w.GetChannelParams(0);
  EXPECT_EQ(c1.GetConvert(), 1);
  EXPECT_EQ(c1.GetSort(), 0);             // "2" is not a true flag
  // An exponent with a capital E reads, so 2.5E4 gives 25000.
  EXPECT_EQ(c1.GetSamplingRate(), 25000.0f);
  EXPECT_FLOAT_EQ(c1.GetParams().fPreTime, 0.3f);
  EXPECT_FLOAT_EQ(c1.GetParams().fPostTime, 1.0f);
  const SConversionChannelParams c2 = w.GetChannelParams(1);  // type 1 reads no parameter keys
  EXPECT_EQ(c2.GetParams(), SPostProcessingParams());
  // Type 1 also skips Analog Channel ID, so the 5 in the file is not taken.
  EXPECT_EQ(c2.GetAnalogChannelId(), 0u);
  const SConversionChannelParams c3 = w.GetChannelParams(2);
  EXPECT_EQ(c3.GetConvert(), 0);
  EXPECT_EQ(c3.GetAnalogChannelId(), 10001u);
  EXPECT_EQ(c3.GetAnalogChannelName(), "Elec1");
  // "  +12" followed by a tab reads as 12, since blanks around a value and a plus sign are
  // accepted.
  const SConversionChannelParams c4 = w.GetChannelParams(3);
  EXPECT_EQ(c4.GetChannelId(), 12u);
  EXPECT_EQ(c4.GetConvert(), 0);
  EXPECT_EQ(c4.GetSort(), 1);
  // The record for the missing section 5 has new-record values: id 0 and convert 1.
  const SConversionChannelParams c5 = w.GetChannelParams(4);
  EXPECT_EQ(c5.GetChannelId(), 0u);
  EXPECT_EQ(c5.GetConvert(), 1);
  // A load that succeeds can still leave a note. It is the path in parentheses followed by one
  // sentence.
  EXPECT_EQ(w.GetLoadNote(), "(" + path +
                                 ")The workspace counts 5 channels but has no section [PP Channel 5]: those channels "
                                 "take default values");
}

// A workspace whose "Channels Count" names more sections than it holds (cut
// short, or edited by hand) loads: every missing section gives a new record
// with its default values, and one line names the sections that did.
TEST(WorkspaceFile, MissingChannelSectionsTakeDefaultRecordsAndAreNamed) {
  // One cut-short file: its Channels Count, the section numbers it holds, and the section list the
  // note must name.
  struct SCase {
    const char* what;
    int count;
    std::vector<int> sections;  // those the file holds
    std::string named;          // in the note, "" for none
  };
  // The note names lone missing sections by themselves and runs of them as "from to" ranges,
  // separated by commas. With count 6 and sections 1, 3, 4, 7, sections 2, 5 and 6 are missing,
  // giving "[PP Channel 2], [PP Channel 5] to [PP Channel 6]". Section 7 lies past the count and
  // is neither loaded nor named.
  const SCase cases[] = {
      {"cut after two of eight", 8, {1, 2}, "[PP Channel 3] to [PP Channel 8]"},
      {"cut before the first", 3, {}, "[PP Channel 1] to [PP Channel 3]"},
      {"gaps and a section beyond the count", 6, {1, 3, 4, 7}, "[PP Channel 2], [PP Channel 5] to [PP Channel 6]"},
      {"every section", 2, {1, 2}, ""},
  };
  CTempDir dir;
  const std::string path = dir.File("cut.ini");
  // A default-built record, the value every missing section must equal.
  const SConversionChannelParams fresh;  // a new record's values
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text =
        std::string(kHead) + "[Post Processing Channels]\nChannels Count=" + std::to_string(c.count) + "\n";
    // Each present section gets id 10000 plus its number and Convert=False, so it can never equal
    // a fresh record, whose convert is 1.
    for (int n : c.sections)
      text += "[PP Channel " + std::to_string(n) + "]\nChannel ID=" + std::to_string(10000 + n) +
              "\nChannel Type=7\nConvert=False\n";
    WriteFileText(path, text);
    CConversionWorkspace w;
    w.SetPath(path);
    ASSERT_EQ(w.Load(), 1) << w.GetLoadError();
    // The record count follows Channels Count, not the number of sections in the file.
    ASSERT_EQ(w.GetChannelParamsCount(), c.count);
    for (int n = 1; n <= c.count; ++n) {
      SCOPED_TRACE(n);
      const SConversionChannelParams record = w.GetChannelParams(n - 1);
      if (std::find(c.sections.begin(), c.sections.end(), n) != c.sections.end()) {
        EXPECT_EQ(record.GetChannelId(), 10000u + n);
        EXPECT_EQ(record.GetConvert(), 0);
      } else {
        EXPECT_EQ(record, fresh);
      }
    }
    // When every section is present the note must be empty.
    const std::string note = c.named.empty() ? std::string()
                                             : "(" + path + ")The workspace counts " + std::to_string(c.count) +
                                                   " channels but has no section " + c.named +
                                                   ": those channels take default values";
    EXPECT_EQ(w.GetLoadNote(), note);
  }
}

// Files that must be refused, leaving the workspace as it was.
TEST(WorkspaceFile, DamagedFilesAreRefusedAndChangeNothing) {
  struct SCase {
    const char* what;
    std::string text;
    const char* errorPart;  // expected in the message
  };
  // One record of type 4, a type whose section reads the parameter keys, so a case can add one bad
  // key after it.
  const std::string channel = "[Post Processing Channels]\nChannels Count=1\n[PP Channel 1]\nChannel Type=4\n";
  // Numbers are checked against the field they fill. Channel ids and the strobe port must fit
  // unsigned 32 bits, and 4294967296 is 2 to the 32. Block sizes and counts must be non-negative
  // ints, and float fields finite floats, which 1e40 is not. A count of 2000000000 fits an int yet
  // is still refused.
  const SCase cases[] = {
      {"company in other letter case",
       "[Sort and Conversion Options]\nCompany=corvent eng.\nFile Type=Post Processing And Conversion Settings\n",
       "not a Conversion options file"},
      {"no file type", "[Sort and Conversion Options]\nCompany=Corvent Eng.\n", "not a Conversion options file"},
      {"empty file", "", "not a Conversion options file"},
      {"channel id beyond 32 bits", std::string(kHead) + channel + "Channel ID=99999999999\n", "Channel ID"},
      {"negative channel id", std::string(kHead) + channel + "Channel ID=-1\n", "Channel ID"},
      {"negative block size", std::string(kHead) + channel + "Max Block Size=-5\n", "Max Block Size"},
      {"block size beyond int", std::string(kHead) + channel + "Max Block Size=3000000000\n", "Max Block Size"},
      {"rate beyond float", std::string(kHead) + channel + "Sampling Rate=1e40\n", "Sampling Rate"},
      {"rate not a number", std::string(kHead) + channel + "Sampling Rate=nan\n",
       "the value \"nan\" of \"Sampling Rate\" in section [PP Channel 1] is no number."},
      {"infinite dead time", std::string(kHead) + channel + "Dead Time=-inf\n", "Dead Time"},
      {"huge channel count", std::string(kHead) + "[Post Processing Channels]\nChannels Count=2000000000\n",
       "Channels Count"},
      {"count beyond int", std::string(kHead) + "[Post Processing Channels]\nChannels Count=99999999999\n",
       "Channels Count"},
      {"negative channel count", std::string(kHead) + "[Post Processing Channels]\nChannels Count=-5\n",
       "is damaged: the value \"-5\" of \"Channels Count\" in section [Post Processing Channels] is out of range."},
      // A line that names a key the workspace reads, its '=' lost.
      {"channel id without its =", std::string(kHead) + channel + "Channel ID 10001\n",
       "is damaged: the line \"Channel ID 10001\" in section [PP Channel 1] gives \"Channel ID\" no value (it has "
       "no \"=\")."},
      {"channel count without its =", std::string(kHead) + "[Post Processing Channels]\nChannels Count 2\n",
       "the line \"Channels Count 2\" in section [Post Processing Channels]"},
      {"default without its =", std::string(kHead) + "[Post Processing Defaults]\nOffset Time_l 2.5\n",
       "the line \"Offset Time_l 2.5\" in section [Post Processing Defaults] gives \"Offset Time_l \" no value"},
      {"strobe beyond 32 bits", std::string(kHead) + "[Post Processing Output]\nStrobe For Plexon=4294967296\n",
       "Strobe For Plexon"},
      // Every numeric key takes a whole number or a finite decimal number,
      // and nothing else but blanks.
      {"channel id of letters", std::string(kHead) + channel + "Channel ID=abc\n",
       "the value \"abc\" of \"Channel ID\" in section [PP Channel 1] is no whole number."},
      {"channel id with letters after it", std::string(kHead) + channel + "Channel ID=10001x\n",
       "the value \"10001x\" of \"Channel ID\" in section [PP Channel 1] is no whole number."},
      {"channel id in hex", std::string(kHead) + channel + "Channel ID=0x10\n", "\"0x10\" of \"Channel ID\""},
      {"empty channel id", std::string(kHead) + channel + "Channel ID=\n", "\"\" of \"Channel ID\""},
      {"channel id with a fraction", std::string(kHead) + channel + "Channel ID=10001.5\n",
       "\"10001.5\" of \"Channel ID\""},
      {"infinite rate", std::string(kHead) + channel + "Sampling Rate=inf\n", "\"inf\" of \"Sampling Rate\""},
      {"rate of letters", std::string(kHead) + channel + "Sampling Rate=abc\n",
       "the value \"abc\" of \"Sampling Rate\" in section [PP Channel 1] is no number."},
      {"rate in hex", std::string(kHead) + channel + "Sampling Rate=0x10\n", "\"0x10\" of \"Sampling Rate\""},
      {"rate with two points", std::string(kHead) + channel + "Sampling Rate=1.2.3\n",
       "\"1.2.3\" of \"Sampling Rate\""},
      {"rate without its exponent", std::string(kHead) + channel + "Sampling Rate=4e\n", "\"4e\" of \"Sampling Rate\""},
      {"RMS factor of letters", std::string(kHead) + channel + "RMS Factor=abc\n",
       "the value \"abc\" of \"RMS Factor\" in section [PP Channel 1] is no number."},
      {"default RMS factor NaN", std::string(kHead) + "[Post Processing Defaults]\nRMS Factor=NaN\n",
       "the value \"NaN\" of \"RMS Factor\" in section [Post Processing Defaults] is no number."},
      {"detection option of letters", std::string(kHead) + channel + "Detection Option=RMS\n",
       "\"RMS\" of \"Detection Option\""},
      {"channel type with a fraction",
       std::string(kHead) + "[Post Processing Channels]\nChannels Count=1\n[PP Channel 1]\nChannel Type=4.0\n",
       "\"4.0\" of \"Channel Type\""},
      {"analog channel id of letters",
       std::string(kHead) + "[Post Processing Channels]\nChannels Count=1\n[PP Channel 1]\nChannel Type=7\n"
                            "Analog Channel ID=Elec1\n",
       "\"Elec1\" of \"Analog Channel ID\""},
      {"strobe of letters", std::string(kHead) + "[Post Processing Output]\nStrobe For Plexon=none\n",
       "the value \"none\" of \"Strobe For Plexon\" in section [Post Processing Output] is no whole number."},
      {"channel count of letters", std::string(kHead) + "[Post Processing Channels]\nChannels Count=two\n",
       "the value \"two\" of \"Channels Count\" in section [Post Processing Channels] is no whole number."},
      // Values a run cannot take.
      {"negative RMS factor", std::string(kHead) + channel + "RMS Factor=-5\n", "the value \"-5\" of \"RMS Factor\""},
      {"shift of 1e38 ms", std::string(kHead) + "[Post Processing Defaults]\nShift Time=-1e38\n",
       "the value \"-1e38\" of \"Shift Time\" in section [Post Processing Defaults]"},
      {"test time of a day", std::string(kHead) + channel + "Test Time=1e8\n", "the value \"1e8\" of \"Test Time\""},
  };
  CTempDir dir;
  const std::string path = dir.File("bad.ini");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(path, c.text);
    // Each case starts from a full, unsaved workspace at another path, so any value a refused load
    // had written into it would show up against the copy.
    CConversionWorkspace w = FullWorkspace(dir.File("other.ini"));
    const CConversionWorkspace before = w;
    // Only the path changes before Load; ExpectSameContent does not compare paths.
    w.SetPath(path);
    EXPECT_EQ(w.Load(), 0);
    // Each error names the key, and for most cases also the value and the section.
    EXPECT_NE(w.GetLoadError().find(c.errorPart), std::string::npos) << w.GetLoadError();
    ExpectSameContent(before, w);
  }
}

// A lone '\r' ends a line, so a workspace that loads saves again: one whose
// last line ends in "\r" and a NUL byte, and one written with '\r' line ends.
TEST(WorkspaceFile, ALoneReturnEndsALineSoWhatLoadsSaves) {
  using namespace std::string_literals;
  CTempDir dir;
  const std::string path = dir.File("cr.ini");
  // The s suffix makes a std::string, so the NUL byte after "\r" stays in the text instead of
  // ending the literal.
  WriteFileText(path, kHead +
                          "[Post Processing Channels]\nChannels Count=0\n[Post Processing Defaults]\n"
                          "Segmented Channel Name=\r\0"s);
  CConversionWorkspace w;
  w.SetPath(path);
  ASSERT_EQ(w.Load(), 1) << w.GetLoadError();
  // The '\r' ends the value's line, so the value is empty and the NUL is left on a line that names
  // no key.
  EXPECT_EQ(w.GetDefaults().sSegmentedChannelName, "");
  // A new path makes the save write everything, so the copy holds the whole workspace.
  w.SetPath(dir.File("copy.ini"));
  ASSERT_EQ(w.Save(), 1) << w.SaveFailureText();
  CConversionWorkspace copy;
  copy.SetPath(w.GetPath());
  ASSERT_EQ(copy.Load(), 1) << copy.GetLoadError();
  ExpectSameContent(w, copy);

  CConversionWorkspace saved = FullWorkspace(dir.File("full.ini"));
  ASSERT_EQ(saved.Save(), 1);
  std::string text = ReadFileText(saved.GetPath());
  // Every '\n' becomes '\r', giving a file whose lines end only in lone returns.
  std::replace(text.begin(), text.end(), '\n', '\r');
  WriteFileText(path, text);
  CConversionWorkspace returns;
  returns.SetPath(path);
  ASSERT_EQ(returns.Load(), 1) << returns.GetLoadError();
  ExpectSameContent(saved, returns);
}

// With no path set, Load and Save both return 0. A path to an absent file also fails Load, and the
// failed load creates no file.
TEST(WorkspaceFile, MissingFileOrPathIsNotLoaded) {
  CTempDir dir;
  CConversionWorkspace w;
  EXPECT_EQ(w.Load(), 0);
  EXPECT_EQ(w.Save(), 0);
  w.SetPath(dir.File("absent.ini"));
  EXPECT_EQ(w.Load(), 0);
  EXPECT_FALSE(FileExists(dir.File("absent.ini")));
}

TEST(WorkspaceFile, ResetAndMissingKeyDefaultsDiffer) {
  CConversionWorkspace w;
  const SPostProcessingParams d = w.GetDefaults();
  EXPECT_FLOAT_EQ(d.fPreTime, 1.0f);
  EXPECT_FLOAT_EQ(d.fPostTime, 2.0f);
  EXPECT_FLOAT_EQ(d.fDeadTime, 1.0f);
  EXPECT_EQ(d.dRMSFactor, 3.5);
  EXPECT_FLOAT_EQ(d.fTestTime, 1000.0f);
  // A new workspace can run: RMS detection, and a segment to cut around online detections.
  EXPECT_EQ(d.fT1Offset, 1.0f);
  EXPECT_EQ(d.fSegmentLength, 3.0f);
  EXPECT_EQ(d.nDetectionOption, 1);
  EXPECT_EQ(w.GetSaveAsMap(), 1);
  EXPECT_EQ(w.GetPassContinuousInfo(), 1);

  CTempDir dir;
  WriteFileText(dir.File("w.ini"), std::string(kHead) +
                                       "[Post Processing Channels]\nChannels Count=1\n"
                                       "[PP Channel 1]\nChannel ID=7\nChannel Type=4\n");
  w.SetPath(dir.File("w.ini"));
  ASSERT_EQ(w.Load(), 1);
  EXPECT_FLOAT_EQ(w.GetDefaults().fPreTime, 2.0f);
  // The type 4 record has no parameter keys, so it takes the missing-key values, not the new
  // workspace's defaults.
  EXPECT_FLOAT_EQ(w.GetChannelParams(0).GetParams().fPreTime, 2.0f);
  EXPECT_FLOAT_EQ(w.GetChannelParams(0).GetParams().fPostTime, 1.0f);
  EXPECT_EQ(w.GetSaveAsMap(), 0);  // missing on read: false
}

TEST(WorkspaceFile, SavingAgainWritesOnlyWhatChanged) {
  CTempDir dir;
  const std::string path = dir.File("job.ini");
  CConversionWorkspace w = FullWorkspace(path);
  ASSERT_EQ(w.Save(), 1);

  // Hand edits that a save of unchanged records and header must not touch.
  ASSERT_TRUE(WritePrivateProfileString("PP Channel 2", "Channel Name", "edited", path));
  ASSERT_TRUE(WritePrivateProfileString("Post Processing Folders", "Input Folder", "/edited", path));
  ASSERT_TRUE(WritePrivateProfileString("Post Processing Channels", "Channels Count", "1", path));
  // Nothing was modified since the last save, so this save leaves the hand-edited record and
  // header keys alone.
  ASSERT_EQ(w.Save(), 1);
  EXPECT_EQ(GetPrivateProfileString("PP Channel 2", "Channel Name", "", path), "edited");
  EXPECT_EQ(GetPrivateProfileString("Post Processing Folders", "Input Folder", "", path), "/edited");
  // Channels Count is written on every save even so, so the hand-set 1 goes back to the record
  // count of 4.
  EXPECT_EQ(GetPrivateProfileString("Post Processing Channels", "Channels Count", "", path), "4");

  // A changed record is written whole; the others stay as they are.
  SConversionChannelParams digital = w.GetChannelParams(1);
  // A different analog id marks only this record. Saving rewrites its whole section, so the
  // hand-edited name goes back to "Det1". The unmarked header keeps "/edited".
  digital.SetAnalogChannelId(0);
  w.SetChannelParams(digital, 1);
  ASSERT_EQ(w.Save(), 1);
  EXPECT_EQ(GetPrivateProfileString("PP Channel 2", "Channel Name", "", path), "Det1");
  EXPECT_EQ(GetPrivateProfileString("PP Channel 2", "Analog Channel ID", "", path), "0");
  EXPECT_EQ(GetPrivateProfileString("Post Processing Folders", "Input Folder", "", path), "/edited");

  // A new path makes the next save write everything.
  const std::string copy = dir.File("copy.ini");
  // Changing the path marks the header and every record, so the copy gets a complete file.
  w.SetPath(copy);
  ASSERT_EQ(w.Save(), 1);
  CConversionWorkspace loaded;
  loaded.SetPath(copy);
  ASSERT_EQ(loaded.Load(), 1);
  ExpectSameContent(w, loaded);
}

TEST(WorkspaceFile, FewerRecordsLeaveOldSectionsThatLoadIgnores) {
  CTempDir dir;
  const std::string path = dir.File("job.ini");
  CConversionWorkspace w;
  w.SetPath(path);
  // Seven digital records, ids 1 to 7, saved as sections 1 to 7.
  for (uint32_t id = 1; id <= 7; ++id) {
    SConversionChannelParams c = Record(id, eChannelDigital, "D" + std::to_string(id));
    w.SetChannelParams(c, 1);
  }
  ASSERT_EQ(w.Save(), 1);

  // A second workspace with five records saves over the same file. Sections 6 and 7 stay in the
  // file, and only the count changes to 5.
  CConversionWorkspace five;
  five.SetPath(path);
  for (uint32_t id = 1; id <= 5; ++id) {
    SConversionChannelParams c = Record(id, eChannelDigital, "D" + std::to_string(id));
    five.SetChannelParams(c, 1);
  }
  ASSERT_EQ(five.Save(), 1);
  EXPECT_EQ(GetPrivateProfileString("PP Channel 7", "Channel Name", "", path), "D7");
  EXPECT_EQ(GetPrivateProfileString("Post Processing Channels", "Channels Count", "", path), "5");
  CConversionWorkspace loaded;
  loaded.SetPath(path);
  ASSERT_EQ(loaded.Load(), 1);
  // Load stops at the count, so the stale sections 6 and 7 give no records.
  EXPECT_EQ(loaded.GetChannelParamsCount(), 5);
}

TEST(WorkspaceFile, FailedWriteIsReportedAndKeepsTheChangesPending) {
  CTempDir dir;
  WriteFileText(dir.File("file"), "not a folder");
  // The path's folder part is a regular file, so the write cannot succeed.
  CConversionWorkspace w = FullWorkspace(dir.File("file") + "/job.ini");
  EXPECT_EQ(w.Save(), 0);
  // After the failed save the header and record modified flags stay at 1, so the changes are still
  // pending.
  EXPECT_EQ(w.IsHeaderModified(), 1);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 1);
}

}  // namespace
