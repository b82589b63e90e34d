/*
 * Reads every file's channel definitions once, at construction, and picks a reference file whose
 * definitions the run uses. Problem checks one file against that reference, and Playable keeps the
 * files Problem passes. LeaveOut moves the reference on when the caller drops it. The index
 * m_nReference is -1 only while no file can be read.
 */
#include "postprocessing/PlayedRecordings.h"

#include "platform/FileChecks.h"

CPlayedRecordings::CPlayedRecordings(const std::vector<std::string>& files) : m_aFiles(files) {
  for (const std::string& file : files) m_aDefinitions.push_back(CFilterFileMap::ReadDefinitionsOf(file));
  // There are two passes: a closed readable file wins first, and a readable one otherwise. For
  // example, with A unreadable, B unclosed and C closed, the reference is C (2); without C it is B
  // (1).
  for (size_t i = 0; i < m_aDefinitions.size() && m_nReference < 0; ++i)
    if (m_aDefinitions[i].problem.empty() && m_aDefinitions[i].closed) m_nReference = static_cast<int>(i);
  for (size_t i = 0; i < m_aDefinitions.size() && m_nReference < 0; ++i)
    if (m_aDefinitions[i].problem.empty()) m_nReference = static_cast<int>(i);
}

std::string CPlayedRecordings::Problem(size_t i) const {
  const SRecordingDefinitions& own = m_aDefinitions[i];
  if (!own.problem.empty()) {
    // A file that cannot be opened at all says why itself.
    const std::string input = DescribeInputProblem(m_aFiles[i]);
    return input.empty() ? "it cannot be read as a recording: " + own.problem : input;
  }
  // The reference itself never reports a channel difference. With no reference, every file has a
  // problem of its own and has already returned above.
  if (m_nReference >= 0 && static_cast<size_t>(m_nReference) != i &&
      !SameChannelDefinitions(m_aDefinitions[static_cast<size_t>(m_nReference)], own))
    return "its channels differ from those of " + m_aFiles[static_cast<size_t>(m_nReference)] +
           ", whose channel definitions the run uses for every recording; process it in a run of its own";
  return std::string();
}

void CPlayedRecordings::LeaveOut(size_t i) {
  if (m_nReference != static_cast<int>(i)) return;
  // The reference is unclosed only when no file is closed: the next one that
  // can be read stands for the rest.
  m_nReference = -1;
  // Only files after i are searched. When none can be read, the reference stays -1 and the
  // remaining files are no longer compared.
  for (size_t j = i + 1; j < m_aDefinitions.size() && m_nReference < 0; ++j)
    if (m_aDefinitions[j].problem.empty()) m_nReference = static_cast<int>(j);
}

std::vector<std::string> CPlayedRecordings::Playable() const {
  std::vector<std::string> files;
  // Unclosed files pass here, because Problem looks only at readability and channels, never at
  // closing.
  for (size_t i = 0; i < m_aFiles.size(); ++i)
    if (Problem(i).empty()) files.push_back(m_aFiles[i]);
  return files;
}
