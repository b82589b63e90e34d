// Number texts of the rendered lines: six significant digits, three-digit
// exponents, and no dependence on the locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale>
#include <string>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/NumberFormat.h"
#include "velloc/Velloc.h"

namespace {

TEST(NumberFormat, GeneralFormatWithThreeExponentDigits) {
  struct SCase {
    double value;
    const char* text;
  };
  const SCase cases[] = {
      {0, "0"},
      {-2.5, "-2.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-005"},
      {123456, "123456"},
      {1234567, "1.23457e+006"},
      {999999.5, "1e+006"},
      {1.5e6, "1.5e+006"},
      {-3.25e-12, "-3.25e-012"},
      {1e300, "1e+300"},
      {static_cast<double>(0.1f), "0.1"},
  };
  // Six significant digits are kept, and exponent form starts below 1e-4 and at 1e6 and above.
  // 1234567 rounds to 1.23457e+006, and 999999.5 rounds up to a seventh digit, so it also becomes
  // 1e+006. The float 0.1f widens to about 0.10000000149, which six digits show as 0.1.
  for (const SCase& c : cases) EXPECT_EQ(velloc::FormatGeneral(c.value), c.text) << c.value;
  // 2.345f is stored slightly above 2.345, so rounding to two places gives 2.35.
  EXPECT_EQ(velloc::FormatFixed(2.345f, 2), "2.35");
  EXPECT_EQ(velloc::FormatFixed(-1234567.0, 2), "-1234567.00");
  // The largest 32-bit value fills the ten-digit prefix exactly. The record test below shows a
  // shorter stamp padded with zeros: 1234 becomes 0000001234.
  EXPECT_EQ(velloc::FormatTimeStampPrefix(4294967295u), "4294967295 ");
}

// A locale with a decimal comma and digit grouping.
struct SCommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(NumberFormat, LinesDoNotFollowTheLocale) {
  CStreamRecord rms = CStreamRecord::Command(775, 10).I16(6, 1).I32(8, 123456).F32(12, 1234567.0f).F32(16, 0.5f);
  const char* expected = "0000001234 ID=414 ChannelID=1 DistanceToTarget_um=123456 RMS=1.23457e+006 NormalizedRMS=0.5 "
                         "SourceID=0\n";
  // Under this global locale, 123456 would print as 123.456 and 0.5 as 0,5 if the renderer
  // followed it.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new SCommaNumbers));
  // The C locale too, where the system has one with a decimal comma.
  std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
  // The first of these C locale names that the system accepts is kept. If none exists, only the
  // C++ locale is exercised.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name)) break;
  }
  char text[256];
  int result = GetMessageStrings(rms.Data(), 1234, text, sizeof text);
  // Both locales are put back before the checks, so later tests run under the previous settings.
  std::setlocale(LC_NUMERIC, previousC.c_str());
  std::locale::global(previous);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(text, expected);
}

}  // namespace
