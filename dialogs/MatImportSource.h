#pragma once

// Where the MATLAB import's reading runs: in a helper process (the
// program's own), or on a thread of this process (the fuzz targets, whose
// findings must stay in the process they watch). Either way its frames
// (MatImportFrames) come on a socket.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/MatImportHelper.h"

class IMatImportSource {
 public:
  virtual ~IMatImportSource() = default;

  // Starts reading path; false, with why, when the reading cannot start.
  virtual bool Start(const std::string& path, std::string& why) = 0;
  // Our end of the socket the frames come on.
  virtual int Channel() const = 0;
  // How long the reading may go without working (Working) while a frame is
  // waited for.
  virtual std::chrono::milliseconds ReadingTime() const = 0;
  // Whether the reading has worked (used the processor) since it started or
  // was last asked: a reading a busy machine slows down still works, one
  // waiting for what never comes does not.
  virtual bool Working() = 0;
  // Ends the reading at once; safe from any thread.
  virtual void Stop() = 0;
  // Once no more frames are wanted: ends the reading (killed when kill is
  // set) and tells how it ended: "" when as it should, else what happened
  // ("crashed (Segmentation fault)").
  virtual std::string Finish(bool kill) = 0;
};

using MatImportSourceMaker = std::function<std::unique_ptr<IMatImportSource>()>;

// The helper process (MatImportHelper), bound by MatImportLimits, or by
// the limits given (for a file of that many bytes).
using MatImportLimitsRule = std::function<SMatImportLimits(uint64_t fileBytes)>;
std::unique_ptr<IMatImportSource> MakeHelperImportSource(MatImportLimitsRule limits = MatImportLimits);
// A thread of this process.
std::unique_ptr<IMatImportSource> MakeThreadImportSource();
