/*
 * Carries the import's frames over a socket. The writer appends each frame (kind byte,
 * little-endian 32-bit length, payload) to one buffer and sends the buffer only once it reaches
 * 256 KiB, or on Flush or End. After any failed send, the writer stays broken. The reader buffers
 * incoming bytes, polling at most 100 ms at a time so it can check abort and the deadline between
 * polls, and returns one checked frame per Next.
 */
#include "dialogs/MatImportFrames.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/LeBytes.h"

namespace {

constexpr size_t kHeadBytes = 5;
constexpr size_t kFlushBytes = 256 * 1024;
// Each channel takes 72 bytes: rate, start and count, then the 52 name bytes. kMaxPayload
// therefore comes to 4 + 32767 * 72 = 2359228.
constexpr size_t kChannelBytes = 8 + 8 + 4 + (kImportNameChars + 1);
// Texts are messages: longer ones are cut.
constexpr size_t kMaxText = 16 * 1024;
// The largest payload of any frame: every channel a map file numbers.
constexpr size_t kMaxPayload = 4 + 32767 * kChannelBytes;
// A block is never longer than this (the map file's records are shorter).
constexpr uint32_t kMaxBlock = 1 << 15;
constexpr int kPollMs = 100;

}  // namespace

bool CImportFrameWriter::Put(EImportFrame kind, const void* payload, size_t length) {
  if (m_broken) return false;
  uint8_t head[kHeadBytes];
  head[0] = static_cast<uint8_t>(kind);
  le::PutU32(head, 1, static_cast<uint32_t>(length));
  m_buffer.insert(m_buffer.end(), head, head + kHeadBytes);
  const auto* bytes = static_cast<const uint8_t*>(payload);
  m_buffer.insert(m_buffer.end(), bytes, bytes + length);
  // Below 256 KiB the frame only sits in the buffer and leaves with a later flush.
  return m_buffer.size() < kFlushBytes || Flush();
}

bool CImportFrameWriter::Flush() {
  size_t done = 0;
  while (!m_broken && done < m_buffer.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. An interrupted
    // send is retried; any other failure, or a zero-byte send, marks the writer broken.
    const ssize_t wrote = send(m_fd, m_buffer.data() + done, m_buffer.size() - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0)
      m_broken = true;
    else
      done += static_cast<size_t>(wrote);
  }
  // The buffer is emptied even when sending failed, so anything left unsent is dropped.
  m_buffer.clear();
  return !m_broken;
}

bool CImportFrameWriter::Text(EImportFrame kind, const std::string& text) {
  return Put(kind, text.data(), std::min(text.size(), kMaxText));
}

bool CImportFrameWriter::Channels(const std::vector<SImportChannel>& channels) {
  std::vector<uint8_t> payload(4 + channels.size() * kChannelBytes);
  le::PutU32(payload.data(), 0, static_cast<uint32_t>(channels.size()));
  size_t at = 4;
  for (const SImportChannel& channel : channels) {
    le::PutF64(payload.data(), at, channel.rateKHz);
    le::PutF64(payload.data(), at + 8, channel.startSeconds);
    le::PutU32(payload.data(), at + 16, channel.sampleCount);
    std::memcpy(payload.data() + at + 20, channel.name, sizeof channel.name);
    at += kChannelBytes;
  }
  // More than 32767 channels fail without buffering anything or marking the writer broken.
  return payload.size() <= kMaxPayload ? Put(EImportFrame::eChannels, payload.data(), payload.size()) : false;
}

// The frame is built directly in the buffer: 1000 samples give a payload of 8 + 2000 = 2008 bytes,
// or 2013 with the head.
bool CImportFrameWriter::Samples(uint32_t channel, const int16_t* samples, uint32_t count) {
  if (m_broken) return false;
  const size_t length = 8 + 2 * size_t(count);
  const size_t at = m_buffer.size();
  m_buffer.resize(at + kHeadBytes + length);
  uint8_t* frame = m_buffer.data() + at;
  frame[0] = static_cast<uint8_t>(EImportFrame::eSamples);
  le::PutU32(frame, 1, static_cast<uint32_t>(length));
  le::PutU32(frame, kHeadBytes, channel);
  le::PutU32(frame, kHeadBytes + 4, count);
  for (uint32_t i = 0; i < count; ++i) le::PutI16(frame, kHeadBytes + 8 + 2 * size_t(i), samples[i]);
  return m_buffer.size() < kFlushBytes || Flush();
}

bool CImportFrameWriter::End() { return Put(EImportFrame::eEnd, nullptr, 0) && Flush(); }

CImportFrameReader::EResult CImportFrameReader::Fill(size_t count, std::chrono::steady_clock::time_point deadline,
                                                     const std::atomic<bool>& abort) {
  while (m_buffer.size() - m_at < count) {
    if (abort) return EResult::eAborted;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return EResult::eTimedOut;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    pollfd wait{m_fd, POLLIN, 0};
    // The wait rounds the remaining milliseconds up by one, so 0.4 ms left still waits 1 ms. It
    // never exceeds 100 ms, after which abort and the deadline are checked again.
    const int ready = poll(&wait, 1, static_cast<int>(std::min<long long>(left + 1, kPollMs)));
    if (ready < 0 && errno != EINTR) return EResult::eClosed;
    if (ready <= 0) continue;
    // Space is reclaimed only just before a read: a fully consumed buffer is cleared, and a
    // consumed prefix of more than 1 MiB is cut off the front.
    if (m_at > 0 && m_at == m_buffer.size()) {
      m_buffer.clear();
      m_at = 0;
    } else if (m_at > (1 << 20)) {
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at));
      m_at = 0;
    }
    uint8_t chunk[64 * 1024];
    const ssize_t got = read(m_fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return EResult::eClosed;
    m_buffer.insert(m_buffer.end(), chunk, chunk + got);
  }
  return EResult::eFrame;
}

CImportFrameReader::EResult CImportFrameReader::Next(SImportFrame& frame,
                                                     std::chrono::steady_clock::time_point deadline,
                                                     const std::atomic<bool>& abort) {
  EResult result = Fill(kHeadBytes, deadline, abort);
  // A close with nothing pending is a clean end between frames; a close with part of a head
  // pending is damage.
  if (result == EResult::eClosed && m_at < m_buffer.size()) return EResult::eDamaged;
  if (result != EResult::eFrame) return result;
  const uint8_t kind = m_buffer[m_at];
  const size_t length = le::GetU32(m_buffer.data(), m_at + 1);
  // The length is checked before the payload is waited for, so a bad length never makes the reader
  // buffer that much data.
  if (length > kMaxPayload) return EResult::eDamaged;
  result = Fill(kHeadBytes + length, deadline, abort);
  if (result == EResult::eClosed) return EResult::eDamaged;
  if (result != EResult::eFrame) return result;
  const uint8_t* payload = m_buffer.data() + m_at + kHeadBytes;
  // The frame is consumed before its payload is checked, so a later call starts after a damaged
  // frame too.
  m_at += kHeadBytes + length;
  frame.kind = static_cast<EImportFrame>(kind);
  switch (frame.kind) {
    case EImportFrame::eMessage:
    case EImportFrame::eCannotOpen:
    case EImportFrame::eRefusal:
      if (length > kMaxText) return EResult::eDamaged;
      frame.text.assign(reinterpret_cast<const char*>(payload), length);
      return EResult::eFrame;
    case EImportFrame::eChannels: {
      if (length < 4) return EResult::eDamaged;
      const size_t count = le::GetU32(payload, 0);
      // For example, two channels need exactly 4 + 2 * 72 = 148 bytes.
      if (length != 4 + count * kChannelBytes) return EResult::eDamaged;
      frame.channels.assign(count, SImportChannel{});
      for (size_t j = 0; j < count; ++j) {
        const uint8_t* at = payload + 4 + j * kChannelBytes;
        SImportChannel& channel = frame.channels[j];
        channel.rateKHz = le::GetF64(at, 0);
        channel.startSeconds = le::GetF64(at, 8);
        channel.sampleCount = le::GetU32(at, 16);
        std::memcpy(channel.name, at + 20, sizeof channel.name);
        // The last name byte is set to 0 whatever the sender put there.
        channel.name[kImportNameChars] = '\0';
      }
      return EResult::eFrame;
    }
    case EImportFrame::eSamples: {
      if (length < 8) return EResult::eDamaged;
      frame.channel = le::GetU32(payload, 0);
      const uint32_t count = le::GetU32(payload, 4);
      // A block holds at most 32768 samples, and the length must match the count exactly.
      if (count > kMaxBlock || length != 8 + 2 * size_t(count)) return EResult::eDamaged;
      frame.samples.resize(count);
      for (uint32_t i = 0; i < count; ++i) frame.samples[i] = le::GetI16(payload, 8 + 2 * size_t(i));
      return EResult::eFrame;
    }
    case EImportFrame::eEnd:
      return length == 0 ? EResult::eFrame : EResult::eDamaged;
  }
  // A kind byte outside the enum reaches this point.
  return EResult::eDamaged;
}
