#pragma once

// Answers of prompts, numbered as the program's dialog results.
enum EPromptAnswer : int {
  eAnswerOk = 1,
  eAnswerCancel = 2,
  eAnswerYes = 6,
  eAnswerNo = 7,
};

enum class EPromptKind {
  eInfo,     // OK
  eWarning,  // OK
  eError,    // OK
  eYesNo,
  eYesNoCancel,
  eOkCancel,
};
