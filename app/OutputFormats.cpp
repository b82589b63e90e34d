#include "app/OutputFormats.h"

#include <iterator>

#include "app/SorvaleMessages.h"
#include "dialogs/BatchOptions.h"
#include "engine/OutputSlot.h"
#include "platform/Paths.h"

namespace {

// clang-format off
constexpr uint8_t kMenu = OutputStartBit(EOutputStart::eMenu) | OutputStartBit(EOutputStart::eConverter);
constexpr uint8_t kMenuBatch = OutputStartBit(EOutputStart::eMenuBatch);
constexpr uint8_t kLineBatch = OutputStartBit(EOutputStart::eCommandLineBatch);

constexpr SOutputFormat kOutputFormats[] = {
  // id                      name         batch index      bit  extension  engine slot
  //   menu command           command group                 output name            batch command
  //   item flag              family              starts
  {EOutputFormat::eText,      "Text",      eBatchText,        3,  ".txt",    -1,
     ID_CONVERT_TO_TEXT,    ECommandGroup::eTextLike,     eOutputNameText,       ID_BATCH_CONVERT_TEXT,
     &SBatchItem::Text,     &kTextFamily,       kMenu | kMenuBatch | kLineBatch},
  {EOutputFormat::eBinMatrix, "BinMatrix", eBatchBinMatrix,   4,  ".mtc",    -1,
     ID_SAVE_BINARY_MATRIX, ECommandGroup::eMatrixStart,  -1,                    0,
     nullptr,               &kMatrixFamily,     kMenu | kLineBatch},
  {EOutputFormat::eTxtMatrix, "TxtMatrix", eBatchTxtMatrix,  -1,  ".txt",    -1,
     0,                     ECommandGroup::eNone,         eOutputNameTextMatrix, ID_BATCH_CONVERT_MATRIX,
     &SBatchItem::Matrix,   &kMatrixFamily,     kMenuBatch | kLineBatch},
  {EOutputFormat::eMatlab,    "Matlab",    eBatchMatlab,      5,  ".mat",    -1,
     ID_CONVERT_TO_MATLAB,  ECommandGroup::eMatlabStart,  eOutputNameMatlab,     ID_BATCH_CONVERT_MATLAB,
     &SBatchItem::Matlab,   &kMatlabFamily,     kMenu | kMenuBatch | kLineBatch},
  {EOutputFormat::eTxtMatlab, "TxtMatlab", eBatchTxtMatlab,  -1,  ".txt",    -1,
     0,                     ECommandGroup::eNone,         -1,                    0,
     nullptr,               &kTextFamily,       kLineBatch},
  {EOutputFormat::eMap,       "Map",       -1,               -1,  ".map",    eOutputMap,
     0,                     ECommandGroup::eNone,         -1,                    0,
     nullptr,               nullptr,            0},
  {EOutputFormat::ePlexon,    "Plexon",    eBatchPlexon,      2,  ".plx",    eOutputPlexon,
     ID_CONVERT_TO_PLEXON,  ECommandGroup::eEngineLike,   -1,                    0,
     nullptr,               &kEngineFamily,     kMenu},
  {EOutputFormat::eCED,       "CED",       eBatchCED,         1,  ".smr",    eOutputCED,
     ID_CONVERT_TO_CED,     ECommandGroup::eEngineLike,   -1,                    0,
     nullptr,               &kEngineFamily,     kMenu},
  {EOutputFormat::eWave,      "Wave",      -1,                0,  ".wav",    -1,
     ID_CONVERT_TO_WAVE,    ECommandGroup::eTextLike,     -1,                    0,
     nullptr,               &kWaveFamily,       kMenu},
};

constexpr SOutputCommand kOutputCommands[] = {
  // id                                command                group                         family
  {EOutputCommand::eSaveAsSound,       ID_SAVE_AS_SOUND,      ECommandGroup::eTextLike,     &kTextFamily},
  {EOutputCommand::eMatrixToText,      ID_MATRIX_TO_TEXT,     ECommandGroup::eTextLike,     &kMatrixFamily},
  {EOutputCommand::eMapToTextMatrix,   ID_MAP_TO_TEXT_MATRIX, ECommandGroup::eMatrixStart,  &kMatrixFamily},
  {EOutputCommand::eSplit,             ID_SPLIT_CONVERT,      ECommandGroup::eEngineLike,   &kEngineFamily},
};
// clang-format on
static_assert(std::size(kOutputFormats) == kOutputFormatCount);

template <typename Match>
const SOutputFormat* FindFormat(Match match) {
  for (const SOutputFormat& format : kOutputFormats)
    if (match(format)) return &format;
  return nullptr;
}

}  // namespace

std::span<const SOutputFormat> OutputFormats() { return kOutputFormats; }

const SOutputFormat& OutputFormat(EOutputFormat id) { return kOutputFormats[static_cast<size_t>(id)]; }

std::span<const SOutputCommand> OutputCommands() { return kOutputCommands; }

const SOutputCommand* FindOutputCommand(uint32_t id) {
  for (const SOutputCommand& row : kOutputCommands)
    if (row.command == id) return &row;
  return nullptr;
}

std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format) {
  return JoinPath(folder, FileNameOfPath(WithoutExtension(sourcePath)) + OutputFormat(format).extension);
}

std::string BatchOutputPath(const std::string& sourcePath, const std::string& target, int outputNameType) {
  std::string name = FileNameOfPath(WithoutExtension(sourcePath));
  if (outputNameType == eOutputNameTextMatrix && !name.empty()) name[0] = 'm';
  const SOutputFormat* format = FindOutputFormatByOutputNameType(outputNameType);
  return FolderOfPath(target) + name + (format ? format->extension : ".txt");
}

const SOutputFormat* FindOutputFormatByName(const std::string& name) {
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex >= 0 && EqualsNoCase(name, f.name); });
}

const SOutputFormat* FindOutputFormatByBatchIndex(int index) {
  if (index < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex == index; });
}

const SOutputFormat* FindOutputFormatByCommand(uint32_t id) {
  if (id == 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.command == id || f.batchCommand == id; });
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
