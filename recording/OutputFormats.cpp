/*
 * Names an output file in a folder after its source recording.
 */
#include "recording/OutputFormats.h"

#include "platform/Paths.h"

std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format) {
  std::string name = FileNameOfPath(WithoutExtension(sourcePath));
  // An empty name gives "m"; otherwise only the first character changes.
  if (format == EOutputFormat::eTxtMatrix) name = name.empty() ? "m" : "m" + name.substr(1);
  return JoinPath(folder, name + OutputFormatData(format).extension);
}
