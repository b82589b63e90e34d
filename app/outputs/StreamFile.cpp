/*
 * Names, opens, writes and closes a conversion's "<base>Stream.txt" file, and settles a stream
 * file left by an earlier conversion. A failed open or a refusal leaves no writer, only a stored
 * cause, which Close hands back once.
 */
#include "app/outputs/StreamFile.h"

#include <utility>

#include <filesystem>
#include <system_error>

#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/DocumentOutput.h"
#include "platform/Paths.h"
#include "platform/TextWriter.h"

CStreamFile::CStreamFile() = default;

CStreamFile::~CStreamFile() = default;

std::string StreamFilePathOf(const std::string& base) {
  // A base of three characters or less gives "", so Open and SettleEarlierStreamFile do nothing
  // for it.
  return base.size() <= 3 ? std::string() : WithoutExtension(base) + "Stream.txt";
}

void CStreamFile::Open(const std::string& base) {
  if (base.size() <= 3) return;
  m_sPath = StreamFilePathOf(base);
  m_sRefusal.clear();
  auto writer = std::make_unique<CTextWriter>();
  m_eFailure = writer->Create(m_sPath);
  // The writer is kept only when it could be created; otherwise m_eFailure holds the cause, so
  // IsStarted still reports the file.
  if (m_eFailure == eCauseNone) m_pWriter = std::move(writer);
}

void CStreamFile::Refuse(const std::string& base, const std::string& why) {
  m_sPath = StreamFilePathOf(base);
  m_eFailure = eCauseNameTaken;
  m_sRefusal = why;
}

void CStreamFile::Put(std::string_view text) {
  if (m_pWriter) m_pWriter->Put(text);
}

EFileCause CStreamFile::Close() {
  // Without a writer the stored cause is returned and reset, so a second Close returns eCauseNone.
  if (!m_pWriter) return std::exchange(m_eFailure, eCauseNone);
  const EFileCause cause = m_pWriter->Close();
  m_pWriter.reset();
  return cause;
}

void CStreamFile::Abandon() {
  if (m_pWriter) m_pWriter->Abandon();
  m_pWriter.reset();
  m_eFailure = eCauseNone;
  m_sRefusal.clear();
}

void CStreamFile::Restart() {
  m_sPath.clear();
  m_sRefusal.clear();
  // Close here also drops any failure left over from the last conversion.
  Close();
}

void SettleEarlierStreamFile(const std::string& base, bool askUser, IAskUser& ask, SOutputReport& report) {
  const std::string path = StreamFilePathOf(base);
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing; an unreadable path counts as no
  // file.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  const bool remove =
      askUser && ask.Prompt("Stream file",
                            "The recording has no stream records, so the conversion wrote no stream file, but " + path +
                                " of an earlier conversion is beside the new output. Remove it?",
                            EPromptKind::eYesNo, eAnswerNo) == eAnswerYes;
  // A file that was removed needs no report line.
  if (remove && std::filesystem::remove(path, ec)) return;
  report.hadStream = true;  // its line is due
  // The removal failed: its errno names the cause.
  report.message2 = remove ? OutputFileError(FileCauseFromErrno(ec.value()))
                           : "Error: the stream file of an earlier conversion stays beside the new output (the "
                             "recording has no stream records; " +
                                 std::string(askUser ? "it goes only when the question to remove it is answered Yes)"
                                             : "a batch does not remove it)");
  report.name2 = path;
  report.result = eBatchError;
}
