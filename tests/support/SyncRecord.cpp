/*
 * Parses the recorder's tab-separated log into an ordered list of sync and rename events and
 * ignores any other line. A rename is durable when its source was synced at an earlier event and
 * its destination's folder at a later one.
 */
#include "tests/support/SyncRecord.h"

#include <filesystem>
#include <sstream>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"

namespace {

// path with its folder resolved, as the recorder writes paths.
std::string Resolved(const std::string& path) {
  const std::filesystem::path p(path);
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(p.parent_path(), error);
  // When the folder cannot be resolved, for example because it no longer exists, the path is
  // compared as given.
  return error ? path : (folder / p.filename()).string();
}

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

std::map<std::string, std::string> CSyncRecord::Environment(const std::string& log, const std::string& failSyncOf) {
  std::map<std::string, std::string> env = {{"LD_PRELOAD", SyncRecordLibrary()}, {"SORVALE_SYNC_LOG", log}};
  if (!failSyncOf.empty()) env["SORVALE_FAIL_SYNC_OF"] = failSyncOf;
  return env;
}

CSyncRecord::CSyncRecord(const std::string& log) {
  if (FileExists(log)) m_text = ReadFileText(log);
  std::istringstream lines(m_text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 2 && fields[0] == "sync") m_events.push_back({false, fields[1], {}});
    if (fields.size() == 3 && fields[0] == "rename") m_events.push_back({true, fields[1], fields[2]});
  }
}

std::string CSyncRecord::WhyNotDurable(const std::string& path) const {
  const std::string name = Resolved(path);
  // Only the last rename to the name is judged, so an earlier rename done in order does not excuse
  // a later one.
  for (size_t i = m_events.size(); i-- > 0;)
    if (m_events[i].rename && m_events[i].to == name) return WhyNotDurableAt(i);
  return name + " was never given its name by a rename";
}

std::string CSyncRecord::WhyNotDurableAt(size_t at) const {
  const std::string& from = m_events[at].path;
  const std::string& name = m_events[at].to;
  bool dataSynced = false, folderSynced = false;
  // Example: sync t, rename t to d/f, sync d gives empty. Without the first sync it gives the data
  // message, and a sync of d made before the rename does not count.
  for (size_t i = 0; i < at; ++i) dataSynced = dataSynced || (!m_events[i].rename && m_events[i].path == from);
  for (size_t i = at + 1; i < m_events.size(); ++i)
    folderSynced = folderSynced || (!m_events[i].rename && m_events[i].path == FolderOf(name));
  if (!dataSynced) return name + ": " + from + " was not synced before it took the name";
  if (!folderSynced) return name + ": its folder was not synced after it took the name";
  return "";
}

std::vector<std::string> CSyncRecord::NamesNotDurable() const {
  std::vector<std::string> faults;
  for (size_t i = 0; i < m_events.size(); ++i) {
    // Names starting with '.' are skipped as working files; rfind('.', 0) == 0 is a starts-with
    // test.
    if (!m_events[i].rename || std::filesystem::path(m_events[i].to).filename().string().rfind('.', 0) == 0) continue;
    if (std::string why = WhyNotDurableAt(i); !why.empty()) faults.push_back(why);
  }
  return faults;
}
