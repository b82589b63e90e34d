#include "recording/OutputFormats.h"

#include "platform/Paths.h"

std::string OutputPathInFolder(const std::string& folder, const std::string& sourcePath, EOutputFormat format) {
  return JoinPath(folder, FileNameOfPath(WithoutExtension(sourcePath)) + OutputFormatData(format).extension);
}

std::string BatchOutputPath(const std::string& sourcePath, const std::string& target, int outputNameType) {
  std::string name = FileNameOfPath(WithoutExtension(sourcePath));
  if (outputNameType == eOutputNameTextMatrix && !name.empty()) name[0] = 'm';
  const char* extension = ".txt";
  for (const SOutputFormatData& format : kOutputFormatData)
    if (outputNameType >= 0 && format.outputNameType == outputNameType) {
      extension = format.extension;
      break;
    }
  return FolderOfPath(target) + name + extension;
}
