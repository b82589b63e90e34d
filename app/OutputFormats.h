#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputFactories.h"

struct SBatchItem;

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

// One output format: every driver that names, numbers or starts a format
// reads its row here. Adding a format is adding a row.
struct SOutputFormat {
  EOutputFormat id;
  const char* name;       // on the batch command line ("Text", "Plexon", ...)
  int batchIndex;         // index on the batch command line (EBatchFormat), -1: none
  int converterBit;       // bit of the multi-format converter job's format bits, -1: none
  const char* extension;  // of the file made (".txt", ".mat", ...)
  // The writer engine's output slot (EOutputType) that writes it; -1: not an engine output.
  int engineSlot;
  // The document's menu command that converts to it (0: none); the same start serves
  // the multi-format converter. Its group: what keeps it from starting (eNone without a command).
  uint32_t command;
  ECommandGroup group;
  // Menu batch and convert-all-open: the output name to prepare (EOutputNameType) and the
  // document command that converts; -1 and 0: not made there.
  int outputNameType;
  uint32_t batchCommand;
  // The menu batch item's flag that asks for it; null: not made there.
  int SBatchItem::*itemFlag;
  // The family of the document's output object that writes it (null: the document writes none),
  // and the ways it can be started there (OutputStartBit of each EOutputStart).
  const SOutputFamily* family;
  uint8_t starts;

  bool Offers(EOutputStart start) const { return family && (starts & OutputStartBit(start)) != 0; }
};

std::span<const SOutputFormat> OutputFormats();
const SOutputFormat& OutputFormat(EOutputFormat id);

// The document's commands that start an output in a way of their own,
// outside the format rows: each is a row naming the family that runs it.
enum class EOutputCommand : uint8_t { eSaveAsSound, eMatrixToText, eMapToTextMatrix, eSplit };

struct SOutputCommand {
  EOutputCommand id;
  uint32_t command;             // the document's menu command
  ECommandGroup group;          // what keeps it from starting
  const SOutputFamily* family;  // the output that runs it (IDocumentOutput::RunCommand)
};

std::span<const SOutputCommand> OutputCommands();
// The row of a document command, or null.
const SOutputCommand* FindOutputCommand(uint32_t id);

// A set of rows of the table (the outputs a conversion is to write).
class COutputFormatSet {
 public:
  COutputFormatSet() = default;
  COutputFormatSet(std::initializer_list<EOutputFormat> formats) {
    for (EOutputFormat format : formats) Add(format);
  }
  void Add(EOutputFormat format) { m_bits.set(static_cast<size_t>(format)); }
  bool Has(EOutputFormat format) const { return m_bits.test(static_cast<size_t>(format)); }
  bool Empty() const { return m_bits.none(); }

 private:
  std::bitset<kOutputFormatCount> m_bits;
};

// "<folder>/<the source's name without extension><the format's extension>".
std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format);
// The output of a menu batch or convert-all step for a source, in the folder
// of target (a folder path ends in '/'): text "<name>.txt", text matrix with
// the name's first character replaced by 'm', MATLAB "<name>.mat".
std::string BatchOutputPath(const std::string& sourcePath, const std::string& target, int outputNameType);

// The format a batch-line name means (case ignored), or null.
const SOutputFormat* FindOutputFormatByName(const std::string& name);
// The format of a command-line batch index, or null.
const SOutputFormat* FindOutputFormatByBatchIndex(int index);
// The format whose document command (menu or menu-batch) is id, or null.
const SOutputFormat* FindOutputFormatByCommand(uint32_t id);
// The format of a menu-batch output name type (EOutputNameType), or null.
const SOutputFormat* FindOutputFormatByOutputNameType(int type);
// The format the writer engine writes through the slot, or null.
const SOutputFormat* FindOutputFormatByEngineSlot(int slot);
// 1 when the menu batch item asks for any output.
bool AnyItemOutput(const SBatchItem& item);
// The format of a converter job's format bit, or null.
const SOutputFormat* FindOutputFormatByConverterBit(int bit);
