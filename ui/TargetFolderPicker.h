#pragma once

#include <string>

#include "platform/window/Messages.h"

// The choose-a-folder step of every conversion that needs an output folder.
class CTargetFolderPicker {
 public:
  // folder receives the chosen folder (the caller's, not owned).
  CTargetFolderPicker(std::string& folder, WindowHandle owner) : m_sFolder(folder), m_hOwner(owner) {}

  // The folder chooser, titled "Select target folder" unless a title is
  // given, starting at startFolder when that is a folder, else at the current
  // directory. 1 when a folder was chosen (it is then in the caller's string
  // and the current directory), else 2 and the string is left as it was.
  int Browse(const char* title = nullptr, const std::string& startFolder = std::string());

 private:
  std::string& m_sFolder;
  WindowHandle m_hOwner;
};

// The question shown when a chosen folder cannot be written.
inline constexpr char kReadOnlyDeviceQuestion[] = "An attempt was made to  write on read only device\nChoose another device?";

// How choosing a writable folder ended.
struct SWritableFolderChoice {
  bool chosen = false;      // folder holds a writable folder
  bool refused = false;     // a chosen folder could not be written at least once
  std::string folder;
};

// Browse, then a write test; an unwritable folder asks the read-only question
// (captioned with the folder): Yes browses again, No gives up.
SWritableFolderChoice ChooseWritableFolder(WindowHandle owner, const char* title = nullptr);
