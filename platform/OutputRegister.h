#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A file as the system knows it: its device and inode, whichever path, link
// or hard link names it.
struct SFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const SFileIdentity&) const = default;
};

// The file a path names, links followed; none when there is no such file.
std::optional<SFileIdentity> FileIdentityOf(const std::string& path);

// What an output is to the run that makes it: the recording it is made from
// and which of that recording's outputs it is ("text", "stream file", a WAVE
// file's channel...). Outputs of one owner may use a name again (a retry, or
// the stream file of a recording's text and then of its MATLAB export).
struct SOutputOwner {
  std::string source;
  std::string what;
  bool operator==(const SOutputOwner&) const = default;
};

// One run's register of what it reads and writes (a batch line, a menu
// batch, a converter job, a merge, a folder run, or one conversion from the
// menus): no output of the run replaces a recording the run reads or one
// open in a window, or a file another output of the run took. Inputs
// compare by file identity, so another spelling of the path, a symbolic
// link or a hard link to a recording is refused too; outputs by the place
// their name takes (the folder's identity and the file name), whether the
// file exists yet or not.
class COutputRegister {
 public:
  // What an input is to the run: a file it reads, or a recording open in a
  // window, which it may not replace either.
  enum class EInput { eRead, eOpenInWindow };

  // A file the run reads, now or later in the run (a missing one is no
  // input); a file added twice keeps what it was first.
  void AddInput(const std::string& path, EInput kind = EInput::eRead);
  // Why the run may not write output: "" when it may. Without an owner only
  // the inputs count.
  std::string Refusal(const std::string& output, const SOutputOwner* owner = nullptr) const;
  // The same, and when the run may, the name is the owner's from now on.
  std::string Claim(const std::string& output, const SOutputOwner& owner);

 private:
  // Where a name lives: its folder's identity and the file name; a folder
  // that does not exist is kept by its path.
  struct SPlace {
    std::optional<SFileIdentity> folder;
    std::string folderPath;
    std::string name;
    bool operator==(const SPlace&) const = default;
  };
  struct SInput {
    std::string path;
    SFileIdentity identity;
    EInput kind;
  };
  struct SClaim {
    std::string path;
    SPlace place;
    SOutputOwner owner;
  };

  static SPlace PlaceOf(const std::string& path);
  std::string InputRefusal(const std::string& output) const;

  std::vector<SInput> m_aInputs;
  std::vector<SClaim> m_aClaims;
};
