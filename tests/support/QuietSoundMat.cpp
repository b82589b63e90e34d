/*
 * Writes a MAT file of a quiet sound, holding the variables ch_name, sizes, samplingrate,
 * starttime and data, in one of two formats. WriteQuietSoundMat5 builds MAT 5 by hand: a 128-byte
 * header, then one zlib-compressed element per variable from PutVariable. PutVariable streams the
 * matrix head and the values through CCompressedElement in slices of kSlice values, so the data
 * never sits in memory whole. WriteQuietSoundMat73 uses matio, loaded at run time, and appends the
 * data slice by slice. Both return an empty string on success or a message.
 */
#include "tests/support/QuietSoundMat.h"

#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mat/MatioLibrary.h"

namespace {

// MAT 5 data types and classes.
constexpr uint32_t kMiInt8 = 1, kMiUint16 = 4, kMiInt32 = 5, kMiUint32 = 6, kMiDouble = 9, kMiMatrix = 14,
                   kMiCompressed = 15;
constexpr uint32_t kCharClass = 4, kDoubleClass = 6;
// Samples made and deflated at a time.
constexpr uint32_t kSlice = 1 << 20;

uint64_t Pad8(uint64_t n) { return (n + 7) / 8 * 8; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One compressed element: what it is given, deflated, after its tag.
class CCompressedElement {
 public:
  // The tag goes out as 8 zero bytes now, and Finish overwrites it once the compressed size is
  // known; m_start remembers where it is.
  explicit CCompressedElement(std::FILE* file) : m_file(file), m_start(std::ftell(file)) {
    const uint8_t tag[8] = {};
    m_ok = m_start >= 0 && std::fwrite(tag, 1, sizeof tag, file) == sizeof tag &&
           deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
  }
  ~CCompressedElement() { deflateEnd(&m_stream); }
  CCompressedElement(const CCompressedElement&) = delete;
  CCompressedElement& operator=(const CCompressedElement&) = delete;

  bool Add(const void* data, size_t bytes) { return Deflate(data, bytes, Z_NO_FLUSH); }
  bool Add(const std::vector<uint8_t>& bytes) { return Add(bytes.data(), bytes.size()); }
  // Ends the stream and writes the tag, with the size it came to.
  bool Finish() {
    if (!Deflate(nullptr, 0, Z_FINISH)) return false;
    const long end = std::ftell(m_file);
    std::vector<uint8_t> tag;
    PutU32(tag, kMiCompressed);
    // The size leaves out the 8-byte tag: an element starting at 128 and ending at 1128 holds 992
    // compressed bytes.
    PutU32(tag, static_cast<uint32_t>(end - m_start - 8));
    // After the tag is patched, the file position returns to the end so the next element follows
    // this one.
    return end >= 0 && std::fseek(m_file, m_start, SEEK_SET) == 0 && std::fwrite(tag.data(), 1, 8, m_file) == 8 &&
           std::fseek(m_file, end, SEEK_SET) == 0;
  }

 private:
  bool Deflate(const void* data, size_t bytes, int flush) {
    // m_ok is sticky: a failed start, a deflate error or a short write makes every later call
    // fail.
    if (!m_ok) return false;
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = static_cast<uInt>(bytes);
    int result = Z_OK;
    do {
      uint8_t out[1 << 16];
      m_stream.next_out = out;
      m_stream.avail_out = sizeof out;
      result = deflate(&m_stream, flush);
      if (result == Z_STREAM_ERROR) return m_ok = false;
      const size_t made = sizeof out - m_stream.avail_out;
      if (std::fwrite(out, 1, made, m_file) != made) return m_ok = false;
    } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
  }

  std::FILE* m_file;
  long m_start;
  z_stream m_stream{};
  bool m_ok = false;
};

// A compressed variable of rows x columns values of the class, each
// valueBytes long of the type: the head, then the values made by fill in
// slices (fill(first, n, out) writes n values' bytes).
bool PutVariable(std::FILE* file, const std::string& name, uint32_t mxClass, uint32_t type, uint32_t valueBytes,
                 uint32_t rows, uint64_t columns,
                 const std::function<void(uint64_t first, uint32_t n, std::vector<uint8_t>& out)>& fill) {
  const uint64_t values = uint64_t(rows) * columns * valueBytes;
  // The matrix body is the array-flags element (16 bytes), the dimensions (16), the name tag (8)
  // with the name padded to 8, and the data tag (8) with the padded values. For "sizes" with 4
  // doubles that is 16 + 16 + 8 + 8 + 8 + 32 = 88.
  const uint64_t body = 16 + 16 + 8 + Pad8(name.size()) + 8 + Pad8(values);
  std::vector<uint8_t> head;
  for (uint32_t word : {kMiMatrix, static_cast<uint32_t>(body), kMiUint32, 8u, mxClass, 0u, kMiInt32, 8u, rows,
                        static_cast<uint32_t>(columns), kMiInt8, static_cast<uint32_t>(name.size())})
    PutU32(head, word);
  head.insert(head.end(), name.begin(), name.end());
  head.resize(head.size() + Pad8(name.size()) - name.size());
  PutU32(head, type);
  PutU32(head, static_cast<uint32_t>(values));
  // The head and every value slice go through one compressed element, so each variable is a single
  // compressed element in the file.
  CCompressedElement element(file);
  bool ok = element.Add(head);
  std::vector<uint8_t> slice;
  const uint64_t count = uint64_t(rows) * columns;
  for (uint64_t first = 0; ok && first < count; first += kSlice) {
    slice.clear();
    fill(first, static_cast<uint32_t>(std::min<uint64_t>(kSlice, count - first)), slice);
    ok = element.Add(slice);
  }
  // Zeros bring the values to a multiple of 8 bytes, matching the padded size counted in body.
  slice.assign(Pad8(values) - values, 0);
  return ok && element.Add(slice) && element.Finish();
}

void PutDouble(std::vector<uint8_t>& out, double v) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), bytes, bytes + sizeof v);
}

// A column of one value per channel.
std::function<void(uint64_t, uint32_t, std::vector<uint8_t>&)> Column(double value) {
  return [value](uint64_t, uint32_t n, std::vector<uint8_t>& out) {
    for (uint32_t i = 0; i < n; ++i) PutDouble(out, value);
  };
}

std::string NameOf(int channel) { return "c" + std::to_string(channel + 1); }

struct SFileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string WriteQuietSoundMat5(const std::string& path, const SQuietSound& sound) {
  std::unique_ptr<std::FILE, SFileClose> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot create " + path;
  std::string header = "MATLAB 5.0 MAT-file, a quiet sound recording";
  // The text is blank-padded to 116 bytes, then 8 zero bytes and 4 more bytes bring the header to
  // 128.
  header.resize(116, ' ');
  header.append(8, '\0');
  header += std::string("\x00\x01IM", 4);
  bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  const auto channels = static_cast<uint32_t>(sound.channels);
  // The last channel's name is the longest, so its length gives the number of character columns: 3
  // for 12 channels (c12), with c1 padded by one blank.
  const uint32_t nameLength = static_cast<uint32_t>(NameOf(sound.channels - 1).size());
  ok = ok && PutVariable(file.get(), "ch_name", kCharClass, kMiUint16, 2, channels, nameLength,
                         [&](uint64_t first, uint32_t n, std::vector<uint8_t>& out) {
                           // Column by column, padded with blanks.
                           for (uint64_t k = first; k < first + n; ++k) {
                             // The char matrix is stored column-major: value k is row k % channels
                             // and column k / channels, so with 12 channels k = 13 is '2' of c2.
                             // Each character takes two bytes, low byte first.
                             const std::string name = NameOf(static_cast<int>(k % channels));
                             const size_t at = static_cast<size_t>(k / channels);
                             const uint8_t c = at < name.size() ? static_cast<uint8_t>(name[at]) : ' ';
                             out.push_back(c);
                             out.push_back(0);
                           }
                         });
  ok = ok && PutVariable(file.get(), "sizes", kDoubleClass, kMiDouble, 8, channels, 1, Column(sound.samples));
  ok = ok && PutVariable(file.get(), "samplingrate", kDoubleClass, kMiDouble, 8, channels, 1, Column(sound.rateKHz));
  ok = ok && PutVariable(file.get(), "starttime", kDoubleClass, kMiDouble, 8, channels, 1, Column(0.0));
  ok = ok && PutVariable(file.get(), "data", kDoubleClass, kMiDouble, 8, 1, uint64_t(channels) * sound.samples,
                         [&](uint64_t first, uint32_t n, std::vector<uint8_t>& out) {
                           // The data is one row of channels x samples values, and each channel's
                           // run repeats sample indices 0 to samples - 1.
                           for (uint64_t k = first; k < first + n; ++k)
                             PutDouble(out, QuietSoundSample(sound, static_cast<uint32_t>(k % sound.samples)));
                         });
  // The file is released before fclose, so a failed close is reported and the deleter does not
  // close it a second time.
  if (std::fclose(file.release()) != 0) ok = false;
  return ok ? "" : "cannot write " + path;
}

std::string WriteQuietSoundMat73(const std::string& path, const SQuietSound& sound) {
  std::string why;
  if (!matlayer::LoadMatio(why)) return why;
  const matlayer::SMatio& m = matlayer::Matio();
  using Append = int (*)(mat_t*, matvar_t*, matio_compression, int);
  // Mat_VarWriteAppend is looked up by name in the loaded library; without it the function returns
  // before any file is created.
  const auto append = reinterpret_cast<Append>(dlsym(matlayer::MatioHandle(), "Mat_VarWriteAppend"));
  if (!append) return "matio cannot append to a variable";
  mat_t* file = m.CreateVer(path.c_str(), nullptr, MAT_FT_MAT73);
  if (!file) return "cannot create " + path;
  const size_t channels = static_cast<size_t>(sound.channels);
  const size_t nameLength = NameOf(sound.channels - 1).size();
  std::vector<uint16_t> names(channels * nameLength, ' ');
  for (size_t c = 0; c < channels; ++c) {
    const std::string name = NameOf(static_cast<int>(c));
    // The names are laid out column-major over a blank-filled buffer, as in the MAT 5 writer.
    for (size_t at = 0; at < name.size(); ++at) names[at * channels + c] = static_cast<uint8_t>(name[at]);
  }
  std::vector<double> sizes(channels, sound.samples), rates(channels, sound.rateKHz), starts(channels, 0.0);
  size_t nameDims[2] = {channels, nameLength}, column[2] = {channels, 1};
  bool ok = true;
  // Once ok is false, the later writes are skipped. Each created variable is freed whether or not
  // it was written, and a null variable counts as a failure.
  const auto put = [&](matvar_t* variable, bool appended) {
    ok = ok && variable && (appended ? append(file, variable, MAT_COMPRESSION_ZLIB, 2)
                                     : m.VarWrite(file, variable, MAT_COMPRESSION_ZLIB)) == 0;
    if (variable) m.VarFree(variable);
  };
  put(m.VarCreate("ch_name", MAT_C_CHAR, MAT_T_UINT16, 2, nameDims, names.data(), 0), false);
  put(m.VarCreate("sizes", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, sizes.data(), 0), false);
  put(m.VarCreate("samplingrate", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, rates.data(), 0), false);
  put(m.VarCreate("starttime", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, starts.data(), 0), false);
  const uint64_t count = uint64_t(channels) * sound.samples;
  std::vector<double> slice;
  for (uint64_t first = 0; ok && first < count; first += kSlice) {
    slice.resize(static_cast<size_t>(std::min<uint64_t>(kSlice, count - first)));
    for (size_t i = 0; i < slice.size(); ++i)
      slice[i] = QuietSoundSample(sound, static_cast<uint32_t>((first + i) % sound.samples));
    size_t dims[2] = {1, slice.size()};
    // Each slice is appended along the second dimension, so data grows to 1 x count.
    // MAT_F_DONT_COPY_DATA lets matio use slice's buffer, which is not touched again until put has
    // written and freed the variable.
    put(m.VarCreate("data", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, slice.data(), MAT_F_DONT_COPY_DATA), true);
  }
  if (m.Close(file) != 0) ok = false;
  return ok ? "" : "cannot write " + path;
}
