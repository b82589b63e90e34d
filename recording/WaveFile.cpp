/*
 * Writes a PCM WAVE file through a staged output. Open creates the file and writes a 44-byte
 * header, the Write methods append little-endian samples and grow the data size, and Close
 * rewrites the header when it is dirty, then flushes, syncs and commits the file under its name.
 * Every failure records its text through Fail. A sample or header failure on the object's own file
 * sets m_bFailed, after which WriteRaw refuses more data and Close abandons the staged file.
 * HasRoom keeps the data size within kMaxDataBytes, so the RIFF size field cannot overflow.
 */
#include "recording/WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

#include "platform/LeBytes.h"

namespace {

constexpr size_t kStreamBuffer = 64 * 1024;
// Samples converted per write; for 16-bit samples that is 8192 bytes.
constexpr size_t kChunkSamples = 4096;

// Rounds toward zero and clamps, so an out-of-range value saturates instead of reaching an
// undefined conversion, and NaN gives 0; e.g. 1e12 gives INT32_MAX and -3.7 gives -3.
int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v < -2147483648.0) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

CWaveFile::~CWaveFile() { Abandon(); }

bool CWaveFile::Fail(const std::string& text) {
  m_sError = text;
  return false;
}

// What a failed write of the samples met.
std::string CWaveFile::SamplesFailure() {
  // A zero errno, cleared by callers just before the failing call, yields the generic cause
  // instead of a stale one.
  return "Couldn't write samples: " + FileCauseClause(errno != 0 ? FileCauseFromErrno(errno) : eCauseGeneric);
}

bool CWaveFile::Open(const std::string& path) {
  // Any earlier file is closed, committed or abandoned, and the failure state is reset before the
  // new file is begun.
  Close();
  m_bFailed = false;
  m_sError.clear();
  int fd = -1;
  if (m_output.Begin(path, fd) != eCauseNone) return Fail("Couldn't open output file");
  // No FILE owns the descriptor yet, so on failure it is closed here and the staged file is
  // dropped.
  m_pFile = ::fdopen(fd, "w+b");
  if (!m_pFile) {
    ::close(fd);
    m_output.Abandon();
    return Fail("Couldn't open output file");
  }
  std::setvbuf(m_pFile, nullptr, _IOFBF, kStreamBuffer);
  m_uDataBytes = 0;
  return WriteHeader(m_pFile);
}

bool CWaveFile::WriteHeader(std::FILE* file) {
  if (!file) file = m_pFile;
  if (!file) return Fail("Couldn't open output file");
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own first 8 bytes: 36 header bytes plus the data,
  // e.g. 1000 data bytes give 1036.
  le::PutU32(h, 4, m_uDataBytes + 36u);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  le::PutU32(h, 16, 16);
  le::PutU16(h, 20, m_uFormatTag);
  le::PutU16(h, 22, m_uChannels);
  le::PutU32(h, 24, m_uSampleRate);
  le::PutU32(h, 28, m_uByteRate);
  le::PutU16(h, 32, m_uBlockAlign);
  le::PutU16(h, 34, m_uBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  le::PutU32(h, 40, m_uDataBytes);
  // Only a failure on this object's own file marks it failed or clears the dirty flag; writing the
  // header into another file leaves this state alone.
  const bool own = file == m_pFile;
  if (fseeko(file, 0, SEEK_SET) != 0) {
    if (own) m_bFailed = true;
    return Fail("Error writing header");
  }
  if (std::fwrite(h, 1, sizeof h, file) != sizeof h) {
    if (own) m_bFailed = true;
    return Fail("Error writing header");
  }
  if (own) m_bHeaderDirty = false;
  return true;
}

bool CWaveFile::Close() {
  if (!m_pFile) return true;
  bool ok = !m_bFailed;
  if (m_bHeaderDirty) {
    // The position is saved and restored so that rewriting the header does not leave the stream at
    // offset 44.
    const off_t position = ftello(m_pFile);
    if (position < 0 || !WriteHeader(m_pFile) || fseeko(m_pFile, position, SEEK_SET) != 0) {
      ok = false;
      if (m_sError.empty()) m_sError = "Error writing header";
    }
  }
  // Each step names itself and its cause: the samples, their sync, the name.
  errno = 0;
  // Checking ok first keeps an earlier, more precise error text.
  if (std::fflush(m_pFile) != 0) {
    if (ok) m_sError = SamplesFailure();
    ok = false;
  }
  if (ok) {
    // Data is synced to the disk only when every step so far succeeded.
    if (const EFileCause synced = m_output.SyncData(fileno(m_pFile)); synced != eCauseNone) {
      ok = false;
      m_sError = "its data could not be put on the disk: " + FileCauseClause(synced);
    }
  }
  errno = 0;
  // fclose runs even after a failure, so the stream is always released; its error is recorded only
  // when nothing failed before.
  if (std::fclose(m_pFile) != 0 && ok) {
    ok = false;
    m_sError = SamplesFailure();
  }
  m_pFile = nullptr;
  if (ok) {
    const EFileCause named = m_output.Commit();
    m_bFolderNotSynced = named == eCauseFolderNotSynced;
    if (!TookItsName(named)) {
      ok = false;
      m_sError = "it could not take its name: " + FileCauseClause(named);
    }
  }
  if (!ok) {
    m_output.Abandon();
    m_bFailed = true;
  }
  return ok;
}

void CWaveFile::Abandon() {
  // The stream is closed without rewriting the header or committing, and the staged file is
  // dropped.
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_output.Abandon();
}

uint16_t CWaveFile::SetFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
  m_uChannels = channels;
  m_uSampleRate = rate;
  m_uFormatTag = 1;
  m_uBitsPerSample = bits;
  m_uDataBytes = 0;
  // Block align is the bytes per frame, e.g. 2 channels of 16 bits give 4, and a rate of 44100
  // then gives a byte rate of 176400.
  m_uBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
  m_uByteRate = rate * m_uBlockAlign;
  m_bHeaderDirty = true;
  return m_uBlockAlign;
}

bool CWaveFile::SetFrameCount(uint32_t frames) {
  // The size is computed in 64 bits so frames × block align cannot wrap before the check; on
  // failure the data size stays as it was.
  const uint64_t bytes = static_cast<uint64_t>(frames) * m_uBlockAlign;
  if (bytes > kMaxDataBytes) return Fail("WAVE file size limit reached");
  m_uDataBytes = static_cast<uint32_t>(bytes);
  m_bHeaderDirty = true;
  return true;
}

bool CWaveFile::SameFormat(const CWaveFile& other) const {
  return m_uFormatTag == other.m_uFormatTag && m_uChannels == other.m_uChannels &&
         m_uSampleRate == other.m_uSampleRate && m_uByteRate == other.m_uByteRate &&
         m_uBlockAlign == other.m_uBlockAlign && m_uBitsPerSample == other.m_uBitsPerSample;
}

bool CWaveFile::HasRoom(uint64_t n) {
  // The 64-bit sum keeps a large n from wrapping around past the limit.
  if (static_cast<uint64_t>(m_uDataBytes) + n <= kMaxDataBytes) return true;
  return Fail("WAVE file size limit reached");
}

bool CWaveFile::WriteRaw(const void* bytes, size_t n) {
  if (!m_pFile) return Fail("Couldn't write samples");
  // Refusing without a new text keeps the first failure's message.
  if (m_bFailed) return false;  // the first failure says why
  if (!HasRoom(n)) return false;
  errno = 0;
  if (n && std::fwrite(bytes, 1, n, m_pFile) != n) {
    m_bFailed = true;
    return Fail(SamplesFailure());
  }
  // The cast loses nothing because HasRoom has just kept the total within kMaxDataBytes.
  m_uDataBytes += static_cast<uint32_t>(n);
  m_bHeaderDirty = true;
  return true;
}

bool CWaveFile::WriteZeros(uint64_t n) {
  if (!HasRoom(n)) return false;
  static const uint8_t zeros[kChunkSamples * 2] = {};
  while (n > 0) {
    // Zeros go out in chunks the size of the static buffer, 8192 bytes, e.g. 20000 bytes are
    // written as 8192, 8192 and 3616.
    const size_t now = static_cast<size_t>(std::min<uint64_t>(n, sizeof zeros));
    if (!WriteRaw(zeros, now)) return false;
    n -= now;
  }
  return true;
}

bool CWaveFile::WriteSamples16(const int16_t* data, size_t count) {
  // The whole count is checked first, so a block that is too large writes nothing instead of
  // stopping partway.
  if (!HasRoom(static_cast<uint64_t>(count) * 2)) return false;
  uint8_t buffer[kChunkSamples * 2];
  while (count > 0) {
    const size_t now = std::min(count, kChunkSamples);
    for (size_t i = 0; i < now; ++i) le::PutI16(buffer, 2 * i, data[i]);
    if (!WriteRaw(buffer, now * 2)) return false;
    data += now;
    count -= now;
  }
  return true;
}

bool CWaveFile::Write8(uint8_t sample) {
  if (m_uBitsPerSample != 8) return Fail("Sample size mismatch");
  return WriteRaw(&sample, 1);
}

bool CWaveFile::Write16(int16_t sample) {
  if (m_uBitsPerSample != 16) return Fail("Sample size mismatch");
  return WriteSamples16(&sample, 1);
}

bool CWaveFile::Write8Frames(const uint8_t* data, size_t frames) {
  if (m_uBitsPerSample != 8) return Fail("Sample size mismatch");
  // 8-bit frames take one byte per sample, so frames × channels bytes are written.
  return WriteRaw(data, frames * m_uChannels);
}

bool CWaveFile::Write16Frames(const int16_t* data, size_t frames) {
  if (m_uBitsPerSample != 16) return Fail("Sample size mismatch");
  return WriteSamples16(data, frames * m_uChannels);
}

bool CWaveFile::WriteFloat(double x) {
  // 8-bit WAVE samples are unsigned: (x+1)×127 maps -1..1 to 0..254, e.g. 0 gives 127. 16-bit
  // samples are signed x×32767, e.g. 0.5 gives 16383.
  if (m_uBitsPerSample == 8) return Write8(static_cast<uint8_t>(TruncateToInt32((x + 1.0) * 127.0)));
  if (m_uBitsPerSample == 16) return Write16(static_cast<int16_t>(TruncateToInt32(x * 32767.0)));
  return Fail("Floats can be written only as 8 or 16-bit samples");
}
