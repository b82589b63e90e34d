#pragma once

// What the reading half of the MATLAB import hands to the writing half, as
// frames on a socket: a kind byte, a 32-bit length, then the payload.
// Messages come first, then either the refusal that ends the import or the
// channels followed by their samples, block by block in the map file's
// order, and the end.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/MatImportChannel.h"

enum class EImportFrame : uint8_t {
  eMessage = 'M',     // text shown; reading goes on
  eCannotOpen = 'O',  // the file is no MAT file that can be opened; text says why
  eRefusal = 'R',     // text: the message that ends the import
  eChannels = 'C',    // the channels
  eSamples = 'S',     // a channel's next block
  eEnd = 'E',         // every block sent
};

class CImportFrameWriter {
 public:
  explicit CImportFrameWriter(int fd) : m_fd(fd) {}
  // False once the other end is gone (nothing more is written then).
  bool Text(EImportFrame kind, const std::string& text);
  bool Channels(const std::vector<SImportChannel>& channels);
  bool Samples(uint32_t channel, const int16_t* samples, uint32_t count);
  bool End();
  bool Flush();

 private:
  bool Put(EImportFrame kind, const void* payload, size_t length);

  int m_fd;
  bool m_broken = false;
  std::vector<uint8_t> m_buffer;
};

struct SImportFrame {
  EImportFrame kind = EImportFrame::eEnd;
  std::string text;
  std::vector<SImportChannel> channels;
  uint32_t channel = 0;
  std::vector<int16_t> samples;
};

class CImportFrameReader {
 public:
  explicit CImportFrameReader(int fd) : m_fd(fd) {}

  enum class EResult {
    eFrame,     // frame holds the next frame
    eClosed,    // the other end closed (before a frame ended: eDamaged)
    eAborted,   // abort was set
    eTimedOut,  // nothing came before the deadline
    eDamaged,   // no frame of the protocol
  };
  EResult Next(SImportFrame& frame, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& abort);

 private:
  // Until `count` bytes are buffered from m_at on.
  EResult Fill(size_t count, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& abort);

  int m_fd;
  std::vector<uint8_t> m_buffer;
  size_t m_at = 0;
};
