#pragma once

// SConversionRequest: what a driver asks a document to write. IConversionQueue:
// the requests a driver keeps for one document, handed over one after the
// other as each conversion ends (the multi-format converter's formats of a
// file).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/OutputFormats.h"
#include "platform/OutputRegister.h"

struct SConversionRequest {
  EOutputFormat format = EOutputFormat::eText;
  EOutputStart start = EOutputStart::eMenu;
  // The target folder of a command-line batch or converter start; a
  // command-line batch without one writes beside the recording.
  std::string folder;
  // The converter's channel choice, (check state, number) per channel; none:
  // the selection stays as it is.
  std::vector<std::pair<int, int32_t>> channels;
  // A start of the "Convert all" run; it holds while the start runs.
  bool convertingAll = false;
  // The output file of a menu batch or convert-all start (the driver names
  // it); empty: the document's target stays as it is.
  std::string path = {};
  // The register of the driver's run, which every document of the run
  // shares; none: the conversion is a run of its own.
  std::shared_ptr<COutputRegister> outputs = {};
};

class IConversionQueue {
 public:
  // The next request for the document, or none when the list is done.
  virtual std::optional<SConversionRequest> NextRequest() = 0;
  // Every request was handed over: the document closes, the driver goes on.
  virtual void ListDone() = 0;
  // The document closed before the list was done (the user closed it, or
  // the program ends): what it was writing is gone, the rest not begun.
  virtual void ListStopped() = 0;

 protected:
  ~IConversionQueue() = default;
};
