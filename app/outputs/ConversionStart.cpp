#include "app/outputs/ConversionStart.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionContext.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "recording/RecordFile.h"
#include "ui/TargetFolderPicker.h"

namespace {

constexpr const char* kCannotCreate = "Can't create file";

}  // namespace

bool CConversionStart::FromConverter() const { return m_doc.Request().start == EOutputStart::eConverter; }

std::string CConversionStart::ConverterTarget(EOutputFormat format) {
  m_doc.SetOutputFolder(m_doc.Request().folder);
  std::string path = OutputPathInFolder(m_doc.GetOutputFolder(), m_doc.GetSourcePath(), format);
  m_doc.ApplyConverterChannels();
  return path;
}

std::optional<std::string> CConversionStart::Target(const char* title, const char* filter, EOutputFormat format,
                                                    bool withExtension) {
  if (FromConverter()) return ConverterTarget(format);
  std::optional<std::string> chosen = ChooseOutputFile(title, filter, format);
  if (chosen && withExtension && FileNameOfPath(*chosen).find('.') == std::string::npos)
    *chosen += OutputFormat(format).extension;
  return chosen;
}

std::string CConversionStart::ProposedOutputPath(EOutputFormat format) const {
  const std::string& source = m_doc.GetSourcePath();
  if (source.empty()) return {};
  std::string name = FileNameOfPath(WithoutExtension(source));
  if (format == EOutputFormat::eTxtMatrix && !name.empty()) name[0] = 'm';
  return FolderOfPath(source) + name + OutputFormat(format).extension;
}

std::optional<std::string> CConversionStart::ChooseOutputFile(const char* title, const char* filter,
                                                              EOutputFormat format) const {
  return GetShell().ChooseFileFrom(title, filter, true, ProposedOutputPath(format));
}

std::optional<std::string> CConversionStart::ChooseExistingOutput(const char* title, const char* filter,
                                                                  EOutputFormat format) const {
  return GetShell().ChooseFileFrom(title, filter, false, ProposedOutputPath(format));
}

std::optional<std::string> CConversionStart::ChooseTargetFolder() const {
  std::string folder;
  if (CTargetFolderPicker(folder, 0).Browse("Select target folder", FolderOfPath(m_doc.GetSourcePath())) != 1)
    return std::nullopt;
  return folder;
}

bool CConversionStart::ChooseOutputFolder() {
  if (FromConverter()) {
    m_doc.SetOutputFolder(m_doc.Request().folder);
    m_doc.ApplyConverterChannels();
  } else {
    const std::optional<std::string> folder = ChooseTargetFolder();
    if (!folder) return false;
    m_doc.SetOutputFolder(*folder);
  }
  std::error_code error;
  if (!std::filesystem::is_directory(m_doc.GetOutputFolder(), error)) {
    m_doc.Log("The output folder does not exist", m_doc.GetOutputFolder());
    return false;
  }
  return true;
}

std::string CConversionStart::BatchFolder() const {
  const std::string& folder = m_doc.Request().folder;
  return folder.empty() ? FolderOfPath(m_doc.GetSourcePath()) : folder;
}

bool CConversionStart::TestCreatePath(const std::string& path) {
  m_nCreateError = ProbeOutputCreation(path);
  return m_nCreateError == 0;
}

std::string CConversionStart::CannotCreateMessage() const {
  return m_nCreateError ? std::string(kCannotCreate) + ": " + std::strerror(m_nCreateError) : kCannotCreate;
}

void CConversionStart::ReportCannotCreate(const std::string& path, bool prompt) {
  if (prompt) {
    const std::string cause = m_nCreateError ? std::string("\n") + std::strerror(m_nCreateError) : std::string();
    GetShell().Prompt(kCannotCreate, path + cause, EPromptKind::eInfo, eAnswerOk);
  }
  m_doc.Log(CannotCreateMessage(), path);
}

std::string CConversionStart::EndMarkProblem(int64_t* fileLength) {
  bool closed = false;
  const int64_t length = m_doc.RecordFile()->CheckClosed(closed);
  if (fileLength) *fileLength = length;
  if (closed) return {};
  const EFileCause cause = m_doc.RecordFile()->EndMarkReadError();
  if (cause == eCauseNone) return kInputNotClosed;
  const char* text = RecordFileCauseText(cause);
  return std::string("Error in the input file (its end could not be read: ") +
         (*text ? text : RecordFileCauseText(eCauseGeneric)) + ")";
}

bool CConversionStart::CheckEndMark(const std::string& output, bool batchMode, bool abandonInBatch,
                                    const std::function<void()>& abandon) {
  const std::string problem = EndMarkProblem();
  if (problem.empty()) return true;
  if (batchMode) {
    m_doc.Log(problem, output);
    if (abandonInBatch) abandon();
    m_doc.PostBatchResult(eBatchError);
    return false;
  }
  if (AskToContinue(output, problem)) return true;
  abandon();
  m_doc.Log(problem, output);
  return false;
}

bool CConversionStart::AskToContinue(const std::string& caption, const std::string& problem) {
  if (m_bEndMarkAccepted && FromConverter()) return true;
  if (GetShell().Prompt(caption, problem + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) return false;
  m_bEndMarkAccepted = true;
  return true;
}

void CConversionStart::ToDataStart(bool showProgress) {
  m_doc.SetPosition(m_doc.DataStart());
  m_doc.SetProgress(0);
  if (showProgress) m_doc.UpdateProgress(0);
}

void CConversionStart::BeginPass(bool converting) {
  bool closed = false;
  m_doc.SetDataLength(std::max<int64_t>(0, m_doc.RecordFile()->CheckClosed(closed) - m_doc.Position()));
  if (converting) m_doc.SetConverting(true);
  m_doc.RewindRecording();
}
