#pragma once

// Where the MATLAB import's reading runs: in a helper process (the
// program's own), or on a thread of this process (the fuzz targets, whose
// findings must stay in the process they watch). Either way its frames
// (MatImportFrames) come on a socket.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class IMatImportSource {
 public:
  virtual ~IMatImportSource() = default;

  // Starts reading path; false, with why, when the reading cannot start.
  virtual bool Start(const std::string& path, std::string& why) = 0;
  // Our end of the socket the frames come on.
  virtual int Channel() const = 0;
  // How long the reading may take until the channels come, and the longest
  // wait for any later frame.
  virtual std::chrono::milliseconds ReadingTime() const = 0;
  // Ends the reading at once; safe from any thread.
  virtual void Stop() = 0;
  // Once no more frames are wanted: ends the reading (killed when kill is
  // set) and tells how it ended: "" when as it should, else what happened
  // ("crashed (Segmentation fault)").
  virtual std::string Finish(bool kill) = 0;
};

using MatImportSourceMaker = std::function<std::unique_ptr<IMatImportSource>()>;

// The helper process (MatImportHelper), bound by MatImportLimits.
std::unique_ptr<IMatImportSource> MakeHelperImportSource();
// A thread of this process.
std::unique_ptr<IMatImportSource> MakeThreadImportSource();
