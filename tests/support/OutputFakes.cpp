#include "tests/support/OutputFakes.h"

#include <stdexcept>

#include "tests/support/MapFileBuilder.h"

CFakeRecording::CFakeRecording(const std::string& path) : m_path(path), m_file(path, 100, 0, 32000) {
  mapbuild::CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  b.Channel(mapbuild::Continuous(10001, "A1", 5));
  m_dataStart = b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, 100));
  b.EndMark();
  b.Save(path);
  m_file.OpenForRead();
}

int CFakeServices::Prompt(const std::string& caption, const std::string& text, EPromptKind, int unattended) {
  prompts.push_back({caption, text});
  if (answers.empty()) return unattended;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> CFakeServices::ChooseFile(const std::string&, const std::string&, bool,
                                                     const std::string&) {
  if (choices.empty()) return std::nullopt;
  std::optional<std::string> choice = choices.front();
  choices.pop_front();
  return choice;
}

IDocumentOutput& CFakeServices::OutputOf(const SOutputFamily&) { throw std::logic_error("no other output"); }

bool TakeOwnStep(CConversionRun& run, IDocumentOutput& output, int& result) {
  if (!run.EnterStep()) return false;
  run.EndStep();
  return output.TakeStep(result);
}
