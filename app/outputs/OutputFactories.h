#pragma once

// How a document's output is started and made: what the output-format table
// points at. Only declarations: the table needs nothing of the document.

#include <cstddef>
#include <cstdint>
#include <memory>

class CSorvaleDoc;
class IDocumentOutput;

// Where a conversion is started from.
enum class EOutputStart : uint8_t {
  eMenu,              // the document's menu command (Save As)
  eMenuBatch,         // the menu batch or convert-all-open (the view prepared the output name)
  eCommandLineBatch,  // the command-line batch (its target folder)
  eConverter,         // the multi-format converter (its output folder)
};

constexpr uint8_t OutputStartBit(EOutputStart start) { return static_cast<uint8_t>(1u << static_cast<int>(start)); }

// The output families; a document keeps at most one object of each.
enum class EOutputFamily : uint8_t { eText, eMatrix, eMatlab, eEngine, ePipeline, eWave };
inline constexpr size_t kOutputFamilyCount = 6;

using TDocumentOutputFactory = std::unique_ptr<IDocumentOutput> (*)(CSorvaleDoc& doc);

std::unique_ptr<IDocumentOutput> MakeTextOutput(CSorvaleDoc& doc);
std::unique_ptr<IDocumentOutput> MakeMatrixOutput(CSorvaleDoc& doc);
std::unique_ptr<IDocumentOutput> MakeMatlabOutput(CSorvaleDoc& doc);
std::unique_ptr<IDocumentOutput> MakeEngineOutput(CSorvaleDoc& doc);
std::unique_ptr<IDocumentOutput> MakePipelineOutput(CSorvaleDoc& doc);
std::unique_ptr<IDocumentOutput> MakeWaveOutput(CSorvaleDoc& doc);
