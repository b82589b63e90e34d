/*
 * Mounts a tmpfs of the given size on a fresh mkdtemp folder and keeps its options so a remount
 * can reuse them. Each failure leaves a reason in m_problem and the object unmounted.
 * CUnwritableFolder removes write permission from a folder, but root passes permission checks, so
 * for root it uses a read-only tmpfs instead, where creating a file fails with EROFS rather than
 * EACCES.
 */
#include "tests/support/ScopedTmpfs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

CScopedTmpfs::CScopedTmpfs(size_t sizeBytes, bool readOnly) {
  if (::geteuid() != 0) {
    m_problem = "mounting a tmpfs needs root";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "sorvale-tmpfs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    m_problem = std::string("no mount point: ") + std::strerror(errno);
    return;
  }
  m_path = pattern;
  m_options = "size=" + std::to_string(sizeBytes) + ",mode=0777";
  // mode=0777 lets any user, not only root, create files in the mount.
  if (::mount("tmpfs", m_path.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, m_options.c_str()) != 0) {
    m_problem = std::string("mount refused: ") + std::strerror(errno);
    return;
  }
  m_mounted = true;
}

bool CScopedTmpfs::SetReadOnly(bool readOnly) {
  return m_mounted &&
         ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), m_options.c_str()) == 0;
}

CScopedTmpfs::~CScopedTmpfs() {
  // MNT_DETACH unmounts even while files there are still open. The folder is removed afterwards,
  // and only when mkdtemp made it.
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  if (!m_path.empty()) ::rmdir(m_path.c_str());
}

CUnwritableFolder::CUnwritableFolder(const std::string& folder) : m_path(folder) {
  if (::geteuid() == 0) {
    m_readOnly.emplace(64 * 1024, true);
    if (!m_readOnly->Mounted()) m_problem = "no read-only folder for root: " + m_readOnly->Problem();
    m_path = m_readOnly->Path();
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(m_path, error);
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, error);
  if (error) m_problem = "the folder cannot be made read-only: " + error.message();
}

CUnwritableFolder::~CUnwritableFolder() {
  if (!m_readOnly) {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
  }
}

int CUnwritableFolder::CreateError() const { return m_readOnly ? EROFS : EACCES; }
