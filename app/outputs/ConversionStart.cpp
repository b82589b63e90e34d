/*
 * Gives an output's conversion its prologue: beginning, target naming and pass setup pass through
 * to the run's setup, and the recording supplies the source path, data start and end. A target
 * comes either from the converter request's folder, with no question asked, or from a chooser that
 * proposes a name beside the recording. MayWrite and TestCreatePath record the last refusal's
 * cause and text in two members, which CannotCreateMessage and ReportCannotCreate then read, so a
 * test must come before its report. The end-mark checks ask, log or give up depending on batch
 * mode, and a Yes can be remembered in the setup.
 */
#include "app/outputs/ConversionStart.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/RunSetup.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "recording/RecordFile.h"

namespace {

// Serves both as the prompt's caption and as the prefix of the logged message.
constexpr const char* kCannotCreate = "Can't create file";

}  // namespace

void CConversionStart::Begin(EOutputStart start) { m_context.setup.Begin(start); }

void CConversionStart::NameTarget(const std::string& path) { m_context.setup.Target(path); }

bool CConversionStart::FromConverter() const { return m_context.services.Request().start == EOutputStart::eConverter; }

std::string CConversionStart::ConverterTarget(EOutputFormat format) const {
  return PathInFolder(m_context.services.Request().folder, format);
}

std::optional<std::string> CConversionStart::Target(const char* title, const char* filter, EOutputFormat format,
                                                    bool withExtension) {
  // A converter job never opens the chooser, so this returns a path and never nullopt.
  if (FromConverter()) return ConverterTarget(format);
  std::optional<std::string> chosen = ChooseOutputFile(title, filter, format);
  // Only the file-name part is searched for a dot, so a dot in a folder name does not count:
  // "/a.b/out" gets the format's extension, while "out.v2" is left as it is.
  if (chosen && withExtension && FileNameOfPath(*chosen).find('.') == std::string::npos)
    *chosen += OutputFormat(format).extension;
  return chosen;
}

bool CConversionStart::ChooseTarget(const char* title, const char* filter, EOutputFormat format) {
  // A converter target needs no choosing, so this branch always succeeds.
  if (FromConverter()) {
    NameTarget(ConverterTarget(format));
    return true;
  }
  const std::optional<std::string> chosen = ChooseOutputFile(title, filter, format);
  if (chosen) NameTarget(*chosen);
  return chosen.has_value();
}

void CConversionStart::BatchTarget(EOutputFormat format) { NameTarget(BatchPath(format)); }

std::string CConversionStart::PathInFolder(const std::string& folder, EOutputFormat format) const {
  return OutputPathInFolder(folder, m_context.recording.SourcePath(), format);
}

std::string CConversionStart::ProposedOutputPath(EOutputFormat format) const {
  const std::string& source = m_context.recording.SourcePath();
  // Without a source path the chooser gets an empty proposal instead of a path in folder "".
  if (source.empty()) return {};
  return PathInFolder(FolderOfPath(source), format);
}

std::optional<std::string> CConversionStart::ChooseOutputFile(const char* title, const char* filter,
                                                              EOutputFormat format) const {
  return m_context.ask.ChooseFile(title, filter, true, ProposedOutputPath(format));
}

std::optional<std::string> CConversionStart::ChooseExistingOutput(const char* title, const char* filter,
                                                                  EOutputFormat format) const {
  return m_context.ask.ChooseFile(title, filter, false, ProposedOutputPath(format));
}

bool CConversionStart::ChooseTargetFolder() {
  const std::optional<std::string> folder =
      m_context.ask.ChooseFolder("Select target folder", FolderOfPath(m_context.recording.SourcePath()));
  if (!folder) return false;
  m_context.setup.TargetFolder(*folder);
  return true;
}

bool CConversionStart::ChooseOutputFolder() {
  const IOutputRun& run = m_context.run;
  // The converter's folder is taken without asking, but it still faces the existence check below.
  if (FromConverter()) {
    m_context.setup.TargetFolder(m_context.services.Request().folder);
  } else if (!ChooseTargetFolder()) {
    return false;
  }
  // The error_code overload keeps a filesystem error from throwing, and such an error counts as a
  // missing folder.
  std::error_code error;
  if (!std::filesystem::is_directory(run.OutputFolder(), error)) {
    m_context.services.Log("The output folder does not exist", run.OutputFolder());
    return false;
  }
  return true;
}

std::string CConversionStart::BatchFolder() const {
  const std::string& folder = m_context.services.Request().folder;
  // An empty request folder falls back to the recording's own folder.
  return folder.empty() ? FolderOfPath(m_context.recording.SourcePath()) : folder;
}

bool CConversionStart::MayWrite(const std::string& path, const std::string& what) {
  // The register grants the name when it returns an empty string; any other text is the refusal,
  // kept as the cause that CannotCreateMessage reports.
  std::string refusal = m_context.services.Outputs()->Claim(path, {m_context.recording.SourcePath(), what});
  if (refusal.empty()) return true;
  // Nothing is written: a recording the run reads, or another output's file, stays as it is.
  m_eCreateFailure = eCauseNameTaken;
  m_sCreateFailure = std::move(refusal);
  return false;
}

bool CConversionStart::TestCreatePath(const std::string& path, const std::string& what, bool regularOnly) {
  // The claim comes first, so a name the run may not write is never probed.
  if (!MayWrite(path, what)) return false;
  struct stat st {};
  // The regular-file check applies only to a path that exists: a device or pipe is refused, while
  // a directory is left for the probe to judge.
  if (regularOnly && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    m_eCreateFailure = eCauseAccessDenied;
    m_sCreateFailure = "It is not a regular file.";
    return false;
  }
  const int error = ProbeOutputCreation(path);
  // Both members are rewritten on every probe, success included, so an earlier failure's cause
  // does not outlive a later test.
  m_eCreateFailure = FileCauseFromErrno(error);
  // A pipe no program reads from cannot be opened for writing.
  m_sCreateFailure = error == ENXIO ? "No program reads from the pipe." : GetFileExceptionText(m_eCreateFailure);
  return m_eCreateFailure == eCauseNone;
}

std::string CConversionStart::CannotCreateMessage() const {
  // Gives "Can't create file: <cause text>" when a cause was recorded, and the bare caption
  // otherwise.
  return m_eCreateFailure != eCauseNone ? std::string(kCannotCreate) + ": " + m_sCreateFailure : kCannotCreate;
}

void CConversionStart::ReportCannotCreate(const std::string& path, bool prompt) {
  // The message box appears only when prompting was asked for and someone can answer; the log line
  // is written in every case.
  if (prompt && !m_context.ask.Unattended()) {
    const std::string cause = m_eCreateFailure != eCauseNone ? "\n" + m_sCreateFailure : std::string();
    m_context.ask.Prompt(kCannotCreate, path + cause, EPromptKind::eInfo, eAnswerOk);
  }
  m_context.services.Log(CannotCreateMessage(), path);
}

TRunCheck CConversionStart::CheckTarget(const std::string& path, const std::string& what, bool prompt, int result,
                                        bool regularOnly) {
  // nullopt means the conversion goes on; otherwise the run ends with the caller's result.
  if (TestCreatePath(path, what, regularOnly)) return std::nullopt;
  ReportCannotCreate(path, prompt);
  return RunEnded(result);
}

TRunCheck CConversionStart::ClaimTarget(const std::string& path, const std::string& what, bool prompt, int result) {
  // Unlike CheckTarget, this neither probes nor touches the file; it only takes the name in the
  // register.
  if (MayWrite(path, what)) return std::nullopt;
  ReportCannotCreate(path, prompt);
  return RunEnded(result);
}

std::string CConversionStart::EndMarkProblem(int64_t* fileLength) {
  const SRecordingEnd end = m_context.recording.ReadEnd();
  // The length is filled in before the closed test, so callers receive it even when there is no
  // problem.
  if (fileLength) *fileLength = end.length;
  if (end.closed) return {};
  const EFileCause cause = end.readError;
  // When the mark is missing but the end was read without error, the message is the plain
  // missing-mark text.
  if (cause == eCauseNone) return kInputNotClosed;
  const char* text = RecordFileCauseText(cause);
  // A cause with empty text falls back to the generic cause's wording.
  return std::string("Error in the input file (its end could not be read: ") +
         (*text ? text : RecordFileCauseText(eCauseGeneric)) + ")";
}

TRunCheck CConversionStart::CheckEndMark(const std::string& output, bool batchMode, bool abandonInBatch,
                                         const std::function<void()>& abandon) {
  const std::string problem = EndMarkProblem();
  if (problem.empty()) return std::nullopt;
  // A batch never asks: it logs the problem, releases setup only when abandonInBatch is set, and
  // ends with eBatchError.
  if (batchMode) {
    m_context.services.Log(problem, output);
    if (abandonInBatch) abandon();
    return RunEnded(eBatchError);
  }
  if (AskToContinue(output, problem)) return std::nullopt;
  // After a No the setup is released before the line is logged, and the run ends with the default
  // result.
  abandon();
  m_context.services.Log(problem, output);
  return RunEnded();
}

bool CConversionStart::AskToContinue(const std::string& caption, const std::string& problem) {
  IRunSetup& setup = m_context.setup;
  // A remembered Yes skips the question only in converter runs; any other run asks every time.
  if (setup.IsEndMarkAccepted() && FromConverter()) return true;
  if (m_context.ask.Prompt(caption, problem + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
    return false;
  setup.AcceptMissingEndMark();
  return true;
}

TRunCheck CConversionStart::CheckEngineEndMark(const char* caption, const std::function<void()>& drop) {
  const std::string endMark = EndMarkProblem();
  if (endMark.empty()) return std::nullopt;
  IRunServices& services = m_context.services;
  const std::string title = services.Request().convertingAll ? m_context.recording.SourcePath() : caption;
  // In batch mode no question is asked, so the conversion is always given up.
  if (!services.InBatchMode() && AskToContinue(title, endMark)) return std::nullopt;
  return GiveUpEngineConversion(drop, endMark, m_context.recording.SourcePath());
}

SRunOutcome CConversionStart::GiveUpEngineConversion(const std::function<void()>& drop, const std::string& message,
                                                     const std::string& name) {
  drop();
  m_context.services.Log(message, name);
  SRunOutcome outcome = GiveUp();
  // givenUp is set on top of GiveUp's outcome so that the document can drop what goes with the
  // conversion.
  outcome.givenUp = true;
  return outcome;
}

SRunOutcome CConversionStart::GiveUp() const { return RunEnded(m_context.services.InBatchMode() ? eBatchError : 0); }

void CConversionStart::ReportNoMemory() {
  IRunServices& services = m_context.services;
  // In a batch, silence follows the convert-all flag; outside a batch, it follows whether anyone
  // can answer. The log line is written either way, with an empty name.
  const bool quiet = services.InBatchMode() ? services.Request().convertingAll : m_context.ask.Unattended();
  if (!quiet) m_context.ask.Prompt("Error", "Could not allocate memory", EPromptKind::eError, eAnswerOk);
  services.Log("Could not allocate memory", "");
}

void CConversionStart::ToDataStart(bool showProgress) {
  // The position moves to the recording's first data record; progress is reset only when asked.
  m_context.setup.ToDataStart(m_context.recording.DataStart());
  if (showProgress) m_context.services.ShowProgress(0);
}

void CConversionStart::BeginPass(bool converting) {
  // The remaining length is the file's length minus the setup's position, clamped at 0: a length
  // of 1000 at position 1200 gives 0. ToDataStart should therefore run first.
  const int64_t length = m_context.recording.ReadEnd().length - m_context.setup.Position();
  m_context.setup.BeginPass(std::max<int64_t>(0, length), converting);
  m_context.pass.RewindRecording();
}

void CConversionStart::PassOverChannel(int32_t row, const AChannel* channel) {
  m_context.setup.PassOverChannel(row, channel);
}
