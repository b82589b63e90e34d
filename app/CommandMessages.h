#pragma once

// Stream messages of a recording rendered as numbers (GetMessageArray) and
// grouped per command-table id, and the MATLAB variables written from them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MATFile;
struct SFieldNameArray;

// The lines of one command-table id.
struct SCommandMessages {
  // One line as it came: [L, time stamp, command id, field 1 .. field L-2].
  std::vector<std::vector<double>> m_valueLines;
  // The names of each line (empty when the renderer gave none), same positions.
  std::vector<std::vector<std::string>> m_nameLines;
  int32_t m_nMaxLength = 0;
  int32_t m_nCommandId = 0;
  std::string m_szAbbreviation;
  double m_dRateKHz = 0.0;

  // Copies the line that starts at values[0] and the names at
  // names[index .. index + L] (cut to the name buffers' length).
  void AddLine(const double* values, const SFieldNameArray* names, int index);
  // "SF_<abbreviation>" (matrix or struct array) and, in matrix form,
  // "SF_<abbreviation>_KHz". Returns the number of variables not stored.
  int WriteVariables(MATFile* file, bool asStruct) const;
};

// The groups of one export, ordered by command-table id.
class CCommandMessageMap {
 public:
  // Files every line of one rendered record (values: count doubles, the list
  // ending at a line length of 0) into its group. rateKHz is the recording's
  // highest sampling rate, kept by a group made here.
  void GroupStreamMessages(const double* values, int count, const SFieldNameArray* names, double rateKHz);
  // Every group's variables, then "SF_KHz" when there was a group. Returns the
  // number of variables not stored.
  int WriteStreamVariables(MATFile* file, bool asStruct) const;
  void Clear() { m_groups.clear(); }

  const std::map<int32_t, SCommandMessages>& Groups() const { return m_groups; }

 private:
  std::map<int32_t, SCommandMessages> m_groups;
};

// The abbreviation the variables of a command id are named after: the
// stream-format library's, made fit for a MATLAB name, or "CMD_<id>".
std::string CommandVariableAbbreviation(int32_t commandId);
