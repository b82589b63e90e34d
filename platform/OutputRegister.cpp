/*
 * Keeps a run's register of inputs by file identity (the device and inode from stat) and of
 * claimed outputs by place (the folder's identity plus the name). Refusal checks an output against
 * the inputs first, then against claims held by other owners. Claim runs the same checks and then
 * records the place. Because a place is based on its folder, two names for one output compare
 * equal even before the file exists.
 */
#include "platform/OutputRegister.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

std::optional<SFileIdentity> FileIdentityOf(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link and its target share one identity; an empty path or a failed
  // stat gives none.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return SFileIdentity{st.st_dev, st.st_ino};
}

void COutputRegister::AddInput(const std::string& path, EInput kind) {
  const std::optional<SFileIdentity> identity = FileIdentityOf(path);
  if (!identity) return;
  // Inputs are deduplicated by identity, so a file added twice keeps its first path and kind.
  const bool known =
      std::any_of(m_aInputs.begin(), m_aInputs.end(), [&](const SInput& input) { return input.identity == *identity; });
  if (!known) m_aInputs.push_back({path, *identity, kind});
}

COutputRegister::SPlace COutputRegister::PlaceOf(const std::string& path) {
  // The folder as the system finds it (links and ".." resolved by it); a
  // name that is "." or ".." is taken as the folder it names.
  std::filesystem::path whole(path);
  // For example, "out/." normalizes to "out/", whose name is empty and whose folder is "out".
  if (const std::string last = whole.filename().string(); last.empty() || last == "." || last == "..")
    whole = whole.lexically_normal();
  SPlace place;
  place.name = whole.filename().string();
  std::filesystem::path folder = whole.parent_path();
  // A bare name lives in the current folder.
  if (folder.empty()) folder = ".";
  place.folder = FileIdentityOf(folder.string());
  if (!place.folder) {
    std::error_code ec;
    // Without a folder identity, the normalized absolute folder path stands in, so two spellings
    // of one missing folder still match.
    place.folderPath = std::filesystem::absolute(whole, ec).lexically_normal().parent_path().string();
  }
  return place;
}

std::string COutputRegister::InputRefusal(const std::string& output) const {
  const std::optional<SFileIdentity> identity = FileIdentityOf(output);
  // A file that does not exist yet cannot be an input.
  if (!identity) return {};
  for (const SInput& input : m_aInputs)
    if (input.identity == *identity)
      return "it is the same file as " + input.path +
             (input.kind == EInput::eOpenInWindow ? ", which is open in a window" : ", which the run reads");
  return {};
}

std::string COutputRegister::Refusal(const std::string& output, const SOutputOwner* owner) const {
  if (std::string why = InputRefusal(output); !why.empty()) return why;
  if (!owner) return {};
  const SPlace place = PlaceOf(output);
  for (const SClaim& claim : m_aClaims) {
    // A claim by the same owner is no conflict, which lets one owner write a name again.
    if (claim.place != place || claim.owner == *owner) continue;
    const std::string from = claim.owner.source.empty() ? std::string() : ", from " + claim.owner.source;
    return "an earlier output of the run took the name (" + claim.path + from + ")";
  }
  return {};
}

std::string COutputRegister::Claim(const std::string& output, const SOutputOwner& owner) {
  std::string why = Refusal(output, &owner);
  if (!why.empty()) return why;
  SPlace place = PlaceOf(output);
  // A repeat claim by the same owner is not stored a second time.
  const bool held = std::any_of(m_aClaims.begin(), m_aClaims.end(),
                                [&](const SClaim& claim) { return claim.place == place && claim.owner == owner; });
  if (!held) m_aClaims.push_back({output, std::move(place), owner});
  return {};
}
