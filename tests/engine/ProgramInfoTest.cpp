// Formatted local times and the program's version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "engine/FileHandler.h"
#include "engine/FormatTime.h"
#include "tests/support/TempDir.h"

namespace {

TEST(FormatTime, FormatsLocalTimeWithinItsLimit) {
  {
    // tzset follows each change of TZ so the C library rereads it, once inside the scope and once
    // after.
    CScopedEnv tz("TZ", "UTC");
    tzset();
    // 86400 + 3661 seconds is one day, one hour, one minute and one second after the epoch.
    EXPECT_EQ(FormatTime(86400 + 3661, "%Y-%m-%d %H:%M:%S"), "1970-01-02 01:01:01");
  }
  tzset();
  EXPECT_EQ(FormatTime(0, nullptr), "");
  // A 127-character format with no conversions comes back whole, while 129 characters give an
  // empty string.
  EXPECT_EQ(FormatTime(0, std::string(127, 'x').c_str()), std::string(127, 'x'));
  EXPECT_EQ(FormatTime(0, std::string(129, 'x').c_str()), "");
}

TEST(GetFileVersion, TheProgramHasItsCompiledVersionOtherFilesNone) {
  int v[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(GetFileVersion("", v[0], v[1], v[2], v[3]));
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 10);
  EXPECT_EQ(v[3], 0);
  EXPECT_TRUE(GetFileVersion("/proc/self/exe", v[0], v[1], v[2], v[3]));

  CTempDir dir;
  { std::ofstream(dir.File("other")) << "x"; }
  int w[4] = {-1, -1, -1, -1};
  // Files without a version return false and leave the outputs at −1.
  EXPECT_FALSE(GetFileVersion(dir.File("other"), w[0], w[1], w[2], w[3]));
  EXPECT_FALSE(GetFileVersion(dir.File("missing"), w[0], w[1], w[2], w[3]));
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[3], -1);
}

}  // namespace
