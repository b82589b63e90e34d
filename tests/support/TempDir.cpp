/*
 * CTempDir makes a unique folder with mkdtemp, throwing when it cannot. On destruction it adds
 * owner permissions to everything under the folder and removes it all, ignoring errors. CScopedEnv
 * sets a variable, then restores the earlier value or unsets the variable.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

CTempDir::CTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "sorvale-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

CTempDir::~CTempDir() {
  std::error_code ec;
  // Read-only folders made by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // A failed permission change sets ec and ends the walk early; remove_all then removes what it
  // can.
  std::filesystem::remove_all(m_path, ec);
}

CScopedEnv::CScopedEnv(const std::string& name, const std::string& value) : m_name(name) {
  const char* old = std::getenv(name.c_str());
  // Whether the variable existed is kept apart from its value, so a variable set to an empty
  // string is restored, not unset.
  m_hadOld = old != nullptr;
  if (old) m_old = old;
  setenv(name.c_str(), value.c_str(), 1);
}

CScopedEnv::~CScopedEnv() {
  if (m_hadOld)
    setenv(m_name.c_str(), m_old.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}
