/*
 * Checks the two shells that GetShell can return. A scripted shell installed for a scope answers
 * from its queue and then with each prompt's default, recording every prompt and report line. The
 * headless shell prints the caption and text to stderr and returns the default.
 */
#include <gtest/gtest.h>

#include "platform/ShellServices.h"

TEST(ShellServices, ScriptedAnswersThenUnattended) {
  CScriptedShell shell;
  CScopedShell use(shell);
  shell.QueueAnswer(eAnswerNo);
  EXPECT_EQ(GetShell().Prompt("a.map", "Continue?", EPromptKind::eYesNo, eAnswerYes), eAnswerNo);
  // With the queue now empty, this prompt gets its own default, eAnswerYes, and is still recorded
  // as prompt 1.
  EXPECT_EQ(GetShell().Prompt("a.map", "Again?", EPromptKind::eYesNo, eAnswerYes), eAnswerYes);
  GetShell().ReportLine("(a.map)done");
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[1].text, "Again?");
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(a.map)done"});
}

TEST(ShellServices, HeadlessPrintsAndTakesUnattendedAnswer) {
  CHeadlessShell headless;
  testing::internal::CaptureStderr();
  int answer = headless.Prompt("Error", "Could not open", EPromptKind::eOkCancel, eAnswerCancel);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Could not open\n");
  EXPECT_EQ(answer, eAnswerCancel);
  EXPECT_FALSE(headless.ChooseFolder("Select target folder").has_value());
}
