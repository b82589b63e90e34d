/*
 * Tells whether an HDF5 link or dataset leads out of the file, giving "" or a phrase that follows
 * the holder's name. LinkLeavingFile goes by the link's kind. Hard links pass. Soft links have
 * their value read by LinkValue, split by PathNames and walked by SoftLinkLeavingFile. External
 * links are unpacked to name the other file, and other kinds are refused. DataLeavingFile checks
 * the dataset's creation properties for a virtual layout or external storage. Caps on link values,
 * path depth and file names bound what a damaged file can make it read.
 */
#include "platform/mat/Mat73Reach.h"

#include <cstring>
#include <memory>

namespace matlayer {

namespace {

// Longer link values and file names are no MAT file's.
constexpr size_t kMaxLinkValue = 64 * 1024;
constexpr size_t kMaxFileName = 4096;
// Soft links going deeper are no MAT file's either.
constexpr size_t kMaxPathNames = 64;

std::string LinkValue(const SHdf5& h, hid_t group, const std::string& name, size_t size) {
  // A zero or oversized size gives "", which the caller reports as a link that cannot be read.
  if (size == 0 || size > kMaxLinkValue) return {};
  std::string value(size, '\0');
  if (h.linkValue(group, name.c_str(), value.data(), value.size(), H5P_DEFAULT) < 0) return {};
  return value;
}

std::vector<std::string> PathNames(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  // The loop runs while start <= size, so the name after the last slash is kept; empty names and
  // "." are dropped, so "/a//./b/" gives {"a", "b"}.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string name = path.substr(start, slash - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = slash + 1;
  }
  return names;
}

// The soft link's path followed name by name: each must be a hard link.
std::string SoftLinkLeavingFile(const SHdf5& h, hid_t group, const std::string& path,
                                std::vector<std::string>* target) {
  const std::string said = "is a link to \"" + path + "\"";
  const std::vector<std::string> names = PathNames(path);
  if (names.size() > kMaxPathNames) return said + ", deeper than a MAT file goes";
  // Named even when it leads nowhere, so that its target can be told.
  if (target) *target = names;
  // An absolute path is walked from the root, opened through group; a relative one is walked from
  // group itself.
  const bool fromRoot = !path.empty() && path[0] == '/';
  std::unique_ptr<CHdf5Handle> held;
  if (fromRoot) {
    held = std::make_unique<CHdf5Handle>(h.objectOpen(group, "/", H5P_DEFAULT), h.objectClose);
    if (!held->Valid()) return "";
  }
  hid_t at = held ? held->Get() : group;
  for (size_t i = 0; i < names.size(); ++i) {
    H5L_info_t info{};
    // A name that is not there: the link leads nowhere.
    if (h.linkInfo(at, names[i].c_str(), &info, H5P_DEFAULT) < 0) return "";
    // Every step must be a hard link, so a chain of links cannot lead elsewhere unchecked.
    if (info.type != H5L_TYPE_HARD) return said + ", which goes through another link";
    // The last name's link is checked, but its object is not opened.
    if (i + 1 == names.size()) break;
    // The child is opened from at before the old handle is released: make_unique runs before the
    // assignment closes the previous one.
    held = std::make_unique<CHdf5Handle>(h.objectOpen(at, names[i].c_str(), H5P_DEFAULT), h.objectClose);
    if (!held->Valid()) return "";
    at = held->Get();
  }
  return "";
}

}  // namespace

std::string LinkLeavingFile(const SHdf5& h, hid_t group, const std::string& name, std::vector<std::string>* target) {
  // Cleared first, so target is filled only for a soft link.
  if (target) target->clear();
  H5L_info_t info{};
  if (h.linkInfo(group, name.c_str(), &info, H5P_DEFAULT) < 0) return "";
  switch (info.type) {
    case H5L_TYPE_HARD:
      return "";
    case H5L_TYPE_SOFT: {
      const std::string value = LinkValue(h, group, name, info.u.val_size);
      if (value.empty()) return "is a link that cannot be read";
      // The value is cut at its first NUL, so a terminator within the stored size is not part of
      // the path.
      return SoftLinkLeavingFile(h, group, std::string(value.c_str()), target);
    }
    case H5L_TYPE_EXTERNAL: {
      const std::string value = LinkValue(h, group, name, info.u.val_size);
      unsigned flags = 0;
      const char* file = nullptr;
      const char* object = nullptr;
      // An external link whose value cannot be unpacked is still refused, just without naming the
      // file.
      if (value.empty() || h.unpackExternalLink(value.data(), value.size(), &flags, &file, &object) < 0 || !file ||
          !object)
        return "is a link into another file";
      return "is a link to \"" + std::string(object) + "\" in the file " + file;
    }
    default:
      return "is a link of no known kind";
  }
}

std::string DataLeavingFile(const SHdf5& h, hid_t dataset) {
  CHdf5Handle creation(h.createList(dataset), h.listClose);
  // Without its properties HDF5 reads nothing of the dataset either.
  if (!creation.Valid()) return "";
  // A virtual dataset is refused outright; external storage is checked next, with a count of zero
  // or below meaning none.
  if (h.layout(creation.Get()) == H5D_VIRTUAL) return "takes its data from other datasets (it is a virtual dataset)";
  const int files = h.externalCount(creation.Get());
  if (files <= 0) return "";
  // The buffer has one byte more than HDF5 is told of, so the name stays NUL-terminated, and
  // strnlen bounds it as well. Only the first file is named: with 3 files, " and 2 more" follows.
  char name[kMaxFileName + 1] = {};
  off_t offset = 0;
  hsize_t size = 0;
  if (h.external(creation.Get(), 0, sizeof name - 1, name, &offset, &size) < 0 || name[0] == '\0')
    return "keeps its data in another file";
  return "keeps its data in the file " + std::string(name, strnlen(name, kMaxFileName)) +
         (files > 1 ? " and " + std::to_string(files - 1) + " more" : "");
}

}  // namespace matlayer
