#pragma once

#include <string>

// A fresh folder under the temporary folder, removed with its contents when
// the object goes.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Path of a file inside the folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Sets an environment variable for the lifetime of the object.
class CScopedEnv {
 public:
  CScopedEnv(const std::string& name, const std::string& value);
  ~CScopedEnv();
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_hadOld;
};

// Points the program folder at a fresh temporary folder.
class CScopedProgramHome {
 public:
  CScopedProgramHome() : m_env("SORVALE_HOME", m_dir.Path()) {}
  const std::string& Path() const { return m_dir.Path(); }
  std::string File(const std::string& name) const { return m_dir.File(name); }

 private:
  CTempDir m_dir;
  CScopedEnv m_env;
};
