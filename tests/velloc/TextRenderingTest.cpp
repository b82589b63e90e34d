// Text lines of command and status records.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/Velloc.h"

namespace {

using velloc::CCommandTables;

// Pairs the renderer's result code with its text so that one EXPECT_EQ checks both; the defaulted
// operator== compares both members, so a case fails on a wrong code even when the text matches.
struct SText {
  int result;
  std::string text;
  bool operator==(const SText&) const = default;
};

// Prints an SText as the number and then the quoted text, so gtest failure messages show both
// members of a mismatch.
std::ostream& operator<<(std::ostream& os, const SText& t) { return os << t.result << " \"" << t.text << "\""; }

// Renders through velloc::RenderMessageText with the caller's tables rather than through
// GetMessageStrings, so tests can switch rows and overrides on and off; the text goes to a
// std::string, so no buffer size or cutting applies here.
SText Render(const CCommandTables& tables, const CStreamRecord& record, uint32_t timeStamp = 0) {
  std::string text;
  int result = velloc::RenderMessageText(tables, record.Data(), timeStamp, text);
  return {result, text};
}

// Result codes as the tests expect them: kDone when a record was handled, even if it wrote no
// text, and kNothing when it produced no line; GetMessageStrings also returns 2 for records it
// rejects by kind or size.
constexpr int kDone = 1;
constexpr int kNothing = 2;

// Uses the exported GetMessageStrings with a caller's char buffer; the time argument 1234 appears
// zero-padded to ten digits at the start of the motor line.
TEST(TextRendering, ExamplesThroughTheExport) {
  char text[256];
  std::memset(text, 0, sizeof text);
  // Command type 100 with 6 words: motor 2 at offset 6 and position -150 as a 32-bit value at
  // offset 8.
  CStreamRecord motorUp = CStreamRecord::Command(100, 6).I16(6, 2).I32(8, -150);
  EXPECT_EQ(GetMessageStrings(motorUp.Data(), 1234, text, sizeof text), 1);
  EXPECT_STREQ(text, "0000001234 ID=300 Motor=2 Pos=-150 SourceID=0\n");

  // The expected line takes its time, 77, from offset 8 of the record, not from the argument 0;
  // RelativeTime 3.500000 is 3 at offset 20 plus 500000 at offset 16 read as millionths.
  CStreamRecord frame = CStreamRecord::Status(563, 12).U32(8, 77).U32(12, 9).U32(16, 500000).U32(20, 3);
  EXPECT_EQ(GetMessageStrings(frame.Data(), 0, text, sizeof text), 1);
  EXPECT_STREQ(text, "0000000077  ID=251 FN=9 RelativeTime=3.500000  SourceID=0\n");

  // A one-character buffer gets only the terminator.
  text[0] = 'x';
  // A size of 1 still returns 1: the record is rendered, but only the terminator fits, so the 'x'
  // placed there must be overwritten.
  EXPECT_EQ(GetMessageStrings(motorUp.Data(), 1234, text, 1), 1);
  EXPECT_EQ(text[0], '\0');
}

// For each length the call must return 1 and write at most length-1 characters plus '\0'. At
// length == size the final '\n' is lost; from size+1 up the whole text fits.
TEST(TextRendering, TextIsCutToTheBuffer) {
  CStreamRecord reference = CStreamRecord::CommandMessage(34, 7).U32(8, 3u << 16);
  const std::string full =
      "ID=5 Ch=10003 Ref=0 SourceID=0\nID=5 Ch=10131 Ref=0 SourceID=0\n"
      "ID=5 Ch=10259 Ref=0 SourceID=0\nID=5 Ch=10387 Ref=0 SourceID=0\n";
  // full is the four-line text of a cleared reference on channel 3, with channels 10003 to 10387
  // in steps of 128.
  const int size = static_cast<int>(full.size());
  for (int length : {1, 2, 40, size, size + 1, size + 50}) {
    SCOPED_TRACE(length);
    // Only the first `length` bytes are passed; the '#' at index length detects any write past the
    // given size.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '#');  // one guard byte past the length
    EXPECT_EQ(GetMessageStrings(reference.Data(), 0, buffer.data(), length), 1);
    // substr clamps when length-1 exceeds the text, so for size+1 and size+50 the expectation is
    // the whole text.
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, static_cast<size_t>(length - 1)));
    EXPECT_EQ(buffer[static_cast<size_t>(length)], '#');
  }
}

// Every call here must fail before writing text, which the final "kept" check confirms. A size of
// 0 or a null buffer gives 4, a null record gives 0, and kind 'd' or lowercase 'm' gives 2.
TEST(TextRendering, ArgumentsAreCheckedFirst) {
  char text[8] = "kept";
  CStreamRecord motorUp = CStreamRecord::Command(100, 6);
  EXPECT_EQ(GetMessageStrings(motorUp.Data(), 0, text, 0), 4);
  EXPECT_EQ(GetMessageStrings(motorUp.Data(), 0, nullptr, 8), 4);
  EXPECT_EQ(GetMessageStrings(nullptr, 0, text, sizeof text), 0);
  EXPECT_EQ(GetMessageStrings(CStreamRecord('d', 7).Data(), 0, text, sizeof text), 2);
  EXPECT_EQ(GetMessageStrings(CStreamRecord('m', 6).I16(4, 100).Data(), 0, text, sizeof text), 2);
  // Records of fewer than 3 words hold no sub-type, whatever follows them.
  for (uint16_t words : {0, 1, 2}) {
    // The builder zero-fills at least 16 bytes and still sets the fields at 4 and 6, so only the
    // size word of 0, 1 or 2 causes the rejection.
    EXPECT_EQ(GetMessageStrings(CStreamRecord('M', words).I16(4, 100).I16(6, 2).Data(), 0, text, sizeof text), 2);
  }
  EXPECT_STREQ(text, "kept");
}

// All cases share one default-constructed table, so the expectations also fix the defaults:
// catch-all lines and row 152 are off until a test turns them on.
TEST(TextRendering, LinesByRecord) {
  CCommandTables tables;
  // what names the case for SCOPED_TRACE; record is the built record, held by value; expected is
  // the exact SText.
  struct SCase {
    const char* what;
    // Size words decide what is read. Settings type 770 gives nothing at 17 words, the short form
    // at 20 and the long form at 26. PSD values past the 12-word record are not read, although the
    // count at 12 says 50.
    CStreamRecord record;
    // Worked values: 1500 at offset 12 of an impedance prints as 1.5. Total gain 2500 prints 2.5,
    // but only when the word at 54 is set. Tail floats 15.0, -20.0 and 2.5 print as 1.5, -2 and
    // 0.25. Sensor offset 2.345 prints with two decimals as 2.35.
    SText expected;
  };
  // Template cases: T is the word at 8 plus one and the point count is at 10. With count 30 in an
  // 8-word (16-byte) record only the pair at 12..15 fits, printed as (word at 14, word at 12) =
  // (2,1). Electrode channel 7 prints as 10007 and -1 as N/A, with AbsDepth the sum of the floats
  // at 16 and 20. Filter value 12345 prints 123.00 and -250 prints -2.00. For reference changes,
  // the high half 3 gives channel 10003, the low half 5 gives reference 10004, and each further
  // line adds 128 to both.
  const SCase cases[] = {
      {"level line", CStreamRecord::Command(200, 8, 4).I16(6, 10003).I16(8, -120).I8(10, 3),
       {kDone, "ID=3 Ch=10003 Level=(-120,UpDown) SourceID=4\n"}},
      {"template without points", CStreamRecord::Command(230, 23).I16(6, 5).I16(8, 0).I16(10, 0),
       {kDone, "ID=100 Ch=5 T=1 Points=None SourceID=0\n"}},
      {"template with two points",
       CStreamRecord::Command(230, 23).I16(6, 5).I16(8, 2).I16(10, 2).I16(12, 100).I16(14, 3).I16(16, -7).I16(18, 9),
       {kDone, "ID=100 Ch=5 T=3 Points=(3,100),(9,-7) SourceID=0\n"}},
      {"template points beyond the record are not read",
       CStreamRecord::Command(230, 8).I16(6, 5).I16(10, 30).I16(12, 1).I16(14, 2).I16(16, 99).I16(18, 99),
       {kDone, "ID=100 Ch=5 T=1 Points=(2,1) SourceID=0\n"}},
      {"spikes selector off", CStreamRecord::Command(232, 10).I16(6, 7).I16(8, 0).I16(10, 1).I16(18, 2),
       {kDone, "ID=103 Ch=7 T=2 Disc=3 Active=0 SourceID=0\n"}},
      {"spikes selector on",
       CStreamRecord::Command(232, 10).I16(6, 7).I16(8, 1).I16(10, 1).I16(12, 4).I16(14, -50).I16(16, 60).I16(18, 2),
       {kDone, "ID=103 Ch=7 T=2 Disc=3 Active=1 Sample=4 Range=(-50,60) SourceID=0\n"}},
      {"electrode without channel",
       CStreamRecord::Command(853, 22).I32(12, -1).F32(16, 1.25f).F32(20, 2.25f).Text(24, "E1"),
       {kDone, "ID=206 Ch=N/A Electrode=E1 AbsDepth=3.5 RelDepth=1.25 SourceID=0\n"}},
      {"electrode with channel", CStreamRecord::Command(853, 22).I32(12, 7).F32(16, -0.5f).Text(24, "Left"),
       {kDone, "ID=206 Ch=10007 Electrode=Left AbsDepth=-0.5 RelDepth=-0.5 SourceID=0\n"}},
      {"low-pass filter", CStreamRecord::Command(867, 8).I32(8, 12345).I16(12, 3).I16(14, 2),
       {kDone, "ID=6 Ch=3 LP=123.00 SourceID=0\n"}},
      {"low-pass filter in hardware", CStreamRecord::Command(867, 8).I32(8, 50).I16(12, 3).I16(14, 4),
       {kDone, "ID=6 Ch=3 LP=HW SourceID=0\n"}},
      {"high-pass filter truncates toward zero", CStreamRecord::Command(867, 8).I32(8, -250).I16(12, 3).I16(14, 1),
       {kDone, "ID=7 Ch=3 HP=-2.00 SourceID=0\n"}},
      {"filter of another kind", CStreamRecord::Command(867, 8).I32(8, 250).I16(14, 5), {kNothing, ""}},
      {"sensor offset", CStreamRecord::Command(866, 8).I32(8, 10001).F32(12, 2.345f),
       {kDone, "ID=350 Ch=10001 Offset=2.35 SourceID=0\n"}},
      {"level detection feature has no source id",
       CStreamRecord::Command(650, 14, 9).I16(6, 4).I16(8, 1).I16(10, 2).I32(12, -300).I32(16, 1).I32(20, 5).I32(24, 700),
       {kDone,
        "ID=307 Channel=4 Action=2 FeatureType=LevelDetection Treshhold=-300 Direction=1 DetectionValue=5 "
        "DelayMicroSec=700\n"}},
      {"other feature", CStreamRecord::Command(650, 6, 9).I16(6, 4).I16(8, 2).I16(10, 2),
       {kDone, "ID=307 Channel=4 Action=2 FeatureType=2\n"}},
      {"start detection", CStreamRecord::Command(651, 7).I16(6, 1).I32(8, 2500).I16(12, 10007),
       {kDone, "ID=308 Channel=10007 DurationUsec=2500 DetectionEnabled=1\n"}},
      {"warning with an exponent", CStreamRecord::Command(764, 134).I16(6, 1).F32(8, 1.5e6f).I16(12, 2).I16(14, 3).Text(16, "deep"),
       {kDone, "ID=404 Type=1 DistanceToTarget=1.5e+006 ChannelID=2 WarningID=3 Warning=deep SourceID=0\n"}},
      {"impedances", CStreamRecord::Command(411, 37).U16(6, 0x0006).U32(12, 1500).U32(16, 0).U16(72, 10130),
       {kDone,
        "ID=204 Ch=10003 Impedance=1.5 SourceID=0\nID=204 Ch=10131 Impedance=1.5 SourceID=0\n"
        "ID=204 Ch=10259 Impedance=1.5 SourceID=0\nID=204 Ch=10387 Impedance=1.5 SourceID=0\n"}},
      {"no impedance to report", CStreamRecord::Command(411, 37).U16(6, 0x0004).U32(8, 1500), {kNothing, ""}},
      {"total gain", CStreamRecord::Command(603, 29).I32(6, 10002).U32(50, 2500).U32(54, 1),
       {kDone, "ID=207 Ch=10002 TotalGain=2.5 SourceID=0\n"}},
      {"total gain not valid", CStreamRecord::Command(603, 29).I32(6, 10002).U32(50, 2500), {kNothing, ""}},
      {"short settings form", CStreamRecord::Command(770, 20).I16(6, 1).I16(24, 150).I16(34, 6),
       {kDone,
        "ID=409 CountSitesNormalization=1 NormStepSize_uM=0 MaxStepSize_uM=0 MinStepSize_uM=0 "
        "WaitTimeBeforeCollecting_mSec=0 TimeCollectingData_mSec=0 MinRMSGoodNor_uV=0 MaxRMSGoodNor_uV=0 "
        "RejectionRMSValue_uV=0 Step1FactorNRMS=1.5 Step2FactorNRMS=0 Step3FactorNRMS=0 Notch=0 Enabled=0 "
        "OperationMode=6 SourceID=0\n"}},
      {"settings too short", CStreamRecord::Command(770, 17), {kNothing, ""}},
      {"long settings form", CStreamRecord::Command(770, 26).I16(6, 1).I16(16, 3).I32(40, 70000).F32(48, 0.25f),
       {kDone,
        "ID=409 CountSitesNormalization=3 NormStepSize_uM=0 MaxStepSize_uM=0 MinStepSize_uM=0 "
        "WaitTimeBeforeCollecting_mSec=70000 TimeCollectingData_mSec=0 MinRMSGoodNor_uV=0 MaxRMSGoodNor_uV=0 "
        "RejectionRMSValue_uV=0 Step1FactorNRMS=0 Step2FactorNRMS=0 Step3FactorNRMS=0 Notch=0 Enabled=1 "
        "OperationMode=0 TargetPlan=0 StimLocationMethod=0 StartingStepSize_uM=0 SnrRatioThreshold=0.25 "
        "SNRDetectionEnable=0 SourceID=0\n"}},
      {"PSD values beyond the record are not read",
       CStreamRecord::Command(774, 12).I16(6, 1).I32(8, -40).I16(12, 50).I16(14, 2).F32(16, 0.5f).I16(20, 3).I16(22, 11),
       {kDone,
        "ID=413 ChannelID=1 DistanceToTarget_um=-40 MinimumFrequency=2 FrequencyResolution=0.5 GroupIdx=3 "
        "PSDValuesCount=50 PSD[0]= 11 SourceID=0\n"}},
      {"text message carries its own time", CStreamRecord::CommandMessage(20, 9).U32(8, 77).Text(14, "hi"),
       {kDone, "0000000077 ID=150 Text=hi SourceID=0\n"}},
      {"channel acquisition", CStreamRecord::CommandMessage(25, 7).I32(8, 10005).I16(12, 8),
       {kDone, "ID=1 Ch=10005 Acquisition=1 SourceID=0\n"}},
      {"reference change",
       CStreamRecord::CommandMessage(34, 7).U32(8, (3u << 16) | 5u).I16(12, 0x2),
       {kDone,
        "ID=5 Ch=10003 Ref=10004 Active=1 SourceID=0\nID=5 Ch=10131 Ref=10132 Active=0 SourceID=0\n"
        "ID=5 Ch=10259 Ref=10260 Active=0 SourceID=0\nID=5 Ch=10387 Ref=10388 Active=0 SourceID=0\n"}},
      {"reference cleared", CStreamRecord::CommandMessage(34, 7).U32(8, 3u << 16),
       {kDone,
        "ID=5 Ch=10003 Ref=0 SourceID=0\nID=5 Ch=10131 Ref=0 SourceID=0\n"
        "ID=5 Ch=10259 Ref=0 SourceID=0\nID=5 Ch=10387 Ref=0 SourceID=0\n"}},
      {"script print", CStreamRecord::StatusMessage(4, 7, 2).I16(12, -9), {kDone, "ID=151 Print=-9 SourceID=2\n"}},
      {"tracking sample without flags",
       CStreamRecord::Status(561, 36).U32(12, 42).I32(16, 1).I32(20, 2).I32(24, 2).I32(28, 4).I32(32, 5),
       {kDone, "0000000042  ID=250 Arena=1 Subject=2 Trial=3 FN=4 FM=5 SourceID=0\n"}},
      {"tracking sample with a tail",
       CStreamRecord::Status(561, 36).I16(6, 1).F32(60, 15.0f).F32(64, -20.0f).F32(68, 2.5f),
       {kDone, "0000000000  ID=250 Arena=0 Subject=0 Trial=1 FN=0 FM=0 Tail=(1.5,-2,0.25) SourceID=0\n"}},
      {"motor down", CStreamRecord::Command(101, 6, 1).I16(6, 3).I32(8, 2000000000),
       {kDone, "ID=301 Motor=3 Pos=2000000000 SourceID=1\n"}},
      {"motor set position", CStreamRecord::Command(106, 6).I16(6, -1).I32(8, 7), {kDone, "ID=304 Motor=-1 Pos=7 SourceID=0\n"}},
      {"motor stop", CStreamRecord::Command(102, 4).I16(6, 1), {kDone, "ID=302 Motor=1 SourceID=0\n"}},
      {"motor reset", CStreamRecord::Command(103, 4).I16(6, 1), {kDone, "ID=303 Motor=1 SourceID=0\n"}},
      {"motor speed", CStreamRecord::Command(110, 6).I16(6, 1).I32(8, -30), {kDone, "ID=305 Motor=1 Speed=-30 SourceID=0\n"}},
      {"motor config",
       CStreamRecord::Command(115, 16).U16(6, 65535).I32(8, 1).I32(12, 2).I32(16, 3).I32(20, 4).I32(24, 5).I32(28, -6),
       {kDone, "ID=306 Motor=65535 Pos=1 ZeroPos=2 TargetPos=3 StartingPos=4 Speed=5 Range=-6 SourceID=0\n"}},
      {"template threshold", CStreamRecord::Command(231, 7).I16(6, 10001).I16(8, 3).U16(10, 40000).U16(12, 12),
       {kDone, "ID=101 Ch=10001 T=4 Threshold=40000 Noise=12 SourceID=0\n"}},
      {"smart drive", CStreamRecord::Command(760, 6).I16(6, 2), {kDone, "ID=400 State=2 SourceID=0\n"}},
      {"collect data", CStreamRecord::Command(761, 8).U32(8, 4000000000u).I32(12, -500),
       {kDone, "ID=401 DistanceToTarget=-500 StartCollectDataTS=4000000000 SourceID=0\n"}},
      {"calculate data", CStreamRecord::Command(762, 6).I32(8, 1200), {kDone, "ID=402 DistanceToTarget=1200 SourceID=0\n"}},
      {"calculation done", CStreamRecord::Command(763, 9).I16(6, 4).I32(8, -1).U16(12, 65000).U16(14, 2).I16(16, -3),
       {kDone,
        "ID=403 ChannelID=4 DistanceToTarget=-1 NormalizationRMS_X10=65000 RMSValueDepth=2 StateHMM=-3 SourceID=0\n"}},
      {"recommended stimulation", CStreamRecord::Command(765, 8).I16(6, 4).I32(8, 300).I16(12, 9).I16(14, 2),
       {kDone, "ID=405 ChannelID=4 DistanceToTarget=300 Score=9 Source=2 SourceID=0\n"}},
      {"activate", CStreamRecord::Command(766, 4).I16(6, 1), {kDone, "ID=406 Activate=1 SourceID=0\n"}},
      {"force recommendation", CStreamRecord::Command(767, 5).I16(6, 8), {kDone, "ID=407 ChannelID=8 SourceID=0\n"}},
      {"clear recommendation", CStreamRecord::Command(776, 5).I16(6, 8), {kDone, "ID=415 ChannelID=8 SourceID=0\n"}},
      {"user response", CStreamRecord::Command(769, 4).I16(6, -1), {kDone, "ID=408 Response=-1 SourceID=0\n"}},
      {"regions", CStreamRecord::Command(771, 10).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).I16(16, 6).I16(18, 7),
       {kDone,
        "ID=410 ChannelID=1 EntranceSTN_um=2 EntranceDLOR_um=3 EntranceVMNR_um=4 ExitSTN_um=5 TypeResults=6 Valid=7 "
        "SourceID=0\n"}},
      {"site state", CStreamRecord::Command(772, 8).I16(6, 1).I16(8, 2).I32(10, -70000).I16(14, 4),
       {kDone, "ID=411 ChannelID=1 Status=2 DistanceToTarget_um=-70000 State=4 SourceID=0\n"}},
      {"activate state",
       CStreamRecord::Command(773, 12).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).U16(16, 60000).U16(18, 7)
           .F32(20, 0.0001f),
       {kDone,
        "ID=412 ChannelID=1 NormalizationMode=2 TargetType=3 ValidBGN=4 ValidImp=5 ChannelBGN_nV=60000 "
        "ChannelImp_Ohm=7 CannulaDT_mm=0.0001 SourceID=0\n"}},
      {"RMS", CStreamRecord::Command(775, 10).I16(6, 1).I32(8, 2).F32(12, 1234567.0f).F32(16, 0.00001f),
       {kDone, "ID=414 ChannelID=1 DistanceToTarget_um=2 RMS=1.23457e+006 NormalizedRMS=1e-005 SourceID=0\n"}},
      {"down-sampling", CStreamRecord::CommandMessage(26, 7).I32(8, -2).I16(12, 16),
       {kDone, "ID=2 Ch=-2 DownSample=16 SourceID=0\n"}},
      {"template states", CStreamRecord::CommandMessage(48, 13).U16(14, 10009).U16(18, 1).U16(22, 1),
       {kDone,
        "ID=102 Ch=10009 T=1 Active=1 SourceID=0\nID=102 Ch=10009 T=2 Active=0 SourceID=0\n"
        "ID=102 Ch=10009 T=3 Active=1 SourceID=0\nID=102 Ch=10009 T=4 Active=0 SourceID=0\n"}},
      {"status event has no row by default", CStreamRecord::StatusMessage(152, 7).I16(12, 3), {kNothing, ""}},
      {"motor config too short", CStreamRecord::Command(115, 15), {kNothing, ""}},
      {"motor move too short", CStreamRecord::Command(100, 5), {kNothing, ""}},
      {"catch-all command off by default", CStreamRecord::Command(1, 3), {kNothing, ""}},
      {"catch-all status off by default", CStreamRecord::Status(1, 9), {kNothing, ""}},
      {"module parameters not rendered by flag", CStreamRecord::Command(8, 22).U16(6, 1).I16(42, 1), {kNothing, ""}},
  };
  // Render takes the tables by const reference and no case alters them, so the cases are
  // independent of their order.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // For kNothing cases the text must also stay empty, since SText compares both members.
    EXPECT_EQ(Render(tables, c.record), c.expected);
  }
}

// The word at offset 6 picks the module layout. Here 1 gives the stimulation line (ID=8), 2 the
// filter lines (ID=4) and 5 the electrode lines (ID=200/201); a plain default table renders them
// all.
TEST(TextRendering, ModuleParameters) {
  CCommandTables tables;
  CStreamRecord stim = CStreamRecord::Command(8, 22).U16(6, 1).I16(10, 1).I16(12, 2).I16(16, 3).I16(18, 4)
                           .I16(20, 5).I16(22, 6).U32(24, 70000).I16(28, 8).I16(38, 9).I16(40, 10);
  // Fields print in their own order, not by offset: InitialDelay comes from offset 38 and
  // InterPulseDelay from 40, between the amplitude and width fields.
  EXPECT_EQ(Render(tables, stim).text,
            "ID=8 ChStim=1 ChReturn=2 InitialDelay=9 Phase1Amp=3 Phase1Width=5 InterPulseDelay=10 Phase2Amp=4 "
            "Phase2Width=6 Duration=70000 Frequency=8 SourceID=0\n");

  // Only three of the four filter channels print here; the channel 10132 line is absent from the
  // expectation.
  CStreamRecord filters = CStreamRecord::Command(8, 62).U16(6, 2).U16(12, 300).U16(14, 0).U16(16, 250)
                              .U16(18, 6000).I16(20, 4).U16(24, 1).U16(120, 0);
  EXPECT_EQ(Render(tables, filters).text,
            "ID=4 Ch=10004 LP=300 HP=HW SourceID=0\n"
            "ID=4 Ch=10260 LP=6000 HP=250 SourceID=0\n"
            "ID=4 Ch=10388 LP=HW HP=HW SourceID=0\n");

  // Electrode parameters: each of the four channels in turn, rows in order.
  tables.SetStatus(CCommandTables::kCommandTable, 205, false);
  // With rows 205, 202 and 203 off, only rows 200 and 201 remain, so each channel gets exactly a
  // contact-type line and a gain line, in that order.
  tables.SetStatus(CCommandTables::kCommandTable, 202, false);
  tables.SetStatus(CCommandTables::kCommandTable, 203, false);
  // Channel word 10135 at offset 20 sits in the series 10007 + 128k. The lines cover k = 0..3 from
  // 10007, not from the given channel.
  CStreamRecord elect = CStreamRecord::Command(8, 21).U16(6, 5).I16(20, 10135).I16(26, 3).I16(30, 9);
  EXPECT_EQ(Render(tables, elect).text,
            "ID=200 Ch=10007 ContactType=Digtal TTL Input SourceID=0\nID=201 Ch=10007 Gain=3 SourceID=0\n"
            "ID=200 Ch=10135 ContactType=Digtal TTL Input SourceID=0\nID=201 Ch=10135 Gain=3 SourceID=0\n"
            "ID=200 Ch=10263 ContactType=Digtal TTL Input SourceID=0\nID=201 Ch=10263 Gain=3 SourceID=0\n"
            "ID=200 Ch=10391 ContactType=Digtal TTL Input SourceID=0\nID=201 Ch=10391 Gain=3 SourceID=0\n");
  // A channel word of -1 at offset 20 gives no electrode lines at all.
  EXPECT_EQ(Render(tables, CStreamRecord::Command(8, 21).U16(6, 5).I16(20, -1)).result, kNothing);
}

// Template deactivation writes a ground line under row 205 and state lines under row 102; each is
// checked on its own.
TEST(TextRendering, TemplateDeactivationFollowsItsRowsAndFlags) {
  CCommandTables tables;
  tables.SetStatus(CCommandTables::kCommandTable, 102, false);
  // With row 102 off and flags that call for no ground line, the result is kDone with empty text,
  // which differs from kNothing.
  CStreamRecord noFlags = CStreamRecord::CommandMessage(14, 11).U16(14, 0x1F).U16(18, 0x01).U16(20, 10001);
  EXPECT_EQ(Render(tables, noFlags), (SText{kDone, ""}));

  // Flags 0x11 at offset 18 give the GND=1 line for channel 10001, the word at offset 20.
  CStreamRecord grounded = CStreamRecord::CommandMessage(14, 11).U16(14, 0x13).U16(18, 0x11).U16(20, 10001);
  EXPECT_EQ(Render(tables, grounded), (SText{kDone, "ID=205 Ch=10001 GND=1 SourceID=0\n"}));

  // With row 102 on, four state lines follow the GND line. Their Active values 1,1,0,0 match the
  // low four bits of 0x13 at offset 14.
  tables.SetStatus(CCommandTables::kCommandTable, 102, true);
  EXPECT_EQ(Render(tables, grounded).text,
            "ID=205 Ch=10001 GND=1 SourceID=0\n"
            "ID=102 Ch=10001 T=1 Active=1 SourceID=0\nID=102 Ch=10001 T=2 Active=1 SourceID=0\n"
            "ID=102 Ch=10001 T=3 Active=0 SourceID=0\nID=102 Ch=10001 T=4 Active=0 SourceID=0\n");

  tables.SetStatus(CCommandTables::kCommandTable, 102, false);
  tables.SetStatus(CCommandTables::kCommandTable, 205, false);
  // With both rows off nothing is written, and the result drops to kNothing.
  EXPECT_EQ(Render(tables, grounded).result, kNothing);
}

// Row 0 of the command table turns catch-all lines on. Override tables can then switch them off
// per command type or message code; lines with their own rows ignore the overrides.
TEST(TextRendering, CatchAllLinesNeedRowZeroAndNoOverrideOff) {
  CCommandTables tables;
  tables.SetStatus(CCommandTables::kCommandTable, 0, true);
  CStreamRecord start = CStreamRecord::Command(1, 3, 6);
  // The catch-all for command type 1 carries the time argument 5, zero-padded, and source id 6.
  EXPECT_EQ(Render(tables, start, 5), (SText{kDone, "0000000005 ID=0 CmdID=E_Command_StartAcquisition(1) SourceID=6\n"}));
  // Type 866 has a line of its own, so a record too short for that line gets no catch-all either.
  EXPECT_EQ(Render(tables, CStreamRecord::Command(866, 3)).result, kNothing) << "too short for its own line";
  // A type without a known name prints only its number in parentheses.
  EXPECT_EQ(Render(tables, CStreamRecord::Command(999, 3)).text, "ID=0 CmdID=(999) SourceID=0\n");
  EXPECT_EQ(Render(tables, CStreamRecord::Status(561, 3)).result, kNothing);
  EXPECT_EQ(Render(tables, CStreamRecord::Status(1, 9)).text, "ID=0 StatusID=E_Status_Acknowledgement(1) SourceID=0\n");

  // Status message code 7 with LParam -1 from offset 8 and WParam 3 from offset 12.
  CStreamRecord message = CStreamRecord::StatusMessage(7, 7).I32(8, -1).I16(12, 3);
  EXPECT_EQ(Render(tables, message).text,
            "ID=0 StatusID=E_Status_Generic_Message(2) MsgCode=eVemoNextEthernetThroughput(7) LParam=-1 WParam=3 "
            "SourceID=0\n");
  CStreamRecord commandMessage = CStreamRecord::CommandMessage(41, 7, 2).I32(8, 70000).I16(12, -4);
  EXPECT_EQ(Render(tables, commandMessage).text,
            "ID=0 CmdID=E_Command_Generic_Message(7) MsgCode=(41) LParam=70000 WParam=-4 SourceID=2\n");
  CStreamRecord moduleParams = CStreamRecord::Command(8, 5).U16(6, 9);
  // The module-parameters catch-all shows the module type from offset 6.
  EXPECT_EQ(Render(tables, moduleParams).text, "ID=0 CmdID=8 ModuleType=9 SourceID=0\n");

  // The status event line has no row until one is added.
  CStreamRecord event = CStreamRecord::StatusMessage(152, 7).I16(12, 3);
  EXPECT_EQ(Render(tables, event).result, kNothing) << "no catch-all line for a code with its own line";
  // Adding row 152 gives the event its own line, with the value from offset 12.
  tables.SetStatus(CCommandTables::kCommandTable, 152, true);
  EXPECT_EQ(Render(tables, event).text, "ID=152 Event=3 SourceID=0\n");

  // Overrides off for command type 1, message code 7 and command type 8; the next checks show
  // which catch-all lines each one removes.
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 1, false);
  tables.SetStatus(CCommandTables::kMessageCodeOverrides, 7, false);
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 8, false);
  EXPECT_EQ(Render(tables, start).result, kNothing);
  EXPECT_EQ(Render(tables, message).result, kNothing);
  EXPECT_EQ(Render(tables, commandMessage).result, kDone) << "the code override is on (absent)";
  // The override of command type 7, the generic message, also silences command-message catch-alls
  // whose code has no override entry.
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 7, false);
  EXPECT_EQ(Render(tables, commandMessage).result, kNothing);
  EXPECT_EQ(Render(tables, moduleParams).result, kDone) << "module parameters consult no override";
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 1, true);
  EXPECT_EQ(Render(tables, start).result, kDone);

  // Lines of their own follow only their row; overrides do not touch them.
  CStreamRecord motorUp = CStreamRecord::Command(100, 6).I16(6, 2);
  // The override of type 100 does not reach its own line. Pos=0 because offset 8 was never set.
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 100, false);
  EXPECT_EQ(Render(tables, motorUp).text, "ID=300 Motor=2 Pos=0 SourceID=0\n");
  // Only turning off row 300, the row of the motor-up line, removes it.
  tables.SetStatus(CCommandTables::kCommandTable, 300, false);
  EXPECT_EQ(Render(tables, motorUp).result, kNothing);
}

}  // namespace
