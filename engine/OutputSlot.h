#pragma once

#include <cstdint>
#include <memory>

#include "engine/FileHandler.h"
#include "engine/FileSavingParams.h"

// Kinds of output file of the writer engine.
enum EOutputType : int32_t {
  eOutputMap = 0,     // map format (.map, or .mpx chosen by the extension)
  eOutputPlexon = 1,  // .plx
  eOutputCED = 2,     // .smr: never gets a file
};

// One output file of the writer engine: its handler (null while it has no
// file), its parameters, its type and whether it is enabled.
struct SOutputSlot {
  std::unique_ptr<CFileHandler> m_pFileHandler;
  CFileSavingParams m_Params;
  int32_t m_eType = eOutputMap;
  bool m_bEnabled = false;

  // Data are written into a slot only when it is enabled and has a file.
  bool IsServed() const { return m_bEnabled && m_pFileHandler; }
};
