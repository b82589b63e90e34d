#include "app/OutputFormats.h"

#include <iterator>

#include "app/CommandLine.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/SorvaleView.h"
#include "dialogs/BatchOptions.h"
#include "engine/OutputSlot.h"
#include "platform/Paths.h"

namespace {

// clang-format off
constexpr SOutputFormat kOutputFormats[] = {
  // id                      name        batch index       bit  extension  output name            menu command             item flag
  //   engine slot     start                              startBatch                              startMenuBatch
  {EOutputFormat::eText,      "Text",      eBatchText,        3,  ".txt",    eOutputNameText,       ID_BATCH_CONVERT_TEXT,   &SBatchItem::Text,
     -1,              &CSorvaleDoc::OnConvertToText,     &CSorvaleDoc::ConvertBatchText,          &CSorvaleView::StartText},
  {EOutputFormat::eBinMatrix, "BinMatrix", eBatchBinMatrix,   4,  ".mtc",    -1,                    0,                       nullptr,
     -1,              &CSorvaleDoc::OnSaveBinaryMatrix,  &CSorvaleDoc::ConvertBatchBinaryMatrix,  nullptr},
  {EOutputFormat::eTxtMatrix, "TxtMatrix", eBatchTxtMatrix,  -1,  ".txt",    eOutputNameTextMatrix, ID_BATCH_CONVERT_MATRIX, &SBatchItem::Matrix,
     -1,              nullptr,                           &CSorvaleDoc::ConvertBatchTextMatrix,    &CSorvaleView::StartTextMatrix},
  {EOutputFormat::eMatlab,    "Matlab",    eBatchMatlab,      5,  ".mat",    eOutputNameMatlab,     ID_BATCH_CONVERT_MATLAB, &SBatchItem::Matlab,
     -1,              &CSorvaleDoc::OnConvertToMatlab,   &CSorvaleDoc::ConvertBatchMatlab,        &CSorvaleView::StartMatlab},
  {EOutputFormat::eTxtMatlab, "TxtMatlab", eBatchTxtMatlab,  -1,  ".txt",    -1,                    0,                       nullptr,
     -1,              nullptr,                           &CSorvaleDoc::ConvertBatchText,          nullptr},
  {EOutputFormat::eMap,       "Map",       -1,               -1,  ".map",    -1,                    0,                       nullptr,
     eOutputMap,      nullptr,                           nullptr,                                 nullptr},
  {EOutputFormat::ePlexon,    "Plexon",    eBatchPlexon,      2,  ".plx",    -1,                    0,                       nullptr,
     eOutputPlexon,   &CSorvaleDoc::OnConvertToPlexon,   nullptr,                                 nullptr},
  {EOutputFormat::eCED,       "CED",       eBatchCED,         1,  ".smr",    -1,                    0,                       nullptr,
     eOutputCED,      &CSorvaleDoc::OnConvertToCed,      nullptr,                                 nullptr},
  {EOutputFormat::eWave,      "Wave",      -1,                0,  ".wav",    -1,                    0,                       nullptr,
     -1,              &CSorvaleDoc::OnConvertToWave,     nullptr,                                 nullptr},
};
static_assert(std::size(kOutputFormats) == kOutputFormatCount);
// clang-format on

template <typename Match>
const SOutputFormat* FindFormat(Match match) {
  for (const SOutputFormat& format : kOutputFormats)
    if (match(format)) return &format;
  return nullptr;
}

}  // namespace

std::span<const SOutputFormat> OutputFormats() { return kOutputFormats; }

const SOutputFormat& OutputFormat(EOutputFormat id) { return kOutputFormats[static_cast<size_t>(id)]; }

std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format) {
  return JoinPath(folder, FileNameOfPath(WithoutExtension(sourcePath)) + OutputFormat(format).extension);
}

const SOutputFormat* FindOutputFormatByName(const std::string& name) {
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex >= 0 && EqualsNoCase(name, f.name); });
}

const SOutputFormat* FindOutputFormatByBatchIndex(int index) {
  if (index < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex == index; });
}

const SOutputFormat* FindOutputFormatByOutputNameType(int type) {
  if (type < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.outputNameType == type; });
}

const SOutputFormat* FindOutputFormatByEngineSlot(int slot) {
  if (slot < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.engineSlot == slot; });
}

bool AnyItemOutput(const SBatchItem& item) {
  return FindFormat([&](const SOutputFormat& f) { return f.itemFlag && item.*f.itemFlag; }) != nullptr;
}

const SOutputFormat* FindOutputFormatByConverterBit(int bit) {
  if (bit < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.converterBit == bit; });
}
