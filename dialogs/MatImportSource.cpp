/*
 * Runs the MATLAB import's reading behind IMatImportSource in one of two ways. CHelperImportSource
 * starts a helper process with limits chosen for the file's size, and judges whether it is still
 * working by its processor time. CThreadImportSource runs WriteMatImportFrames on a thread of this
 * process, which writes to one end of a socket pair while the caller reads the other. Either way
 * the caller calls Start, reads frames from Channel and ends with Finish; the thread source's
 * destructor also calls Finish, so its thread is joined before the object goes.
 */
#include "dialogs/MatImportSource.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "dialogs/MatImportHelper.h"
#include "platform/HelperProcess.h"

namespace {

class CHelperImportSource : public IMatImportSource {
 public:
  explicit CHelperImportSource(MatImportLimitsRule rule) : m_rule(std::move(rule)) {}

  bool Start(const std::string& path, std::string& why) override {
    std::error_code failed;
    // When the size cannot be read, the rule is asked for the limits of a 0-byte file rather than
    // the start failing.
    const uint64_t bytes = std::filesystem::file_size(path, failed);
    m_limits = m_rule(failed ? 0 : bytes);
    // The helper works in another folder.
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed) {
      why = "the current folder is gone";
      return false;
    }
    // The helper receives this process's id, the three limits and the absolute path as text
    // arguments in this order; the memory limit is also handed to CHelperProcess::Start itself.
    return m_process.Start({kMatImportHelperArgument, std::to_string(getpid()), std::to_string(m_limits.cpuSeconds),
                            std::to_string(m_limits.cpuCeilingSeconds), std::to_string(m_limits.memoryBytes),
                            absolute.string()},
                           m_limits.memoryBytes, why);
  }
  int Channel() const override { return m_process.Channel(); }
  std::chrono::milliseconds ReadingTime() const override { return std::chrono::seconds(m_limits.idleSeconds); }
  // Counts as work only a rise over the highest time seen so far: for example, after 5 ms a
  // reading of 7 ms gives true and stores 7 ms, and a later 7 ms gives false; max keeps a lower
  // reading from lowering the mark.
  bool Working() override {
    const int64_t used = m_process.ProcessorNanoseconds();
    const bool worked = used > m_used;
    m_used = std::max(used, m_used);
    return worked;
  }
  void Stop() override { m_process.Kill(); }
  std::string Finish(bool kill) override { return HelperEndingText(m_process.Wait(kill)); }

 private:
  MatImportLimitsRule m_rule;
  CHelperProcess m_process;
  SMatImportLimits m_limits;
  int64_t m_used = 0;  // processor time when last asked
};

class CThreadImportSource : public IMatImportSource {
 public:
  ~CThreadImportSource() override { Finish(true); }

  bool Start(const std::string& path, std::string& why) override {
    int ends[2];
    // SOCK_CLOEXEC keeps both ends from being inherited across an exec.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      why = "no socket";
      return false;
    }
    m_channel = ends[0];
    m_far = ends[1];
    // path is captured by value because the caller's string may not outlive the thread; shutting
    // down the write side afterwards lets the reader see the end of the frames.
    m_thread = std::thread([this, path] {
      WriteMatImportFrames(path, m_far);
      shutdown(m_far, SHUT_WR);
    });
    return true;
  }
  int Channel() const override { return m_channel; }
  // Working always says no here, so this span is the reader's only bound on the wait.
  std::chrono::milliseconds ReadingTime() const override { return std::chrono::hours(1); }
  bool Working() override { return false; }
  // The thread cannot be ended: it ends when it next writes.
  void Stop() override {}
  // kill is not used: a thread cannot be killed, so Finish waits for it to end.
  std::string Finish(bool) override {
    // A reader that gets no more frames unblocks the writer.
    if (m_channel >= 0) shutdown(m_channel, SHUT_RD);
    if (m_thread.joinable()) m_thread.join();
    // Both ends are closed only after the join, and set to -1 so the destructor's second call to
    // Finish closes nothing twice.
    for (int* fd : {&m_channel, &m_far}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return "";
  }

 private:
  int m_channel = -1;
  int m_far = -1;
  std::thread m_thread;
};

}  // namespace

// With no rule given, the default from the header (MatImportLimits) chooses the limits.
std::unique_ptr<IMatImportSource> MakeHelperImportSource(MatImportLimitsRule limits) {
  return std::make_unique<CHelperImportSource>(std::move(limits));
}

std::unique_ptr<IMatImportSource> MakeThreadImportSource() { return std::make_unique<CThreadImportSource>(); }
