/*
 * Starts conversions of many open documents at once, each named through the menu batch's
 * OutputPath. Each run first gets a target: a folder picker, or the command line's folder when
 * automatic. BeginRun then makes a fresh output register holding the run's inputs, and every
 * Convert request carries that register with its output path. Text and text matrix conversions all
 * start in one loop; MATLAB conversions go through m_aMatlabChain, where each OnConvertNextMatlab
 * call starts at most one document.
 */
#include "app/drivers/ConvertAllDriver.h"

#include <algorithm>

#include "app/CommandLine.h"
#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/drivers/CommandLineBatch.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/MenuBatch.h"
#include "dialogs/DlgFileList.h"
#include "platform/FileChecks.h"
#include "platform/OutputRegister.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/FrameWindow.h"
#include "ui/DialogRunner.h"
#include "ui/TargetFolderPicker.h"

namespace {

// At most this many open documents are offered to a list conversion.
constexpr size_t kMaxListDocuments = 100;

}  // namespace

bool CConvertAllDriver::IsAvailable() const {
  if (m_host.IsMenuBatchRunning()) return false;
  const std::vector<CSorvaleDoc*> docs = m_host.SorvaleDocuments();
  if (docs.empty()) return false;
  for (const CSorvaleDoc* doc : docs)
    if (doc->IsBusy()) return false;
  return true;
}

bool CConvertAllDriver::IsListAvailable() const {
  const std::vector<CSorvaleDoc*> docs = m_host.SorvaleDocuments();
  // This tests IsIdle, while IsAvailable tests IsBusy, so the two commands can differ for the same
  // documents.
  return !m_host.IsMenuBatchRunning() && !docs.empty() &&
         std::all_of(docs.begin(), docs.end(), [](const CSorvaleDoc* d) { return d->IsIdle(); });
}

std::string CConvertAllDriver::OutputPath(const CSorvaleDoc& doc, EOutputFormat format,
                                          const std::string& target) const {
  return m_menuBatch.OutputPath(doc, format, target);
}

std::string CConvertAllDriver::ChooseWritableTargetFolder() {
  CWindow& window = m_host.Window();
  // The picker opens in the active recording's folder.
  const std::string start = FolderOfPath(m_host.ActiveDocumentPath());
  // The loop runs until a writable folder is chosen or the user gives up: a picker result other
  // than 1, or any answer but Yes to the retry question, returns "". The result is a test path
  // inside the folder; OutputPath takes only its folder.
  for (;;) {
    std::string chosen;
    if (CTargetFolderPicker(chosen, window.GetHandle()).Browse("Select target folder", start) != 1)
      return std::string();
    const std::optional<std::string> folder = chosen;
    // The probe never touches a file of the user's (an "aaa.aaa" there stays as it is).
    if (IsFolderWritable(*folder)) return JoinPath(*folder, "aaa.aaa");
    if (window.MessageBox("An attempt was made to  write on read only device\nChoose another device?", *folder,
                          EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
      return std::string();
  }
}

void CConvertAllDriver::ConvertAllOpen(int type) {
  const SOutputFormat* format = FindOutputFormatByOutputNameType(type);
  if (!format) return;
  const std::string target = ChooseWritableTargetFolder();
  if (target.empty()) return;
  // The text matrix format skips .mpx documents (extension compared without case), and one warning
  // after the loop tells of them.
  bool skippedMpx = false;
  BeginRun(m_host.SorvaleDocuments());
  for (CSorvaleDoc* doc : m_host.SorvaleDocuments()) {
    if (type == eOutputNameTextMatrix && EqualsNoCase(ExtensionOf(doc->GetPathName()), ".mpx")) {
      skippedMpx = true;
      continue;
    }
    doc->Convert(
        {format->id, EOutputStart::eMenuBatch, {}, {}, true, OutputPath(*doc, format->id, target), m_pOutputs});
  }
  if (skippedMpx)
    m_host.Window().MessageBox("Mpx files will not be converted to matrix.", "Warning", EPromptKind::eWarning,
                               eAnswerOk);
}

void CConvertAllDriver::ConvertAllOpenToMatlab() {
  const std::string target = ChooseWritableTargetFolder();
  if (target.empty()) return;
  StartMatlabChain(m_host.SorvaleDocuments(), target);
}

void CConvertAllDriver::BeginRun(const std::vector<CSorvaleDoc*>& documents) {
  // Each run gets a new register, so outputs taken by an earlier run are not held against this
  // one; conversions still under way keep the register they were handed.
  m_pOutputs = std::make_shared<COutputRegister>();
  for (const CSorvaleDoc* doc : documents) m_pOutputs->AddInput(doc->GetSourcePath());
}

void CConvertAllDriver::StartMatlabChain(const std::vector<CSorvaleDoc*>& documents, const std::string& target) {
  BeginRun(documents);
  m_aMatlabChain.clear();
  // The chain holds serials, not pointers, so a document closed before its turn is not found and
  // is skipped. Each output path is fixed here from the target given.
  for (CSorvaleDoc* doc : documents)
    m_aMatlabChain.emplace_back(doc->GetSerial(), OutputPath(*doc, EOutputFormat::eMatlab, target));
  OnConvertNextMatlab();
}

int CConvertAllDriver::OnConvertNextMatlab() {
  // Entries are taken from the front until one still names an open recording; that one starts and
  // 1 is returned. Example: serials 4, 7, 9 with 7 closed; the first call starts 4, the second
  // drops 7 and starts 9, the third returns 0.
  while (!m_aMatlabChain.empty()) {
    const auto [serial, path] = m_aMatlabChain.front();
    m_aMatlabChain.erase(m_aMatlabChain.begin());
    if (auto* doc = dynamic_cast<CSorvaleDoc*>(m_host.Documents().FindBySerial(serial))) {
      doc->ClearChannelMarks();
      doc->Convert({EOutputFormat::eMatlab, EOutputStart::eMenuBatch, {}, {}, false, path, m_pOutputs});
      return 1;
    }
  }
  return 0;
}

// ---- list conversions --------------------------------------------------------

std::vector<CSorvaleDoc*> CConvertAllDriver::ChooseListDocuments(const char* extensions, bool automatic) {
  std::vector<CSorvaleDoc*> docs = m_host.SorvaleDocuments();
  // With more than 100 open documents, only the first 100 in document order are offered.
  if (docs.size() > kMaxListDocuments) docs.resize(kMaxListDocuments);
  std::vector<SFileListEntry> entries;
  for (CSorvaleDoc* doc : docs)
    entries.push_back({doc->GetFrame() ? doc->GetFrame()->GetHandle() : kNoWindow, doc->GetPathName()});
  CDlgFileList dialog(m_host.Window().Loop(), entries, automatic, extensions);
  if (DoModal(dialog) != IDOK) return {};
  std::vector<CSorvaleDoc*> chosen;
  for (size_t i = 0; i < docs.size(); ++i)
    if (entries[i].window != kNoWindow) chosen.push_back(docs[i]);
  return chosen;
}

std::string CConvertAllDriver::ListTargetPath(bool automatic) {
  // An automatic run takes the command line's folder without asking; an unwritable one is reported
  // on the report line and stops the run.
  if (!automatic) return ChooseWritableTargetFolder();
  const std::string& folder = m_commandLine.Folder();
  if (IsFolderWritable(folder)) return JoinPath(folder, "aaa.aaa");
  m_host.ReportFrameLine("(" + folder + ")The output folder cannot be written");
  return std::string();
}

void CConvertAllDriver::ConvertFileList(int type, bool automatic) {
  const SOutputFormat* format = FindOutputFormatByOutputNameType(type);
  if (!format) return;
  const std::vector<CSorvaleDoc*> chosen =
      ChooseListDocuments(type == eOutputNameTextMatrix ? ".map" : ".mpx|.map", automatic);
  if (chosen.empty()) return;
  const std::string target = ListTargetPath(automatic);
  if (target.empty()) return;
  BeginRun(chosen);
  for (CSorvaleDoc* doc : chosen)
    doc->Convert(
        {format->id, EOutputStart::eMenuBatch, {}, {}, false, OutputPath(*doc, format->id, target), m_pOutputs});
}

void CConvertAllDriver::ConvertFileListToMatlab(bool automatic) {
  const std::vector<CSorvaleDoc*> chosen = ChooseListDocuments(".mpx|.map", automatic);
  if (chosen.empty()) return;
  const std::string target = ListTargetPath(automatic);
  if (target.empty()) return;
  StartMatlabChain(chosen, target);
}

void CConvertAllDriver::OnListConversionTimer() {
  // The timer is killed first, so each tick starts at most one list conversion; formats other than
  // these three do nothing.
  m_host.Window().KillTimer(kTimerListConversion);
  switch (m_commandLine.Format()) {
    case eBatchTxtMatrix:
      ConvertFileList(eOutputNameTextMatrix, true);
      return;
    case eBatchMatlab:
      ConvertFileListToMatlab(true);
      return;
    case eBatchText:
      ConvertFileList(eOutputNameText, true);
      return;
    default:
      return;
  }
}
