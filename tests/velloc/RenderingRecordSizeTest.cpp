// Every line form has a minimum record size: at that size both renderers
// write their lines without looking past the record, one word less and they
// write nothing (result 2).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/Velloc.h"

namespace {

using velloc::CCommandTables;

struct SRendered {
  int textResult;
  std::string text;
  int arrayResult;
  std::vector<double> values;
  std::vector<std::string> names;
};

// Runs both renderers over the same bytes. The values are zero-filled first, so entries a renderer
// did not write compare equal between runs. All 400 name slots are copied out, so a name written
// anywhere in the table takes part in the comparison.
SRendered RenderBoth(const CCommandTables& tables, const std::vector<uint8_t>& record) {
  SRendered out;
  out.textResult = velloc::RenderMessageText(tables, record.data(), 12, out.text);
  out.values.assign(1024, 0.0);
  SFieldNameArray names(400, 50);
  out.arrayResult = velloc::RenderMessageArray(tables, record.data(), 12, out.values.data(), 1024, &names, 400);
  for (int i = 0; i < 400; ++i) out.names.push_back(names.items[i]);
  return out;
}

TEST(RenderingRecordSize, EveryLineFormNeedsItsWholeLayout) {
  CCommandTables tables;
  tables.SetStatus(CCommandTables::kCommandTable, 0, true);    // catch-all lines
  tables.SetStatus(CCommandTables::kCommandTable, 152, true);  // status events
  using R = CStreamRecord;
  struct SCase {
    const char* form;
    CStreamRecord record;  // built at the smallest size that renders as text
    int arrayWords;        // smallest size for the array form; 0: no array form
  };
  // Each builder sets only the fields its line form reads, at the smallest size that renders as
  // text. For example, motor move puts a 16-bit value at byte 6 and a 32-bit value at byte 8,
  // ending at byte 12, which is six words. A larger array minimum is given separately: warning
  // needs 8 words for its text but 133 for its array form.
  const SCase cases[] = {
      {"motor move", R::Command(100, 6).I16(6, 2).I32(8, -5), 6},
      {"motor stop", R::Command(102, 4).I16(6, 2), 4},
      {"motor speed", R::Command(110, 6).I32(8, 9), 6},
      {"motor config", R::Command(115, 16).I32(28, 4), 16},
      {"level line", R::Command(200, 6).I8(10, 2), 6},
      {"template points", R::Command(230, 6), 6},
      {"template threshold", R::Command(231, 7).U16(12, 3), 7},
      {"spikes selector", R::Command(232, 10).I16(8, 1).I16(18, 1), 10},
      {"impedances", R::Command(411, 37).U16(6, 1).U32(8, 1000).U16(72, 10001), 37},
      {"total gain", R::Command(603, 29).U32(50, 3000).U32(54, 1), 29},
      {"feature", R::Command(650, 6).I16(8, 2).I16(10, 1), 6},
      {"level detection feature", R::Command(650, 14).I16(8, 1).I32(24, 7), 14},
      {"start detection", R::Command(651, 7).I16(12, 10001), 7},
      {"smart drive", R::Command(760, 4).I16(6, 1), 4},
      {"collect data", R::Command(761, 8).I32(12, -3), 8},
      {"calculate data", R::Command(762, 6).I32(8, -3), 6},
      {"calculation done", R::Command(763, 9).I16(16, 2), 9},
      {"warning", R::Command(764, 8), 133},
      {"recommended stimulation", R::Command(765, 8).I16(14, 1), 8},
      {"activate", R::Command(766, 4).I16(6, 1), 4},
      {"force recommendation", R::Command(767, 4).I16(6, 1), 4},
      {"user response", R::Command(769, 4).I16(6, 1), 4},
      {"short settings", R::Command(770, 18).I16(34, 3), 18},
      {"regions", R::Command(771, 10).I16(18, 1), 10},
      {"site state", R::Command(772, 8).I16(14, 1), 8},
      {"activate state", R::Command(773, 12).F32(20, 1.5f), 12},
      {"PSD without values", R::Command(774, 11).F32(16, 0.5f), 11},
      {"RMS", R::Command(775, 10).F32(16, 0.5f), 10},
      {"clear recommendation", R::Command(776, 4).I16(6, 1), 4},
      {"electrode", R::Command(853, 22).I32(12, 1).Text(24, "01234567890123456789"), 22},
      {"sensor offset", R::Command(866, 8).F32(12, 1.0f), 8},
      {"filter", R::Command(867, 8).I32(8, 1000).I16(14, 2), 8},
      {"stimulation parameters", R::Command(8, 22).U16(6, 1).I16(40, 5), 22},
      {"filter parameters", R::Command(8, 61).U16(6, 2).U16(120, 1), 61},
      {"electrode parameters", R::Command(8, 21).U16(6, 5).I16(40, 1), 21},
      {"other module parameters", R::Command(8, 4).U16(6, 3), 0},
      {"template deactivation", R::CommandMessage(14, 11).U16(14, 0x10).U16(18, 0x10).U16(20, 3), 11},
      {"text message", R::CommandMessage(20, 7).U32(8, 5), 7},
      {"channel state", R::CommandMessage(25, 7).I16(12, 1), 7},
      {"down-sampling", R::CommandMessage(26, 7).I16(12, 4), 7},
      {"reference", R::CommandMessage(34, 7).U32(8, 0x00030001).I16(12, 7), 7},
      {"template states", R::CommandMessage(48, 13).U16(24, 1), 13},
      {"other command message", R::CommandMessage(7, 7).I16(12, 1), 0},
      {"other command", R::Command(1, 3), 0},
      {"script print", R::StatusMessage(4, 7).I16(12, 1), 7},
      {"status event", R::StatusMessage(152, 7).I16(12, 1), 7},
      {"other status message", R::StatusMessage(7, 7).I16(12, 1), 7},
      {"tracking sample", R::Status(561, 36).I16(6, 1).F32(68, 5.0f), 36},
      {"frame info", R::Status(563, 12).U32(20, 2), 12},
      {"other status", R::Status(1, 3), 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.form);
    // Words() returns the size the builder ended at, which is the text form's minimum.
    const uint16_t textWords = c.record.Words();
    std::vector<uint16_t> sizes = {textWords};
    // The array minimum is added only when it differs from the text minimum, so each size runs
    // once.
    if (c.arrayWords != 0 && c.arrayWords != textWords) sizes.push_back(static_cast<uint16_t>(c.arrayWords));
    for (uint16_t size : sizes) {
      // Each size gets a fresh copy, because Words(size) and the later shrink both change the
      // record.
      CStreamRecord record = c.record;
      record.Words(size);
      // The bytes after the record are all zeros in one run and 0xA5 in the other. A renderer that
      // read past the declared size would make the two runs differ.
      SRendered clean = RenderBoth(tables, record.BytesFollowedBy(0x00));
      SRendered poisoned = RenderBoth(tables, record.BytesFollowedBy(0xA5));
      if (size >= textWords) {
        EXPECT_EQ(clean.textResult, 1) << size << " words";
        EXPECT_NE(clean.text, "");
      }
      if (c.arrayWords != 0 && size >= c.arrayWords) {
        EXPECT_EQ(clean.arrayResult, 1) << size << " words";
      } else if (c.arrayWords == 0) {
        EXPECT_EQ(clean.arrayResult, 2) << "no array form";
      }
      // What lies past the record changes nothing.
      EXPECT_EQ(poisoned.textResult, clean.textResult);
      EXPECT_EQ(poisoned.text, clean.text);
      EXPECT_EQ(poisoned.arrayResult, clean.arrayResult);
      EXPECT_EQ(poisoned.values, clean.values);
      EXPECT_EQ(poisoned.names, clean.names);

      // Only the declared size shrinks while the bytes stay, so a renderer that ignored the size
      // would still find its fields and fail the checks below.
      record.Words(static_cast<uint16_t>(size - 1));
      for (uint8_t fill : {0x00, 0xA5}) {
        SRendered shorter = RenderBoth(tables, record.BytesFollowedBy(fill));
        // The text result must drop to 2 only when the size was the text minimum. At a larger
        // array minimum, one word less still fits the text, as with warning at 132 words.
        if (size == textWords) {
          EXPECT_EQ(shorter.textResult, 2) << "one word short of " << size;
          EXPECT_EQ(shorter.text, "");
        }
        // One word below the array minimum, the array renderer must report 2 and leave every value
        // at zero.
        if (size == c.arrayWords) {
          EXPECT_EQ(shorter.arrayResult, 2) << "one word short of " << size;
          EXPECT_EQ(shorter.values, std::vector<double>(1024, 0.0));
        }
      }
    }
  }
}

}  // namespace
