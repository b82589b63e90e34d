/*
 * Runs one map file through a source, a pipe and a writer sink, all owned by the converter. The
 * constructor checks the folder, builds the stages, writes the list file and initialises the
 * stages. The owner then calls GetProgress repeatedly and then Finish, and reads HasFailed, the
 * failure text and LossCause. Failures are recorded, not thrown, except for a missing folder.
 */
#include "app/PipelineConverter.h"

#include <filesystem>
#include <new>
#include <utility>

#include "engine/LoggingHandler.h"
#include "filters/FilterFileLsm.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/Pipe.h"
#include "filters/SourceFailure.h"
#include "platform/ShellServices.h"
#include "platform/TempFile.h"

namespace {

constexpr unsigned char kErrorTextLength = 255;

// The buffer is one byte longer than the length passed and starts zeroed, so the text keeps a
// terminator even when the stage fills all 255 bytes.
std::string StageErrorText(const CErrorSupport& stage) {
  char text[kErrorTextLength + 1] = {};
  stage.GetErrorText(text, kErrorTextLength);
  return text;
}

}  // namespace

CQBSorvaleConverter::CQBSorvaleConverter(const std::string& folder, const std::string& sourcePath, int smr, int plx,
                                         int strobe, FShowUserMessage show)
    : m_sTargetFolder(folder),
      m_sSourceFile(sourcePath),
      m_show(show ? std::move(show) : FShowUserMessage(ShowOnShell)),
      m_bSmr(smr != 0),
      m_bPlx(plx != 0),
      m_nStrobeChannel(strobe) {
  // Throws InValidDirectory before anything is built, so no converter exists for a bad folder.
  ValidateDirectory();
  if (!BuildPipeline()) {
    Fail(eCouldNotAllocateMemory, "Could not allocate memory");
    return;
  }
  if (!WriteTempListFile()) {
    Fail(eCouldNotCreateFile, "Could not write the temporary list file");
    return;
  }
  // Start's return value is not needed here, because any failure it meets is already recorded
  // through Fail.
  Start();
}

CQBSorvaleConverter::~CQBSorvaleConverter() { DeleteFilters(); }

void CQBSorvaleConverter::ValidateDirectory() const {
  std::error_code error;
  // With the error_code overload, an unreadable path counts as not a directory instead of throwing
  // filesystem_error.
  if (m_sTargetFolder.empty() || !std::filesystem::is_directory(m_sTargetFolder, error)) {
    throw InValidDirectory(m_sTargetFolder);
  }
}

bool CQBSorvaleConverter::BuildPipeline() {
  try {
    m_pSink = std::make_unique<CFilterLoggingHandler>(nullptr);
    m_pSource = std::make_unique<CFilterFileLsm>();
    m_pPipe = std::make_unique<CPipe>(kPipeBlockSize, kPipeBlockCount);
  } catch (const std::bad_alloc&) {
    DeleteFilters();
    return false;
  }
  return true;
}

bool CQBSorvaleConverter::WriteTempListFile() {
  // Each converter has a list file of its own name: it goes with the converter.
  return m_listFile.Create("LSM", ".lsm", m_sSourceFile + "\n");
}

int CQBSorvaleConverter::Start() {
  CFilterFileParams fileParams;
  fileParams.SetFileName(m_listFile.Path());
  m_pSource->SetUserMessages(m_show);
  if (m_pSource->Init(&fileParams) != eOK || m_pSource->SetOutputPipe(m_pPipe.get()) != eOK) {
    Fail(m_pSource->GetError(), StageErrorText(*m_pSource));
    return 0;
  }
  CFilterLoggingHandlerParams sinkParams;
  sinkParams.m_sOutputFolder = m_sTargetFolder;
  sinkParams.m_bPlxEnable = m_bPlx;
  sinkParams.m_bSmrEnable = m_bSmr;
  sinkParams.m_bMapEnable = false;
  sinkParams.m_nStrobedPort = m_nStrobeChannel;
  if (m_pSink->Init(&sinkParams) != eOK || m_pSink->SetInputPipe(m_pPipe.get()) != eOK) {
    Fail(m_pSink->GetError(), StageErrorText(*m_pSink));
    return 0;
  }
  return 1;
}

// The pipe is reset last, after both stages that Start handed its raw pointer.
void CQBSorvaleConverter::DeleteFilters() {
  m_pSink.reset();
  m_pSource.reset();
  m_pPipe.reset();
}

void CQBSorvaleConverter::Fail(int code, const std::string& text) {
  // Keeps the first failure so later errors cannot overwrite it; a zero code becomes eUnknownError
  // so that HasFailed still turns true.
  if (m_nFailure != 0) return;
  m_nFailure = code != 0 ? code : eUnknownError;
  m_sFailureText = text;
}

int CQBSorvaleConverter::GetProgress() {
  if (m_nFailure != 0 || !m_pSource || !m_pSink) return 0;
  const int a = m_pSource->Process();
  const int percent = static_cast<int>(m_pSource->GetProgress());
  const int sinkResult = m_pSink->Process();
  switch (a) {
    // These are the source's results in normal running. Any other result is kept once, the first
    // time, as a read problem and is not treated as a failure.
    case eOK: case eEndOfFrame: case eNoEnoughSpaceInPipe: case eInvalidIndex: case eEndOfFile:
      break;
    default:
      // What the source could not pass on is lost; it goes on, as the folder
      // run's source does, and the output is reported incomplete.
      if (m_sReadProblem.empty())
        m_sReadProblem = "the input file could not be read whole: " + DescribeSourceFailure(*m_pSource, a);
      break;
  }
  // Any sink result other than eEmptyPipe fails the run; the engine's name refusal, when set, is
  // used instead of the stage's error text.
  if (sinkResult != eEmptyPipe) {
    const std::string& refusal = m_pSink->GetEngine().GetNameRefusal();
    Fail(sinkResult, refusal.empty() ? StageErrorText(*m_pSink) : refusal);
    return percent;
  }
  return a == eEndOfFile ? eEndOfFile : percent;
}

std::string CQBSorvaleConverter::LossCause() const {
  std::string cause = m_pSource ? m_pSource->LossCause() : std::string();
  if (cause.empty()) cause = m_sReadProblem;
  // Events the writer could not place, unless the reading lost more.
  const EDataLoss events = m_pSink ? m_pSink->GetEventLoss() : EDataLoss::eNone;
  const EDataLoss read = m_pSource ? m_pSource->Loss() : EDataLoss::eNone;
  // Event loss replaces the source's cause when there is no cause, or when the reading lost
  // something and the events lost more. With read loss eNone, an existing read-problem text is
  // kept.
  if (events != EDataLoss::eNone && (cause.empty() || (read != EDataLoss::eNone && events > read)))
    return DataLossCause(events);
  return cause;
}

bool CQBSorvaleConverter::Finish() {
  if (!m_pSink) return false;
  m_pSink->Close();
  CLoggingHandler& engine = m_pSink->GetEngine();
  // An engine failure found on close is recorded only if nothing failed earlier.
  if (engine.HasFailed()) Fail(engine.GetLastFailure().m_eCode, engine.DescribeLastFailure());
  return m_nFailure == 0;
}
