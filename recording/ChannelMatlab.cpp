// MATLAB variables of the channels and ports.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ZeroedMemory.h"
#include "platform/mat/MatFile.h"
#include "platform/mat/MxArray.h"
#include "recording/Board.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ExportOptions.h"
#include "recording/MatlabNames.h"
#include "recording/SetBoards.h"

namespace {

// Returns a 1 x 1 double array holding value. If creation fails, the pointer comes back empty, and
// SetField and PutSeparate count that as one failure.
MxArrayPtr Scalar(double value) {
  MxArrayPtr array(mxCreateDoubleMatrix_730(1, 1, mxREAL));
  if (double* data = mxGetPr(array.get())) *data = value;
  return array;
}

// Fills a rows x columns double array from values in order, so the caller passes exactly rows *
// columns values. MATLAB stores arrays column-major, so with rows 2 the values t0, v0, t1, v1
// become the columns (t0, v0) and (t1, v1).
template <typename T>
MxArrayPtr Doubles(mwSize rows, mwSize columns, const std::vector<T>& values) {
  MxArrayPtr array(mxCreateDoubleMatrix_730(rows, columns, mxREAL));
  if (double* data = mxGetPr(array.get()))
    for (size_t i = 0; i < values.size(); ++i) data[i] = double(values[i]);
  return array;
}

// Copies rows * columns elements of T from values into a new array of classId. With values null or
// a zero size nothing is copied; that is how the empty 1 x 0 sample rows are made.
template <typename T>
MxArrayPtr Numbers(mxClassID classId, mwSize rows, mwSize columns, const T* values) {
  const mwSize dims[2] = {rows, columns};
  MxArrayPtr array(mxCreateNumericArray_730(2, dims, classId, mxREAL));
  if (void* data = mxGetData(array.get()); data && values) std::memcpy(data, values, rows * columns * sizeof(T));
  return array;
}

// Puts values either into one structure (stored at the end) or as separate
// variables, and counts what could not be made or stored.
class CMatlabVariables {
 public:
  // In structure layout, builds one 1 x 1 structure with the given fields. If that creation fails,
  // one failure is counted and every later SetField does nothing. With nanFields, each field
  // starts as NaN, so a field that is never set reads NaN rather than empty.
  CMatlabVariables(MATFile* file, bool structLayout, const std::vector<std::string>& fields, bool nanFields = true)
      : m_file(file), m_bStruct(structLayout) {
    if (!m_bStruct) return;
    std::vector<const char*> names;
    for (const std::string& f : fields) names.push_back(f.c_str());
    const mwSize one[2] = {1, 1};
    m_struct.reset(mxCreateStructArray_730(2, one, int(names.size()), names.data()));
    if (!m_struct) {
      ++m_nFailures;
      return;
    }
    if (!nanFields) return;
    for (const char* f : names) {
      MxArrayPtr nan = Scalar(mxGetNaN());
      // The structure takes the array only when mxSetField succeeds, so ownership is released just
      // then; otherwise the smart pointer frees it.
      if (nan && mxSetField_730(m_struct.get(), 0, f, nan.get()) == 0) nan.release();
    }
  }

  // Separate variable name, or structure field.
  void Put(const std::string& name, const char* field, MxArrayPtr value) {
    // In structure layout only field is used and name is ignored; in separate layout only name is
    // used.
    if (m_bStruct)
      SetField(field, std::move(value));
    else
      PutSeparate(name, std::move(value));
  }
  // A null value or a refused set counts one failure. A successful set hands the array over to the
  // structure.
  void SetField(const char* field, MxArrayPtr value) {
    if (!m_struct) return;
    if (!value || mxSetField_730(m_struct.get(), 0, field, value.get()) != 0) {
      ++m_nFailures;
      return;
    }
    value.release();
  }
  void PutSeparate(const std::string& name, MxArrayPtr value) {
    // Each variable is stored at once under name. A missing file also counts as a failure.
    if (!value || !m_file || matPutVariable(m_file, name.c_str(), value.get()) != 0) ++m_nFailures;
  }
  void Fail() { ++m_nFailures; }
  // Stores the structure (structure layout only).
  int Finish(const std::string& name) {
    // Must be called last, because the structure is stored under name only here; every SetField
    // has to come before it. Returns the total failures. A structure that could not be made was
    // already counted and is not stored.
    if (m_bStruct && m_struct && (!m_file || matPutVariable(m_file, name.c_str(), m_struct.get()) != 0)) ++m_nFailures;
    return m_nFailures;
  }

 private:
  MATFile* m_file;
  bool m_bStruct;
  MxArrayPtr m_struct;
  int m_nFailures = 0;
};

// Field order of the analog structures. Fields left unset stay NaN.
const std::vector<std::string> kAnalogFields = {"ID",  "Samples",  "BitResolution", "Gain",
                                                "KHz", "KHz_Orig", "TimeBegin",     "TimeEnd"};

// The analog fields plus LEVEL, LEVEL_SEG, and Template1 to Template8 each with its _SEG form: 8 +
// 2 + 16 = 26 fields, one pair for each of the 9 units.
std::vector<std::string> LevelFields() {
  std::vector<std::string> fields = kAnalogFields;
  fields.push_back("LEVEL");
  fields.push_back("LEVEL_SEG");
  for (int k = 1; k <= 8; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Template%d", k);
    fields.push_back(name);
    std::snprintf(name, sizeof name, "Template%d_SEG", k);
    fields.push_back(name);
  }
  return fields;
}

// Only the value 1 selects the structure layout.
bool StructLayout(const SExportOptions& options) { return options.variablesInStruct == 1; }

// The first count samples of a series without the long runs of zeros, and
// the table of those runs (1-based first index, length - 1). A run at the
// very end is kept.
void SplitGaps(const CTimeSeriesInt16& series, int64_t count, int64_t minGap, std::vector<int16_t>& kept,
               std::vector<int32_t>& gaps) {
  kept.clear();
  gaps.clear();
  // The series is read one chunk at a time into window, so the memory used stays at one chunk
  // however large count is.
  std::vector<int16_t> window(CTimeSeriesInt16::kChunkSamples);
  int64_t zerosFrom = -1;  // first index of the current run of zeros
  for (int64_t first = 0; first < count; first += int64_t(window.size())) {
    const int64_t n = std::min<int64_t>(int64_t(window.size()), count - first);
    series.CopySamples(window.data(), first, n);
    for (int64_t k = 0; k < n; ++k) {
      const int16_t sample = window[size_t(k)];
      if (sample == 0) {
        if (zerosFrom < 0) zerosFrom = first + k;
        continue;
      }
      if (zerosFrom >= 0) {
        // Example with minGap 3: samples 5 0 0 0 0 7 give a run of 4 starting at index 1. Since 4
        // > 3, gaps gets 2 and 3, and kept gets 5 7. With minGap 4 the four zeros stay in kept.
        const int64_t run = first + k - zerosFrom;
        if (run > minGap) {
          // Both entries are clamped to INT32_MAX because the table is stored as int32.
          gaps.push_back(static_cast<int32_t>(std::min<int64_t>(zerosFrom + 1, INT32_MAX)));
          gaps.push_back(static_cast<int32_t>(std::min<int64_t>(run - 1, INT32_MAX)));
        } else {
          kept.insert(kept.end(), size_t(run), int16_t(0));
        }
        zerosFrom = -1;
      }
      kept.push_back(sample);
    }
  }
  // Trailing zeros are never listed as a gap, however long the run.
  if (zerosFrom >= 0) kept.insert(kept.end(), size_t(count - zerosFrom), int16_t(0));
}

std::string Name(const std::string& base, const char* suffix) { return base + suffix; }

// 1 x count samples, written from where they lie (count 0: an empty array).
MxArrayPtr SampleRow(const int16_t* samples, int64_t count) {
  // A null pointer or a count of 0 gives a 1 x 0 int16 array.
  if (!samples || count <= 0) return Numbers<int16_t>(mxINT16_CLASS, 1, 0, nullptr);
  // The array refers to samples without copying them, so that memory must stay valid until the
  // variable or structure is stored.
  return MakeNumericView(1, mwSize(count), mxINT16_CLASS, samples);
}

// The first count samples of a contiguous series, written from its pieces
// where they lie, zeros where no sample was placed.
MxArrayPtr SeriesRow(const CTimeSeriesInt16* series, int64_t count) {
  if (!series || count <= 0) return Numbers<int16_t>(mxINT16_CLASS, 1, 0, nullptr);
  // When the series is shorter than count or is not stored contiguously, the writer gets the
  // samples by copying them into its own buffer, one range at a time, through CopySamples.
  if (count > series->GetLength() || series->GetStorageMode() != CTimeSeriesInt16::eContiguous)
    return MakeGeneratedArray(1, mwSize(count), mxINT16_CLASS, [series](void* dest, mwSize first, mwSize n) {
      series->CopySamples(static_cast<int16_t*>(dest), int64_t(first), int64_t(n));
    });
  // For a contiguous series, the writer asks for n samples starting at first. SamplesAt returns a
  // pointer to the run stored together there and shrinks n to that run's length, so the row is
  // taken piece by piece without copying. Both lambdas hold the series pointer, so the series must
  // outlive Finish.
  return MakeViewedArray(1, mwSize(count), mxINT16_CLASS, [series](mwSize first, mwSize& n) -> const void* {
    int64_t together = int64_t(n);
    const int16_t* samples = series->SamplesAt(int64_t(first), together);
    n = mwSize(together);
    return samples;
  });
}

}  // namespace

// Returns the whole series length when there is no per-channel window or no positive rate.
// Otherwise the window length times m_fRate * 1000 samples per second, rounded up and capped at
// the series length. Example: m_fRate 1, begin 0, end 2.5 gives 2500; with a series of 2000 the
// count is 2000 and the end becomes 1999 / 1000 = 1.999. With adjustAlways, the end is reset to
// (count - 1) / rate + begin even when no cap applied.
int64_t AChanAnalog::ExportSampleCount(const CSetBoards& boards, bool adjustAlways) {
  if (ExportOptions().matlabDirectWrite) return 0;
  const int64_t length = m_pSeries ? m_pSeries->GetLength() : 0;
  if (!boards.m_bPerChannelExportWindow || !(m_fRate > 0.0f)) return length;
  const double rate = double(m_fRate) * 1000.0;
  const double wanted = std::ceil((m_dExportEnd - m_dExportBegin) / (1.0 / rate));
  // A zero or negative window gives 0 and leaves m_dExportEnd as it was.
  int64_t count = wanted > 0.0 ? (wanted < double(length) ? int64_t(wanted) : length) : 0;
  const bool lowered = wanted > double(length);
  if (count > 0 && (adjustAlways || lowered)) m_dExportEnd = double(count - 1) / rate + m_dExportBegin;
  return count;
}

int AChanAnalog::WriteMatlab(MATFile* file, CSetBoards& boards) {
  // Unselected channels write nothing and report no failures.
  if (!m_bSelected) return 0;
  const SExportOptions& options = ExportOptions();
  const bool structLayout = StructLayout(options);
  std::string base = MatlabChannelBaseName(*this);
  CMatlabVariables out(file, structLayout, kAnalogFields);
  // ID exists only as a structure field; separate layout stores no ID variable.
  if (structLayout) out.SetField("ID", Scalar(m_nNumber));

  if (options.matlabDirectWrite) {
    char pin[32];
    // Example: number 10003 gives 10003 % 1000 - 1 = 2, so the original rate goes to base +
    // "_Pin2".
    std::snprintf(pin, sizeof pin, "_Pin%d", m_nNumber % 1000 - 1);
    out.Put(base + pin, "KHz_Orig", Scalar(m_fRate));
    out.Put(base, "BitResolution", Scalar(GetBitResolution()));
    if (m_fGain != 0.0f) out.Put(base, "Gain", Scalar(m_fGain));
    m_pSeries.reset();
    return out.Finish(base);
  }

  // The series stays until the variables are stored: they are written from it.
  const int64_t count = ExportSampleCount(boards, true);
  if (options.spkWithGapsList) {
    // Divides minGapSize by the milliseconds per sample, which is 1000 over the samples per
    // second. Example: minGapSize 10 at m_fRate 44 gives 10 / (1000 / 44000) = 440 samples.
    // Without a rate minGap is 0, so every run of zeros followed by a sample becomes a gap.
    const int64_t minGap =
        m_fRate > 0.0f ? int64_t(double(options.minGapSize) / (1000.0 / (double(m_fRate) * 1000.0))) : 0;
    std::vector<int16_t> kept;
    std::vector<int32_t> gaps;
    if (m_pSeries) SplitGaps(*m_pSeries, count, minGap, kept, gaps);
    out.Put(base, "Samples", Numbers(mxINT16_CLASS, 1, kept.size(), kept.data()));
    // The gap table is always a separate variable of 2 rows per gap: the 1-based start over the
    // length - 1. A series with no gaps gives a 2 x 0 array.
    out.PutSeparate(base + "_GAP", Numbers(mxINT32_CLASS, 2, gaps.size() / 2, gaps.data()));
    // From here on, separate names start with 'G' in place of the base's first character. The
    // _Mark name is rebuilt from MatlabChannelBaseName, so it keeps the original character.
    base[0] = 'G';
  } else {
    out.Put(base, "Samples", SeriesRow(m_pSeries.get(), count));
  }
  out.Put(Name(base, "_KHz"), "KHz", Scalar(m_fExportRate));
  if (!m_aMarks.empty())
    out.PutSeparate(MatlabChannelBaseName(*this) + "_Mark", Doubles(1, m_aMarks.size(), m_aMarks));
  out.Put(Name(base, "_KHz_Orig"), "KHz_Orig", Scalar(m_fRate));
  out.Put(Name(base, "_BitResolution"), "BitResolution", Scalar(GetBitResolution()));
  if (m_fGain != 0.0f) out.Put(Name(base, "_Gain"), "Gain", Scalar(m_fGain));
  // With per-channel windows, the channel's own begin and end are stored, as trimmed by
  // ExportSampleCount; otherwise the boards' common window is stored.
  const bool own = boards.m_bPerChannelExportWindow;
  out.Put(Name(base, "_TimeBegin"), "TimeBegin", Scalar(own ? m_dExportBegin : boards.m_dExportStart));
  out.Put(Name(base, "_TimeEnd"), "TimeEnd", Scalar(own ? m_dExportEnd : boards.m_dExportEnd));
  const int failures = out.Finish(base);
  m_pSeries.reset();
  return failures;
}

int CChannelLevel::WriteMatlab(MATFile* file, CSetBoards& boards) {
  if (!m_bSelected) return 0;
  const SExportOptions& options = ExportOptions();
  const bool structLayout = StructLayout(options);
  const std::string base = MatlabChannelBaseName(*this);
  CMatlabVariables out(file, structLayout, LevelFields());
  if (structLayout) out.SetField("ID", Scalar(m_nNumber));
  // Releases every unit's time list by swapping it with an empty vector, so the memory is
  // returned, and zeroes the unit counts. Every path runs this after the lists' last use.
  const auto freeUnits = [this] {
    for (int unit = 0; unit < 9; ++unit) {
      std::vector<int32_t>().swap(m_apUnitTimes[size_t(unit)]);
      m_anUnitCounts[size_t(unit)] = 0;
    }
  };
  if (options.matlabDirectWrite) {
    m_pSeries.reset();
    freeUnits();
    return out.Finish(base);
  }

  // adjustAlways is false here, so the end moves only when the window is longer than the series.
  const int64_t count = ExportSampleCount(boards, false);
  // Unit 0 maps to LEVEL and units 1 to 8 to Template1 to Template8; segments adds the _SEG
  // suffix.
  const auto unitName = [&](int unit, bool segments) {
    char field[32];
    if (unit == 0)
      std::snprintf(field, sizeof field, segments ? "LEVEL_SEG" : "LEVEL");
    else
      std::snprintf(field, sizeof field, segments ? "Template%d_SEG" : "Template%d", unit);
    return std::string(field);
  };
  // Declared outside the branches so that the memory SampleRow refers to lives until Finish at the
  // end.
  CZeroedMemory signalMemory;  // the continuous signal, held until the variables are stored
  if (options.padSegmentsWithoutZero == 1) {
    for (int unit = 0; unit < 9; ++unit) {
      const std::vector<int32_t>& times = m_apUnitTimes[size_t(unit)];
      if (times.empty()) continue;
      // Each unit with spikes gets a rows x spikes int16 array, one column per spike. rows is the
      // series' segment size, or kSegmentSize when there is no series.
      const int64_t rows = m_pSeries ? m_pSeries->GetSegmentSize() : CTimeSeriesInt16::kSegmentSize;
      const int64_t total = rows * int64_t(times.size());
      std::vector<int16_t> packed(size_t(total), 0);
      int64_t position = 0, widest = 0;
      for (size_t s = 0; m_pSeries && s < times.size(); ++s) {
        // GetSegment copies the segment for the spike's time into the rest of packed and returns
        // how many samples it wrote. A return of 0 stops this unit.
        const int copied = m_pSeries->GetSegment(times[s], packed.data() + position, total - position, int(s));
        if (copied == 0) break;
        position += std::min<int64_t>(copied, total - position);
        widest = std::max<int64_t>(widest, copied);
        // Stops once the widest segment times the spike count has been placed. Example: rows 32
        // and 3 spikes each copying 32 reach position 96 and stop. Positions never filled stay 0.
        if (position >= widest * int64_t(times.size())) break;
      }
      const std::string field = unitName(unit, true);
      // Numbers copies packed, so the local vector can be dropped after this.
      out.Put(base + "_" + field, field.c_str(), Numbers(mxINT16_CLASS, size_t(rows), times.size(), packed.data()));
    }
  } else if (count > CTimeSeriesInt16::kMaxLength) {
    out.Fail();  // more samples than one variable can hold
  } else {
    // Zeros between the spikes cost no memory until written.
    if (count > 0 && !signalMemory.Allocate(size_t(count) * sizeof(int16_t))) {
      out.Fail();
    } else {
      // With count 0 nothing was allocated, and SampleRow returns an empty row for a null pointer
      // or a zero count. Otherwise FillSignal writes the spikes into the zeroed memory.
      auto* signal = static_cast<int16_t*>(signalMemory.Get());
      if (m_pSeries) m_pSeries->FillSignal(signal, count);
      out.Put(base, "Samples", SampleRow(signal, count));
    }
  }
  // The series is no longer needed: the samples now live in signalMemory or in copies.
  m_pSeries.reset();
  for (int unit = 0; unit < 9; ++unit) {
    std::vector<int32_t>& times = m_apUnitTimes[size_t(unit)];
    if (times.empty()) continue;
    const std::string field = unitName(unit, false);
    // Spike times are copied into 1 x n int32 rows before freeUnits releases them.
    out.Put(base + "_" + field, field.c_str(), Numbers(mxINT32_CLASS, 1, times.size(), times.data()));
  }
  freeUnits();
  out.Put(Name(base, "_KHz"), "KHz", Scalar(m_fExportRate));
  if (!m_aMarks.empty()) out.PutSeparate(base + "_Mark", Doubles(1, m_aMarks.size(), m_aMarks));
  out.Put(Name(base, "_KHz_Orig"), "KHz_Orig", Scalar(m_fRate));
  out.Put(Name(base, "_BitResolution"), "BitResolution", Scalar(GetBitResolution()));
  if (m_fGain != 0.0f) out.Put(Name(base, "_Gain"), "Gain", Scalar(m_fGain));
  const bool own = boards.m_bPerChannelExportWindow;
  out.Put(Name(base, "_TimeBegin"), "TimeBegin", Scalar(own ? m_dExportBegin : boards.m_dExportStart));
  out.Put(Name(base, "_TimeEnd"), "TimeEnd", Scalar(own ? m_dExportEnd : boards.m_dExportEnd));
  return out.Finish(base);
}

int CChanDigital::WriteMatlab(MATFile* file, CSetBoards& boards) {
  int failures = 0;
  // Written only for selected channels with at least one up time, and not under direct write.
  if (m_bSelected && !m_aUp.empty() && !ExportOptions().matlabDirectWrite) {
    const bool structLayout = StructLayout(ExportOptions());
    const std::string base = MatlabChannelBaseName(*this);
    CMatlabVariables out(file, structLayout,
                         {"ID", "Up", "Down", "KHz", "KHz_Orig", "PrevStatus", "TimeBegin", "TimeEnd"});
    if (structLayout) out.SetField("ID", Scalar(m_nNumber));
    // Up and down times are stored as separate 1 x n double rows, each with its own length.
    out.Put(Name(base, "_Up"), "Up", Doubles(1, m_aUp.size(), m_aUp));
    out.Put(Name(base, "_Down"), "Down", Doubles(1, m_aDown.size(), m_aDown));
    out.Put(Name(base, "_KHz"), "KHz", Scalar(m_fExportRate));
    out.Put(Name(base, "_KHz_Orig"), "KHz_Orig", Scalar(m_fRate));
    // PrevStatus is written only for AppVersion 53 and later or MapFormat above 3. Otherwise, in
    // structure layout, the field stays NaN.
    if (AppVersion() >= 53 || MapFormat() > 3)
      out.Put(Name(base, "_PrevStatus"), "PrevStatus", Scalar(static_cast<int16_t>(m_uStatus)));
    const bool own = boards.m_bPerChannelExportWindow;
    out.Put(Name(base, "_TimeBegin"), "TimeBegin", Scalar(own ? m_dExportBegin : boards.m_dExportStart));
    out.Put(Name(base, "_TimeEnd"), "TimeEnd", Scalar(own ? m_dExportEnd : boards.m_dExportEnd));
    failures = out.Finish(base);
  }
  // The transition lists are freed on every call, also when nothing was written.
  std::vector<uint32_t>().swap(m_aUp);
  std::vector<uint32_t>().swap(m_aDown);
  return failures;
}

int CBoard::WriteMatlabPorts(MATFile* file) {
  int failures = 0;
  const SExportOptions& options = Context().ExportOptions();
  const bool structLayout = StructLayout(options);
  for (CPort& port : m_aPorts) {
    if (!port.m_bSelected || port.m_aTransitions.empty()) continue;
    const std::string base = MatlabBaseName(port.m_sName, port.m_nCode);
    // With nanFields false, fields never set stay empty instead of NaN.
    CMatlabVariables out(file, structLayout, {"ID", "Samples", "KHz"}, false);
    // SetField has no effect when no structure was made, so ID is stored only in structure layout.
    if (options.variablesInStruct != 0) out.SetField("ID", Scalar(port.m_nCode));
    std::vector<double> pairs;
    pairs.reserve(port.m_aTransitions.size() * 2);
    // Samples is 2 x n: each column holds a time stamp over the port's value.
    for (const auto& [timeStamp, value] : port.m_aTransitions) {
      pairs.push_back(double(timeStamp));
      pairs.push_back(double(value));
    }
    out.Put(base, "Samples", Doubles(2, port.m_aTransitions.size(), pairs));
    out.Put(base + "_KHz", "KHz", Scalar(port.m_fRate));
    failures += out.Finish(base);
  }

  // One map over the ports of every board up to this one, so that the last
  // board's map names them all.
  std::vector<const CPort*> ports;
  // Without an owner, the map lists only this board's ports.
  const CSetBoards* owner = GetOwner();
  if (owner) {
    for (const auto& board : owner->m_aBoards) {
      for (const CPort& port : board->m_aPorts) ports.push_back(&port);
      // Stops after this board, so earlier boards' ports come first and later boards' ports are
      // left out.
      if (board.get() == this) break;
    }
  } else {
    for (const CPort& port : m_aPorts) ports.push_back(&port);
  }
  // A board with no ports of its own writes no map, even when earlier boards have ports.
  if (m_aPorts.empty() || ports.empty()) return failures;
  const char* fields[] = {"ID", "Name"};
  const mwSize dims[2] = {ports.size(), 1};
  MxArrayPtr map(mxCreateStructArray_730(2, dims, 2, fields));
  if (!map) return failures + 1;
  for (size_t i = 0; i < ports.size(); ++i) {
    // The results of these mxSetField calls are not checked, so a failed cell is not counted.
    mxSetField_730(map.get(), i, "ID", Scalar(ports[i]->m_nCode).release());
    mxSetField_730(map.get(), i, "Name", mxCreateString(MatlabBaseName(ports[i]->m_sName, ports[i]->m_nCode).c_str()));
  }
  if (!file || matPutVariable(file, "Ports_ID_Name_Map", map.get()) != 0) ++failures;
  return failures;
}
