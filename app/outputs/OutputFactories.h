#pragma once

// How a document's output is started and made: what the output-format table
// points at. Only declarations: the table needs nothing of the document.

#include <cstddef>
#include <cstdint>
#include <memory>

class IAskUser;
class IDocumentOutput;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;
class IRunSetup;

// Where a conversion is started from.
enum class EOutputStart : uint8_t {
  eMenu,              // the document's menu command (Save As)
  eMenuBatch,         // the menu batch or convert-all-open (the request names the output)
  eCommandLineBatch,  // the command-line batch (its target folder)
  eConverter,         // the multi-format converter (its output folder)
};

constexpr uint8_t OutputStartBit(EOutputStart start) { return static_cast<uint8_t>(1u << static_cast<int>(start)); }

// The output families; a document keeps at most one object of each, and
// goes over them in this order (the text output before the MATLAB export,
// whose marks go to the text file when there is one).
enum class EOutputFamily : uint8_t { eText, eMatrix, eMatlab, eEngine, ePipeline, eWave, eCount };
inline constexpr size_t kOutputFamilyCount = static_cast<size_t>(EOutputFamily::eCount);

// What an output sees of its document: the recording (read only), the run
// as its writer sees it and what the writer reads and reports beyond it,
// the one service that asks the user, and the one object through which a
// pass changes the recording or the document. The run's set-up steps
// travel with it for the run's prologue (CConversionStart) only: an output
// knows them by name alone and takes them through its prologue.
struct SOutputContext {
  const IRecordingView& recording;
  IOutputRun& run;
  IRunSetup& setup;
  IRunServices& services;
  IAskUser& ask;
  IRecordingPass& pass;
};

using TDocumentOutputFactory = std::unique_ptr<IDocumentOutput> (*)(const SOutputContext& context);

// The factory of an output class.
template <class T>
std::unique_ptr<IDocumentOutput> MakeOutput(const SOutputContext& context) {
  return std::make_unique<T>(context);
}

// A family: the document's slot for it and the factory that fills the slot.
struct SOutputFamily {
  EOutputFamily id;
  TDocumentOutputFactory make;
};

// Each defined beside its output class.
extern const SOutputFamily kTextFamily;
extern const SOutputFamily kMatrixFamily;
extern const SOutputFamily kMatlabFamily;
extern const SOutputFamily kEngineFamily;
extern const SOutputFamily kPipelineFamily;
extern const SOutputFamily kWaveFamily;
