#pragma once

// The output formats and what every layer knows of them: the name on the
// batch command line, the batch index, the bit and the settings key of the
// multi-format converter, the extension of the file made and the writer
// engine's slot. The dialogs, the drivers and the document read this one
// table; the document's own columns (its commands, their groups, the output
// family that writes each format and the ways it starts) are its row in
// app/OutputFormats.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/OutputSlot.h"

// Formats of the batch line, by index.
enum EBatchFormat : int {
  eBatchText = 0,
  eBatchBinMatrix = 1,
  eBatchTxtMatrix = 2,
  eBatchMatlab = 3,
  eBatchTxtMatlab = 4,
  eBatchPlexon = 5,
  eBatchCED = 6,
};

// The outputs of a menu batch item and of convert-all-open, in the order a
// menu batch item makes them; each is named after the recording in the target folder.
enum EOutputNameType : int { eOutputNameText = 0, eOutputNameTextMatrix = 1, eOutputNameMatlab = 2 };

// The rows of the table, in table order.
enum class EOutputFormat : uint8_t { eText, eBinMatrix, eTxtMatrix, eMatlab, eTxtMatlab, eMap, ePlexon, eCED, eWave };
inline constexpr size_t kOutputFormatCount = 9;

struct SOutputFormatData {
  EOutputFormat id;
  const char* name;       // on the batch command line ("Text", "Plexon", ...)
  int batchIndex;         // index on the batch command line (EBatchFormat), -1: none
  // Bit of the multi-format converter job's format bits and its key in the
  // converter's "Output Formats" settings; -1 and null: not offered there.
  int converterBit;
  const char* converterKey;
  const char* extension;  // of the file made (".txt", ".mat", ...)
  // The writer engine's output slot (EOutputType) that writes it; -1: not an engine output.
  int engineSlot;
  // Menu batch and convert-all-open: the output name it prepares (EOutputNameType), -1: none.
  int outputNameType;
};

// clang-format off
inline constexpr SOutputFormatData kOutputFormatData[] = {
  // id                      name         batch index      bit  converter key    extension  engine slot    output name
  {EOutputFormat::eText,      "Text",      eBatchText,        3, "Text Format",    ".txt",    -1,            eOutputNameText},
  {EOutputFormat::eBinMatrix, "BinMatrix", eBatchBinMatrix,   4, "Matrix Format",  ".mtc",    -1,            -1},
  {EOutputFormat::eTxtMatrix, "TxtMatrix", eBatchTxtMatrix,  -1, nullptr,          ".txt",    -1,            eOutputNameTextMatrix},
  {EOutputFormat::eMatlab,    "Matlab",    eBatchMatlab,      5, "Matlab Format",  ".mat",    -1,            eOutputNameMatlab},
  {EOutputFormat::eTxtMatlab, "TxtMatlab", eBatchTxtMatlab,  -1, nullptr,          ".txt",    -1,            -1},
  {EOutputFormat::eMap,       "Map",       -1,               -1, nullptr,          ".map",    eOutputMap,    -1},
  {EOutputFormat::ePlexon,    "Plexon",    eBatchPlexon,      2, "Plexon Format",  ".plx",    eOutputPlexon, -1},
  {EOutputFormat::eCED,       "CED",       eBatchCED,         1, "CED Format",     ".smr",    eOutputCED,    -1},
  {EOutputFormat::eWave,      "Wave",      -1,                0, "Wave Format",    ".wav",    -1,            -1},
};
// clang-format on
static_assert(std::size(kOutputFormatData) == kOutputFormatCount);

constexpr const SOutputFormatData& OutputFormatData(EOutputFormat id) {
  return kOutputFormatData[static_cast<size_t>(id)];
}
// The format's bit among a converter job's format bits (0 when it is not offered there).
constexpr uint32_t ConverterFormatBit(EOutputFormat id) {
  const int bit = OutputFormatData(id).converterBit;
  return bit >= 0 ? 1u << bit : 0u;
}
// Every bit a converter job's formats may have.
constexpr uint32_t ConverterFormatBits() {
  uint32_t bits = 0;
  for (const SOutputFormatData& format : kOutputFormatData)
    if (format.converterBit >= 0) bits |= 1u << format.converterBit;
  return bits;
}

// The compact form of the map format (a map file whose digital channels
// keep only their changes).
inline constexpr const char* kCompactMapExtension = ".mpx";

// Every output's path in a folder: the format's file named after the
// source, "<folder>/<the source's name without extension><the format's
// extension>", the text matrix's name with its first character made 'm'
// (rec1 gives mec1, a name that is only an extension "m").
std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format);
