/*
 * Builds the application's format table, one SOutputFormat per EOutputFormat in the same order as
 * kOutputFormatData, plus the rows of commands that start an output outside any format. The Find
 * functions scan a table in order and return the first matching row or null. OutputFormat indexes
 * the table directly by enum value, which the static_asserts keep valid.
 */
#include "app/OutputFormats.h"

#include <iterator>

#include "app/SorvaleMessages.h"
#include "app/outputs/PipelineOutput.h"
#include "dialogs/BatchOptions.h"
#include "platform/Paths.h"

namespace {

// clang-format off
constexpr uint8_t kMenu = OutputStartBit(EOutputStart::eMenu) | OutputStartBit(EOutputStart::eConverter);
// kMenu sets both the menu and the converter bits, so a row carrying it is offered to both starts;
// each of these two masks holds a single start.
constexpr uint8_t kMenuBatch = OutputStartBit(EOutputStart::eMenuBatch);
constexpr uint8_t kLineBatch = OutputStartBit(EOutputStart::eCommandLineBatch);

// Rows must stay in EOutputFormat order. The eMap row has no family, so Offers is false for every
// start. Only the Plexon row has a long-block family.
constexpr SOutputFormat kOutputFormats[] = {
  // data                                      menu command           command group
  //   batch command            item flag              family              starts
  //   long blocks              drops when given up    finished message
  {OutputFormatData(EOutputFormat::eText),      ID_CONVERT_TO_TEXT,    ECommandGroup::eTextLike,
     ID_BATCH_CONVERT_TEXT,   &SBatchItem::Text,     &kTextFamily,       kMenu | kMenuBatch | kLineBatch,
     nullptr,                 nullptr,               0},
  {OutputFormatData(EOutputFormat::eBinMatrix), ID_SAVE_BINARY_MATRIX, ECommandGroup::eMatrixStart,
     0,                       nullptr,               &kMatrixFamily,     kMenu | kLineBatch,
     nullptr,                 nullptr,               0},
  {OutputFormatData(EOutputFormat::eTxtMatrix), 0,                     ECommandGroup::eNone,
     ID_BATCH_CONVERT_MATRIX, &SBatchItem::Matrix,   &kMatrixFamily,     kMenuBatch | kLineBatch,
     nullptr,                 nullptr,               0},
  {OutputFormatData(EOutputFormat::eMatlab),    ID_CONVERT_TO_MATLAB,  ECommandGroup::eMatlabStart,
     ID_BATCH_CONVERT_MATLAB, &SBatchItem::Matlab,   &kMatlabFamily,     kMenu | kMenuBatch | kLineBatch,
     nullptr,                 nullptr,               WM_CONVERT_NEXT_MATLAB},
  {OutputFormatData(EOutputFormat::eTxtMatlab), 0,                     ECommandGroup::eNone,
     0,                       nullptr,               &kTextFamily,       kLineBatch,
     nullptr,                 nullptr,               0},
  {OutputFormatData(EOutputFormat::eMap),       0,                     ECommandGroup::eNone,
     0,                       nullptr,               nullptr,            0,
     nullptr,                 nullptr,               0},
  {OutputFormatData(EOutputFormat::ePlexon),    ID_CONVERT_TO_PLEXON,  ECommandGroup::eEngineLike,
     0,                       nullptr,               &kEngineFamily,     kMenu,
     &kPipelineFamily,        &kWaveFamily,          0},
  {OutputFormatData(EOutputFormat::eCED),       ID_CONVERT_TO_CED,     ECommandGroup::eEngineLike,
     0,                       nullptr,               &kEngineFamily,     kMenu,
     nullptr,                 &kWaveFamily,          0},
  {OutputFormatData(EOutputFormat::eWave),      ID_CONVERT_TO_WAVE,    ECommandGroup::eTextLike,
     0,                       nullptr,               &kWaveFamily,       kMenu,
     nullptr,                 nullptr,               0},
};

constexpr SOutputCommand kOutputCommands[] = {
  // id                                command                group                         family          drops
  {EOutputCommand::eSaveAsSound,       ID_SAVE_AS_SOUND,      ECommandGroup::eTextLike,     &kTextFamily,   nullptr},
  {EOutputCommand::eMatrixToText,      ID_MATRIX_TO_TEXT,     ECommandGroup::eTextLike,     &kMatrixFamily, nullptr},
  {EOutputCommand::eMapToTextMatrix,   ID_MAP_TO_TEXT_MATRIX, ECommandGroup::eMatrixStart,  &kMatrixFamily, nullptr},
  {EOutputCommand::eSplit,             ID_SPLIT_CONVERT,      ECommandGroup::eEngineLike,   &kEngineFamily, &kWaveFamily},
};
// clang-format on
static_assert(std::size(kOutputFormats) == kOutputFormatCount);
// Each row's id must equal the data table's id at the same index, so a format added to one table
// only, or placed at a different index, fails to compile.
static_assert([] {
  for (size_t i = 0; i < kOutputFormatCount; ++i)
    if (kOutputFormats[i].id != kOutputFormatData[i].id) return false;
  return true;
}());

template <typename Match>
const SOutputFormat* FindFormat(Match match) {
  for (const SOutputFormat& format : kOutputFormats)
    if (match(format)) return &format;
  return nullptr;
}

}  // namespace

std::span<const SOutputFormat> OutputFormats() { return kOutputFormats; }

// Takes the long-block family only when the row has one and NeedsFilterConverter holds for the
// source. Otherwise it takes the row's family, which must be set; the eMap row has none.
const SOutputFamily& SOutputFormat::FamilyFor(const std::string& sourcePath) const {
  return longBlockFamily && NeedsFilterConverter(sourcePath) ? *longBlockFamily : *family;
}

const SOutputFormat& OutputFormat(EOutputFormat id) { return kOutputFormats[static_cast<size_t>(id)]; }

std::span<const SOutputCommand> OutputCommands() { return kOutputCommands; }

const SOutputCommand* FindOutputCommand(uint32_t id) {
  for (const SOutputCommand& row : kOutputCommands)
    if (row.command == id) return &row;
  return nullptr;
}

const SOutputFormat* FindOutputFormatByName(const std::string& name) {
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex >= 0 && EqualsNoCase(name, f.name); });
}

const SOutputFormat* FindOutputFormatByBatchIndex(int index) {
  if (index < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.batchIndex == index; });
}

const SOutputFormat* FindOutputFormatByCommand(uint32_t id) {
  // Rows store 0 for "no command". Without this guard, id 0 would match the binary-matrix row, the
  // first row with a zero batchCommand.
  if (id == 0) return nullptr;
  // A row answers to its menu command or its batch command, so ID_CONVERT_TO_TEXT and
  // ID_BATCH_CONVERT_TEXT both give the text row.
  return FindFormat([&](const SOutputFormat& f) { return f.command == id || f.batchCommand == id; });
}

const SOutputFormat* FindOutputFormatByOutputNameType(int type) {
  // A negative argument returns null at once, so rows whose field is negative never match; the
  // batch-index, engine-slot and converter-bit lookups use the same guard.
  if (type < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.outputNameType == type; });
}

const SOutputFormat* FindOutputFormatByEngineSlot(int slot) {
  if (slot < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.engineSlot == slot; });
}

bool AnyItemOutput(const SBatchItem& item) {
  // Only the text, text-matrix and MATLAB rows have an item flag; the result is true when any of
  // those members of item is non-zero.
  return FindFormat([&](const SOutputFormat& f) { return f.itemFlag && item.*f.itemFlag; }) != nullptr;
}

const SOutputFormat* FindOutputFormatByConverterBit(int bit) {
  if (bit < 0) return nullptr;
  return FindFormat([&](const SOutputFormat& f) { return f.converterBit == bit; });
}
