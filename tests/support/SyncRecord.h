#pragma once

#include <map>
#include <string>
#include <vector>

// The syncs and renames a program made under the preloaded
// tests/preload/SyncRecord.cpp, read back from its log.
class CSyncRecord {
 public:
  // The environment that preloads the recorder, logging to log; syncs of a
  // path holding failSyncOf fail with EIO.
  static std::map<std::string, std::string> Environment(const std::string& log, const std::string& failSyncOf = "");

  explicit CSyncRecord(const std::string& log);

  // Why the file named path did not reach the disk before its name, or
  // empty when it did: renamed to path, the file synced under its temporary
  // name before that rename, path's folder synced after it.
  std::string WhyNotDurable(const std::string& path) const;
  // Why each rename to a visible name (hidden names are working files) did
  // not reach the disk in order.
  std::vector<std::string> NamesNotDurable() const;
  // The whole log, for failure messages.
  const std::string& Text() const { return m_text; }

 private:
  struct SEvent {
    bool rename = false;
    std::string path;  // the file or folder synced, or what was renamed
    std::string to;    // the name a rename gave
  };
  std::string WhyNotDurableAt(size_t rename) const;

  std::vector<SEvent> m_events;
  std::string m_text;
};
