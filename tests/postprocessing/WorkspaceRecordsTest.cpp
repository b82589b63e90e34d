/*
 * Checks the in-memory rules of channel records and of the workspace that holds them. It covers
 * which setters mark a record modified, and how the store flag of SetChannelParams chooses between
 * storing a record and returning the stored one. It also covers what ResetChannelParams takes from
 * the workspace defaults, how channel headers refresh records, and the mapping limit counted over
 * digital records with headers. Channel builds records with only an id and a type and with the
 * modified flag cleared, so each test sees only the marks its own calls make.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "postprocessing/ConversionWorkspace.h"
#include "tests/support/TempDir.h"

namespace {

SConversionChannelParams Channel(uint32_t id, int type) {
  SConversionChannelParams c;
  c.SetChannelId(id);
  c.SetChannelType(type);
  c.SetModified(0);
  return c;
}

TEST(WorkspaceRecords, SettersMarkOnlyChanges) {
  SConversionChannelParams c;
  EXPECT_EQ(c.GetConvert(), 1);
  // Setters given the value already held leave the record unmodified. Here that is convert 1, an
  // empty name and dead time 0.
  c.SetConvert(1);
  c.SetChannelName("");
  c.SetDeadTime(0.0f);
  EXPECT_EQ(c.IsModified(), 0);
  c.SetDeadTime(NAN);  // not a number always differs
  EXPECT_EQ(c.IsModified(), 1);
  c.SetModified(0);
  c.SetOutputChannelName("");  // always marks, and copies the channel name
  EXPECT_EQ(c.IsModified(), 1);

  c.SetChannelName("Electrode with a rather long name");
  // The name is cut to the first 29 characters.
  EXPECT_EQ(c.GetChannelName(), "Electrode with a rather long ");  // 29 characters
  c.SetOutputChannelName("");
  // An empty output name takes the channel name.
  EXPECT_EQ(c.GetOutputChannelName(), c.GetChannelName());

  // A non-empty segmented name sets sort to 1. An empty one sets sort to 0 and clears the name in
  // the parameters.
  c.SetSegmentedChannelName("Spk");
  EXPECT_EQ(c.GetSort(), 1);
  c.SetSegmentedChannelName("");
  EXPECT_EQ(c.GetSort(), 0);
  EXPECT_EQ(c.GetParams().sSegmentedChannelName, "");
}

TEST(WorkspaceRecords, StoreFlagDecidesWhoIsCopied) {
  CConversionWorkspace w;
  SConversionChannelParams a = Channel(10001, eChannelContinuous);
  EXPECT_EQ(w.SetChannelParams(a, 0), 0);  // unknown: appended whatever the flag
  // Appending marks both the header and the new record.
  EXPECT_EQ(w.IsHeaderModified(), 1);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 1);

  w.SetHeaderModified(0);
  // Flag 0 with an id already held copies the stored record back into the argument. It stores
  // nothing and leaves the header unmarked.
  SConversionChannelParams query = Channel(10001, eChannelDigital);
  EXPECT_EQ(w.SetChannelParams(query, 0), 0);
  EXPECT_EQ(query.GetChannelType(), eChannelContinuous);  // the stored record came back
  EXPECT_EQ(w.GetChannelParamsCount(), 1);
  EXPECT_EQ(w.IsHeaderModified(), 0);

  SConversionChannelParams update = Channel(10001, eChannelLevel);
  // Flag 1 with an id already held overwrites that record in place, and the header stays unmarked.
  EXPECT_EQ(w.SetChannelParams(update, 1), 0);
  EXPECT_EQ(w.GetChannelParams(0).GetChannelType(), eChannelLevel);
  EXPECT_EQ(w.IsHeaderModified(), 0);

  // An id the workspace does not hold gives -1, and so does id 0.
  EXPECT_EQ(w.FindChannelParams(0), -1);
  EXPECT_EQ(w.FindChannelParams(5), -1);
  const SConversionChannelParams outside = w.GetChannelParams(3);
  EXPECT_EQ(outside.GetConvert(), 0);  // all zero, not the new-record values
  EXPECT_EQ(outside.GetChannelId(), 0u);
}

TEST(WorkspaceRecords, ResetTakesDefaultsButKeepsOffsets) {
  CConversionWorkspace w;
  SPostProcessingParams d = w.GetDefaults();
  d.fDeadTime = 0.3f;
  d.sSegmentedChannelName = "S";
  w.SetDefaults(d);

  SConversionChannelParams c = Channel(1, eChannelContinuous);
  // The first field is 2, the fourth 5 and the fifth 6, against new-workspace values of 1 for both
  // offsets and 3 for the segment length.
  c.SetParams({2, 3, 4, 5, 6, 1, 1, 9, 9, 9, 9, 9, 9, ""});
  c.SetConvert(0);
  c.SetChannelName("N");
  c.SetModified(0);
  // Reset keeps the record's offsets and segment length. It takes dead time, pre time, RMS factor
  // and segmented name from the workspace defaults, sets sort from that name and convert to 1,
  // clears the channel name, and marks the record.
  w.ResetChannelParams(c);
  const SPostProcessingParams p = c.GetParams();
  EXPECT_EQ(p.fT1Offset, 2.0f);
  EXPECT_EQ(p.fLOffset, 5.0f);
  EXPECT_EQ(p.fSegmentLength, 6.0f);
  EXPECT_EQ(p.nKeepOverlap, 1);
  EXPECT_EQ(p.nDetectionOption, 1);
  EXPECT_FLOAT_EQ(p.fDeadTime, 0.3f);
  EXPECT_FLOAT_EQ(p.fPreTime, 1.0f);
  EXPECT_EQ(p.dRMSFactor, 3.5);
  EXPECT_EQ(p.sSegmentedChannelName, "S");
  EXPECT_EQ(c.GetSort(), 1);
  EXPECT_EQ(c.GetConvert(), 1);
  EXPECT_EQ(c.GetChannelName(), "");
  EXPECT_EQ(c.IsModified(), 1);

  SConversionChannelParams digital = Channel(2, eChannelDigital);
  digital.SetAnalogChannelId(1);
  digital.SetAnalogChannelName("A");
  // On a digital record, reset also clears the analog id and name.
  w.ResetChannelParams(digital);
  EXPECT_EQ(digital.GetAnalogChannelId(), 0u);
  EXPECT_EQ(digital.GetAnalogChannelName(), "");
}

TEST(WorkspaceRecords, HeaderRefreshesTheRecordRate) {
  CConversionWorkspace w;
  SConversionChannelParams c = Channel(10001, eChannelContinuous);
  c.SetSamplingRate(1000.0f);
  w.SetChannelParams(c, 1);
  w.Save();  // no path: nothing written, flags stay
  // The header's fields are name, id, type, rate and block size.
  SInfoChannelHeader h{"Elec", 10001, eChannelContinuous, 40000.0f, 64};
  // A header for an id already held sets that record's sampling rate from the header.
  EXPECT_EQ(w.SetChannelHeader(h), 0);
  EXPECT_EQ(w.GetChannelParams(0).GetSamplingRate(), 40000.0f);
  h.nMaxBlockSize = 32;
  EXPECT_EQ(w.SetChannelHeader(h), 0);  // replaced, not added
  EXPECT_EQ(w.GetChannelHeaderCount(), 1);
  EXPECT_EQ(w.GetChannelHeader(0).nMaxBlockSize, 32);
  // An index past the headers gives a default header.
  EXPECT_EQ(w.GetChannelHeader(4), SInfoChannelHeader());
  w.RemoveAllChannelHeaders();
  EXPECT_EQ(w.GetChannelHeaderCount(), 0);
}

// At most 8 digital channels may be mapped to a continuous channel; only
// digital records that have a header count.
TEST(WorkspaceRecords, MappingLimitCountsDigitalChannelsWithHeaders) {
  CConversionWorkspace w;
  SConversionChannelParams analog = Channel(10001, eChannelContinuous);
  w.SetChannelParams(analog, 1);
  w.SetChannelHeader({"A", 10001, eChannelContinuous, 1000, 1});
  auto addDigital = [&](uint32_t id, int type, bool header) {
    SConversionChannelParams d = Channel(id, type);
    d.SetAnalogChannelId(10001);
    w.SetChannelParams(d, 1);
    if (header) w.SetChannelHeader({"D", id, type, 1000, 1});
  };
  // Eight digital records with headers reach the limit without exceeding it.
  for (uint32_t id = 11001; id <= 11008; ++id) addDigital(id, eChannelDigital, true);
  addDigital(11009, eChannelDigital, false);  // no header: does not count
  addDigital(12000, eChannelPort, true);      // ports never count
  EXPECT_EQ(w.CountDigitalChannelsMappedTo(10001), 8);
  EXPECT_EQ(w.CountDigitalChannelsMappedTo(0), 0);
  EXPECT_TRUE(w.CheckMappingLimit());
  // A ninth digital record with a header puts the count past the limit.
  addDigital(11010, eChannelDigital, true);
  EXPECT_EQ(w.CountDigitalChannelsMappedTo(10001), 9);
  EXPECT_FALSE(w.CheckMappingLimit());
}

TEST(WorkspaceRecords, SetPathMarksRecordsOnlyForANewPath) {
  CTempDir dir;
  CConversionWorkspace w;
  SConversionChannelParams c = Channel(1, eChannelDigital);
  w.SetChannelParams(c, 1);
  w.SetPath(dir.File("a.ini"));
  ASSERT_EQ(w.Save(), 1);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 0);

  // Setting the same path again marks the header but not the records.
  w.SetPath(dir.File("a.ini"));
  EXPECT_EQ(w.IsHeaderModified(), 1);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 0);
  w.SetPath(dir.File("A.ini"));  // compared exactly
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 1);

  w.SetHeaderModified(0);
  // A port equal to the one held leaves the header unmarked; only a different value marks it.
  w.SetStrobedPort(0);
  EXPECT_EQ(w.IsHeaderModified(), 0);  // unchanged port
  w.SetStrobedPort(5);
  EXPECT_EQ(w.IsHeaderModified(), 1);
}

}  // namespace
