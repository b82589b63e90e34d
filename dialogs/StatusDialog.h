#pragma once

#include <string>

// The hidden progress dialog of the command-line batch: a percent per file.
class IStatusDialog {
 public:
  virtual ~IStatusDialog() = default;
  virtual bool Create() = 0;
  virtual void SetFileProgress(int file, int percent) = 0;
  virtual void ResetProgress() = 0;
  virtual void SetCurrentFile(const std::string& text) = 0;
};
