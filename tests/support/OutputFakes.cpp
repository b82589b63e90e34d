/*
 * Implements the output fakes. CFakeRecording writes a one-block recording and opens it through
 * the real loader and record file. CFakeServices records prompts, logs and progress, answers from
 * its queues, forwards recording changes to the boards SetContext gave it, and makes other outputs
 * lazily, one per family. SFakeDocument routes the run's callbacks into its counters and hands the
 * services its context, and TakeOwnStep repeats the document's order for a step an output takes
 * itself.
 */
#include "tests/support/OutputFakes.h"

#include <stdexcept>

#include "app/RecordingChanges.h"
#include "dialogs/SoundOptions.h"
#include "platform/ShellServices.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"

CFakeRecording::CFakeRecording(const std::string& path, const SFakeRecordingSpec& spec)
    : m_path(path), m_file(path, 100, 0, 32000, ShowOnShell) {
  mapbuild::CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  b.Channel(mapbuild::Continuous(10001, "A1", spec.itemLength));
  // The item holds itemLength - 2 samples, numbered from 1. The default of 5 gives samples 1, 2
  // and 3, stamped 100.
  std::vector<int16_t> samples(spec.itemLength - 2u);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i + 1);
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, samples, 100));
  if (spec.endMark) b.EndMark();
  b.Save(path);
  // The file is saved before it is loaded, so the boards and data offset come from the real loader
  // reading exactly the builder's bytes.
  SLoadedRecording loaded = LoadRecording(path);
  m_boards = std::move(loaded.boards);
  m_dataStart = loaded.dataOffset;
  // Selected, as the scan leaves a channel it met.
  m_boards->FindChannel(10001)->m_bSelected = true;
  m_table = m_boards->MakeScanTable();
  m_file.OpenForRead();
}

SRecordingEnd CFakeRecording::ReadEnd() const {
  SRecordingEnd end;
  end.length = m_file.CheckClosed(end.closed);
  end.readError = m_file.EndMarkReadError();
  return end;
}

bool CFakeHost::RunSplitterDialog(CDlgSplitterData& data) {
  if (!splitter) return false;
  data = *splitter;
  return true;
}

bool CFakeHost::RunSoundDialog(CDlgSoundData& data) {
  if (!soundTarget) return false;
  data.m_sTargetPath = *soundTarget;
  return true;
}

int CFakeServices::Prompt(const std::string& caption, const std::string& text, EPromptKind, int unattended) {
  prompts.push_back({caption, text});
  // Every prompt is recorded. Once the queue is empty the unattended answer is returned, so a test
  // queues only the answers it checks.
  if (answers.empty()) return unattended;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> CFakeServices::ChooseFile(const std::string&, const std::string&, bool,
                                                     const std::string&) {
  // An empty queue cancels, and so does a queued nullopt at its place in the order.
  if (choices.empty()) return std::nullopt;
  std::optional<std::string> choice = choices.front();
  choices.pop_front();
  return choice;
}

std::optional<std::string> CFakeServices::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  return GetShell().ChooseFolderFrom(title, initialFolder);
}

// The leading :: calls the free function of the same name rather than this member. Without
// SetContext, m_boards is null: the changes below do nothing and the exports return 0.
void CFakeServices::ClearChannelMarks() { ::ClearChannelMarks(m_boards); }

std::optional<std::string> CFakeServices::RunSoundDialog() { return ::RunSoundDialog(m_boards, &m_host); }

void CFakeServices::SetSoundMode(bool on) {
  if (m_boards) ::SetSoundMode(*m_boards, on);
}

int CFakeServices::BeginChannelExport(const AChannel* only) {
  return m_boards ? ::BeginChannelExport(
                        *m_boards, only, [] {}, ShowOnShell)
                  : 0;
}

void CFakeServices::KeepChannelMark(int16_t number, uint32_t timeStamp) {
  if (m_boards) ::KeepChannelMark(*m_boards, number, timeStamp);
}

int CFakeServices::WriteChannelExport(MATFile* file, const AChannel* only) {
  return m_boards ? ::WriteChannelExport(*m_boards, file, only, [] {}) : 0;
}

IDocumentOutput& CFakeServices::OutputOf(const SOutputFamily& family) {
  if (!m_context) throw std::logic_error("no other output");
  // One slot per family id. The output is made on first request and then kept, so repeated calls
  // return the same object, while FindOutputOf returns null until then.
  std::unique_ptr<IDocumentOutput>& slot = m_outputs[static_cast<size_t>(family.id)];
  if (!slot) slot = family.make(*m_context);
  return *slot;
}

IDocumentOutput* CFakeServices::FindOutputOf(EOutputFamily family) const {
  return m_outputs[static_cast<size_t>(family)].get();
}

SFakeDocument::SFakeDocument(const std::string& path, bool menuBatch, const SFakeRecordingSpec& spec)
    : recording(path, spec), services(menuBatch) {
  // The callbacks capture this, so the document must stay at the address it was built at.
  run.SetResultSink([this](int result) { results.push_back(result); });
  run.SetNextRequest([this] { ++nextRequests; });
  // Runs in the constructor body, after recording, run and services all exist, since Context()
  // binds references to them.
  services.SetContext(Context(), recording);
  // Points the boards' export options at the services' settings, so edits to
  // services.settings.exports reach exports made through the boards.
  recording.ChangedBoards().Context().exportOptions = &services.settings.exports;
}

SRunOutcome TakeOwnStep(CConversionRun& run, IDocumentOutput& output) {
  // When the step cannot be entered, the output does not step and the run goes on. Otherwise the
  // step is ended before the output acts, then settled with its outcome.
  if (!run.EnterStep()) return RunGoesOn();
  run.EndStep();
  const SRunOutcome outcome = output.TakeStep();
  run.SettleOwnStep(outcome);
  return outcome;
}
