#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"

namespace {

std::vector<std::string> NamesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct SConversion {
  const char* name;
  std::string output;  // the file chosen, in the test folder
  std::function<void(CSorvaleDoc&)> start;
};

}  // namespace

// A conversion dropped half-way (the document closed while it runs, or its
// outputs abandoned) leaves nothing under its outputs' names, and a file of
// such a name from before as it was.
TEST(AbandonedOutputs, HalfWayConversionLeavesNothingUnderItsNames) {
  const std::vector<SConversion> conversions = {
      {"text", "out.txt", [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu); }},
      {"matrix", "out.mtc", [](CSorvaleDoc& doc) { doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eMenu); }},
  };
  for (const SConversion& c : conversions) {
    for (const bool closeDocument : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (closeDocument ? ", document closed" : ", outputs abandoned"));
      CScopedProgramHome home;
      CTempDir dir;
      const std::string source = dir.File("rec.map");
      SRecordingSpec spec;
      spec.extraMarks = 40000;
      spec.extraBoardBlocks = true;
      BuildRecording(spec).Save(source);
      const std::string output = dir.File(c.output);
      // An earlier output of the same name, for the text: it must stay.
      if (std::string(c.name) == "text") WriteFileText(output, "earlier output\n");

      CScriptedShell shell;
      CScopedShell scope(shell);
      auto doc = std::make_unique<CSorvaleDoc>();
      ASSERT_TRUE(doc->OnOpenDocument(source));
      RunToIdle(*doc);
      shell.QueueChoice(output);
      c.start(*doc);
      RunToIdle(*doc, 40);
      ASSERT_FALSE(doc->IsIdle()) << "the conversion ended before it was dropped";
      const size_t before = std::string(c.name) == "text" ? 2u : 1u;
      EXPECT_GT(NamesUnder(dir.Path()).size(), before) << "nothing is being written";
      if (closeDocument)
        doc.reset();
      else
        doc->AbandonOutputs();

      if (std::string(c.name) == "text") {
        EXPECT_EQ(ReadFileText(output), "earlier output\n");
      } else {
        EXPECT_FALSE(FileExists(output));
      }
      EXPECT_EQ(NamesUnder(dir.Path()).size(), before) << "something was left beside the outputs";
    }
  }
}
