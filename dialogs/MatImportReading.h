#pragma once

// The reading half of the MATLAB import: the variables "ch_name" (char, a
// row per channel), "sizes", "samplingrate" (kHz), "starttime" (s) (double,
// an entry per channel in the first column) and "data" (double, the samples
// of all channels one after the other) read from a MAT file and checked,
// giving the channels and their samples. A sample the map file cannot hold
// as it is (no finite number, beyond 16 bits, a complex one's imaginary part
// not 0) refuses the file, naming the first; so does an entry of "sizes",
// "samplingrate" or "starttime" whose imaginary part is not 0. Only those
// five are read: any other variable is passed over unread, and all of them
// are named in one message; one of the five of another class (logical
// included) ends the reading. Runs in the
// import's helper process (MatImportHelper), and in this process for the
// fuzz targets.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/MatImportChannel.h"
#include "platform/mat/MatSelectiveReader.h"
#include "platform/mat/MxArray.h"

class CMatImportReading {
 public:
  using Message = std::function<void(const std::string& text)>;

  CMatImportReading();
  ~CMatImportReading();

  // Told, each time one more of the five variables is met, how many
  // elements all of them met so far declare: before that one's data are
  // checked or read. Set before Open.
  using DeclaredSamples = std::function<void(uint64_t elements)>;
  void SetDeclaredSamples(DeclaredSamples told) { m_declared = std::move(told); }

  // False when the file cannot be opened as a MAT file (the import then says
  // "Could not open matlab file."); why says what was wrong.
  bool Open(const std::string& path, std::string& why);
  // Reads the five variables and checks the channels. The variables passed
  // over go to message, once ("Unknown array <x>", or their count and the
  // first names); false, with the message that ends the import, when there
  // are no channels to write.
  bool Read(const Message& message, std::string& refusal);

  const std::vector<SImportChannel>& Channels() const { return m_channels; }
  // count samples of a channel from first on, as the map file stores them.
  void Samples(size_t channel, uint32_t first, uint32_t count, int16_t* out) const;

 private:
  struct SCounts {
    size_t names = 0, sizes = 0, rates = 0, startTimes = 0;
  };
  bool ReadVariables(const Message& message, SCounts& counts, std::string& refusal);
  std::string CheckChannels(const SCounts& counts);
  SImportChannel& ChannelAt(size_t index);

  std::string m_path;
  DeclaredSamples m_declared;
  std::unique_ptr<matlayer::CMatSelectiveReader> m_reader;
  std::vector<SImportChannel> m_channels;
  std::vector<uint64_t> m_offsets;  // of each channel's first sample in "data"
  MxArrayPtr m_data;                // "data"
  const double* m_samples = nullptr;
  MxArrayPtr m_imaginary;  // of a complex "data", to see that none is lost
  const double* m_imaginarySamples = nullptr;
  // The first entry of a channel (a size, or a complex one's imaginary part)
  // that cannot be right, said as a rule it breaks.
  std::string m_badValue;
};
