/*
 * Runs the built program under an empty temporary home folder with --version, then --help, and
 * checks that each exits with 0 and prints the exact version line or a usage text.
 */
#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(ProgramStart, VersionAndUsage) {
  CTempDir home;
  std::map<std::string, std::string> env{{"SORVALE_HOME", home.Path()}};
  SProgramRun version = RunProgram(SorvaleBinary(), {"--version"}, env);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Sorvale 5.1.10\n");

  SProgramRun help = RunProgram(SorvaleBinary(), {"--help"}, env);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
}
