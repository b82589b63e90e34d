#pragma once

// IRunSetup: the steps that set a conversion up before its output writes.
// A conversion begins (Begin: nothing of an earlier conversion goes on, the
// pass reads every channel, no record goes to the outputs yet; a batch step
// opens its result, a command-line batch item keeps the batch waiting), is
// given its target, settles the recording's end mark, and readies its pass.
// Only the run's prologue (CConversionStart) and the document, which owns
// the run, take them: an output asks its CConversionStart, and sees of the
// run only what a writer needs (IOutputRun). The layer guard keeps this
// header from every other source.

#include <cstdint>
#include <string>

#include "app/outputs/OutputFactories.h"

class AChannel;

class IRunSetup {
 public:
  // A conversion starts the way start says: a menu or converter start, a
  // step of the menu batch or "Convert all", an item of the command-line batch.
  virtual void Begin(EOutputStart start) = 0;
  // The file or folder it writes.
  virtual void Target(const std::string& path) = 0;
  virtual void TargetFolder(const std::string& folder) = 0;
  // The user went on without the recording's end mark: the run's other
  // formats ask no more.
  virtual void AcceptMissingEndMark() = 0;
  virtual bool IsEndMarkAccepted() const = 0;
  // Back to the first data record (nothing of the pass done); the pass reads
  // length bytes from the position on, as a running conversion when converting.
  virtual void ToDataStart(int64_t dataStart) = 0;
  virtual void BeginPass(int64_t length, bool converting) = 0;
  // Where the step reads.
  virtual int64_t Position() const = 0;
  // The pass reads one channel, at its row of the channel table; -1, null:
  // every channel.
  virtual void PassOverChannel(int32_t row, const AChannel* channel) = 0;

 protected:
  ~IRunSetup() = default;
};
