#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputFactories.h"
#include "recording/OutputFormats.h"

struct SBatchItem;

// One output format as the document starts it: its data (the table every
// layer reads, recording/OutputFormats.h) and the document's columns. Every
// driver that names, numbers or starts a format reads its row here.
struct SOutputFormat : SOutputFormatData {
  // The document's menu command that converts to it (0: none); the same start serves
  // the multi-format converter. Its group: what keeps it from starting (eNone without a command).
  uint32_t command;
  ECommandGroup group;
  // Menu batch and convert-all-open: the document command that converts (0: not made there).
  uint32_t batchCommand;
  // The menu batch item's flag that asks for it; null: not made there.
  int SBatchItem::*itemFlag;
  // The family of the document's output object that writes it (null: the document writes none),
  // and the ways it can be started there (OutputStartBit of each EOutputStart).
  const SOutputFamily* family;
  uint8_t starts;
  // The family that writes it instead when the recording's channel blocks
  // are longer than the writer engine takes (null: none), and the family
  // whose output goes too when its conversion is given up once set up (null: none).
  const SOutputFamily* longBlockFamily;
  const SOutputFamily* dropsWhenGivenUp;
  // The message the main frame is posted when an output of the format
  // finished a file, written or not (0: none): Convert all's MATLAB chain
  // starts its next file.
  uint32_t finishedMessage;

  bool Offers(EOutputStart start) const { return family && (starts & OutputStartBit(start)) != 0; }
  // The family that writes it for the recording at sourcePath.
  const SOutputFamily& FamilyFor(const std::string& sourcePath) const;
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
  const SOutputFamily* dropsWhenGivenUp;  // as the format rows' (null: none)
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
