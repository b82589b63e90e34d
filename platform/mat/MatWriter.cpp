#include "platform/mat/MatWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/FileCause.h"
#include "platform/FileChecks.h"
#include "platform/mat/MatEncoder.h"
#include "platform/mat/MatioBridge.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

namespace {

// Variables holding up to this many bytes of data wait in memory until the
// end; larger ones go to the file at once.
constexpr size_t kLargeVariableBytes = 1 << 20;

}  // namespace

std::unique_ptr<CMatWriter> CMatWriter::Create(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = "Cannot write the MAT file " + path + ": it is not a regular file.";
    return nullptr;
  }
  std::string why;
  if (!LoadMatio(why)) {
    error = "MATLAB files cannot be written: " + why;
    return nullptr;
  }
  // Written under a temporary name beside the target, which it takes when whole.
  CStagedOutput output;
  if (const EFileCause cause = output.Begin(path); cause != eCauseNone) {
    error = "Cannot create the MAT file " + path + ": " + GetFileExceptionText(cause);
    return nullptr;
  }
  CMatioMessages messages;
  errno = 0;
  mat_t* mat = Matio().CreateVer(output.TempPath().c_str(), nullptr, MAT_FT_MAT5);
  int err = errno;
  if (!mat) {
    error =
        messages.Detailed("Cannot create the MAT file " + path + ": " + GetFileExceptionText(FileCauseFromErrno(err)));
    return nullptr;
  }
  auto writer = std::make_unique<CMatWriter>(path);
  writer->m_mat = mat;
  writer->m_parts.push_back({output.TempPath(), {}, {}, {}, {}});
  writer->m_output = std::move(output);
  return writer;
}

CMatWriter::~CMatWriter() { RemoveParts(); }

bool CMatWriter::Put(const std::string& name, const mxArray* array) {
  std::string problem = CheckVariable(array, name);
  if (!problem.empty()) {
    m_errors.push_back("Cannot store " + problem);
    return false;
  }
  if (m_broken) {
    m_errors.push_back("Cannot store \"" + name + "\": writing the MAT file failed before");
    return false;
  }
  if (DataBytes(*array) <= kLargeVariableBytes) {
    auto copy = CloneArray(*array);
    if (!copy) {
      m_errors.push_back("Not enough memory to store variable \"" + name + "\"");
      return false;
    }
    DropPending(name);
    MarkReplaced(name);
    m_pending.push_back({name, std::move(copy)});
    return true;
  }
  if (MarkReplaced(name) && !StartPart()) return false;
  if (!Write(name, *array)) return false;
  DropPending(name);
  return true;
}

bool CMatWriter::Finish() {
  if (!m_broken) {
    bool clash = std::any_of(m_pending.begin(), m_pending.end(), [this](const SPending& p) {
      const auto& names = m_parts.back().names;
      return std::find(names.begin(), names.end(), p.name) != names.end();
    });
    if (!clash || StartPart()) {
      for (const SPending& variable : m_pending) Write(variable.name, *variable.array);
      CloseCurrentPart();
    }
  }
  m_pending.clear();

  bool anyReplaced = std::any_of(m_parts.begin(), m_parts.end(), [](const SPart& part) {
    return std::find(part.replaced.begin(), part.replaced.end(), true) != part.replaced.end();
  });
  if (!m_broken && (m_parts.size() > 1 || anyReplaced)) {
    std::vector<SMatPiece> pieces;
    for (const SPart& part : m_parts) {
      SMatPiece piece{part.path, {}};
      for (size_t i = 0; i < part.elements.size(); ++i) {
        if (!part.replaced[i]) piece.elements.push_back(part.elements[i]);
      }
      pieces.push_back(std::move(piece));
    }
    std::string why;
    CHiddenFileHold assembled;
    if (AssembleMatFile(pieces, m_output.TempPath(), assembled, why))
      m_output.HoldInstead(std::move(assembled));
    else
      Fail(why, m_output.TempPath());
  }
  RemoveParts();
  if (!m_broken) {
    // A folder that could not be synced comes after the file took its name:
    // the file is whole, only the name may not survive a power loss.
    const EFileCause cause = m_output.Commit();
    if (TookItsName(cause))
      m_naming = cause;
    else
      Fail(std::string("it could not take its name: ") + GetFileExceptionText(cause));
  }
  // What was written goes; nothing under the name changed.
  if (m_broken) m_output.Abandon();
  return m_errors.empty();
}

bool CMatWriter::Write(const std::string& name, const mxArray& array) {
  // Once our encoder has written to the part, it writes the rest of it too.
  if (!m_mat || HoldsGeneratedData(array)) return WriteEncoded(name, array);
  CMatioMessages messages;
  MatvarPtr var = ToMatvar(array, name.c_str());
  if (!var) {
    m_errors.push_back(messages.Detailed("Cannot prepare variable \"" + name + "\" for writing"));
    return false;
  }
  if (Matio().VarWrite(m_mat, var.get(), MAT_COMPRESSION_ZLIB) != 0) {
    m_errors.push_back(messages.Detailed("Cannot write variable \"" + name + "\""));
    return false;
  }
  m_parts.back().names.push_back(name);
  m_parts.back().replaced.push_back(false);
  return true;
}

// Generated data go through our own encoder, appended to the open part
// after matio's handle on it is closed for good.
bool CMatWriter::WriteEncoded(const std::string& name, const mxArray& array) {
  SPart& part = m_parts.back();
  if (m_mat) {
    CMatioMessages messages;
    const int closed = Matio().Close(m_mat);
    m_mat = nullptr;
    if (closed != 0) {
      Fail(messages.Detailed("closing it failed"), part.path);
      return false;
    }
  }
  std::string why;
  if (!m_blocks) m_blocks = MakeVariableBlockDeflater();
  if (!AppendCompressedVariable(part.path, array, name, *m_blocks, why)) {
    Fail(why, part.path);
    return false;
  }
  part.names.push_back(name);
  part.replaced.push_back(false);
  return true;
}

// Marks the written variables of that name as replaced; true when the open
// part holds one (matio would refuse the name there).
bool CMatWriter::MarkReplaced(const std::string& name) {
  bool inOpenPart = false;
  for (SPart& part : m_parts) {
    for (size_t i = 0; i < part.names.size(); ++i) {
      if (part.names[i] == name && !part.replaced[i]) {
        part.replaced[i] = true;
        inOpenPart = &part == &m_parts.back();
      }
    }
  }
  return inOpenPart;
}

void CMatWriter::DropPending(const std::string& name) {
  auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const SPending& p) { return p.name == name; });
  if (it != m_pending.end()) m_pending.erase(it);
}

// Closes the open part and checks that every variable written to it reached
// the disk whole.
bool CMatWriter::CloseCurrentPart() {
  CMatioMessages messages;
  int closed = m_mat ? Matio().Close(m_mat) : 0;
  m_mat = nullptr;
  SPart& part = m_parts.back();
  std::string why;
  if (closed != 0) {
    Fail(messages.Detailed("closing it failed"), part.path);
  } else if (!ListMatElements(part.path, part.elements, why)) {
    Fail(why, part.path);
  } else if (part.elements.size() != part.names.size()) {
    Fail(std::to_string(part.elements.size()) + " of " + std::to_string(part.names.size()) +
             " variables reached the disk",
         part.path);
  }
  return !m_broken;
}

// Closes the open part and goes on in a new one beside the target.
bool CMatWriter::StartPart() {
  if (!CloseCurrentPart()) return false;
  std::string path;
  const int fd = MakeHiddenFileBeside(m_path, path);
  if (fd < 0) {
    const EFileCause cause = FileCauseFromErrno(errno);
    Fail(std::string("no part file could be made beside it: ") + FileCauseClause(cause));
    return false;
  }
  m_parts.push_back({path, {}, {}, {}, CHiddenFileHold(fd)});
  CMatioMessages messages;
  m_mat = Matio().CreateVer(path.c_str(), nullptr, MAT_FT_MAT5);
  if (!m_mat) Fail(messages.Detailed("the part file " + path + " could not be written"), path);
  return !m_broken;
}

void CMatWriter::Fail(const std::string& why, const std::string& probe) {
  m_broken = true;
  const int err = probe.empty() ? 0 : WriteFailureAtEnd(probe);
  if (err != 0) {
    m_errors.push_back("Could not write the MAT file " + m_path + " completely: " +
                       FileCauseClause(FileCauseFromErrno(err)) + " (" + why + ")");
  } else {
    m_errors.push_back("Could not write the MAT file " + m_path + " completely (" + why + "; no cause was reported)");
  }
}

void CMatWriter::RemoveParts() {
  if (m_mat) {
    Matio().Close(m_mat);
    m_mat = nullptr;
  }
  for (size_t i = 1; i < m_parts.size(); ++i) std::remove(m_parts[i].path.c_str());
  if (!m_parts.empty()) m_parts.resize(1);
}

}  // namespace matlayer
