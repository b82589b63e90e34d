/*
 * Groups the stream messages of rendered records by command-table id and writes them to a MATLAB
 * file. GroupStreamMessages splits each record's double array into length-prefixed lines and files
 * each line into a map entry per id, ordered by id. The first line of an id creates the group and
 * fixes its abbreviation and rate, and AddLine copies each line with its names.
 * WriteStreamVariables then writes every group as a matrix or a struct array, followed by one
 * shared "SF_KHz". Failures are counted and writing goes on after them.
 */
#include "app/CommandMessages.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/mat/MatFile.h"
#include "platform/mat/MxArray.h"
#include "velloc/Velloc.h"

namespace {

// Buffer size handed to GetCommandAbriviation; its last byte is forced to '\0' after the call.
constexpr int32_t kAbbreviationBuffer = 100;
// "SF_" + abbreviation + "_KHz" within MATLAB's 63 characters.
constexpr size_t kMaxAbbreviation = 63 - 7;
constexpr size_t kMaxFieldName = 63;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string SafeName(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (!IsAsciiAlnum(c)) c = '_';
  }
  return out;
}

// Field names of the struct form: MATLAB names, each one once.
std::vector<std::string> UniqueFieldNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string> used;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string base = SafeName(names[k]);
    // A MATLAB field name must start with a letter, so "1st" becomes "F1st" and an empty name
    // becomes "F".
    if (base.empty() || !((base[0] >= 'a' && base[0] <= 'z') || (base[0] >= 'A' && base[0] <= 'Z'))) {
      base = "F" + base;
    }
    if (base.size() > kMaxFieldName) base.resize(kMaxFieldName);
    std::string name = base;
    // Repeats get "_2", "_3" and so on, with the base cut so the suffix still fits in 63
    // characters: two "Time" names give "Time" and "Time_2".
    for (int n = 2; used.count(name); ++n) {
      const std::string suffix = "_" + std::to_string(n);
      name = base.substr(0, std::min(base.size(), kMaxFieldName - suffix.size())) + suffix;
    }
    used.insert(name);
    out.push_back(name);
  }
  return out;
}

// Takes ownership of array, so it is freed whether or not it is stored; a null array counts as not
// stored.
bool Put(MATFile* file, const std::string& name, mxArray* array) {
  MxArrayPtr owned(array);
  return owned && matPutVariable(file, name.c_str(), owned.get()) == 0;
}

}  // namespace

std::string CommandVariableAbbreviation(int32_t commandId) {
  char buffer[kAbbreviationBuffer] = {};
  std::string text;
  if (GetCommandAbriviation(commandId, buffer, kAbbreviationBuffer) == 1) {
    // The buffer is terminated in case the library filled it to the end.
    buffer[kAbbreviationBuffer - 1] = '\0';
    text = SafeName(buffer);
  }
  // An id without an abbreviation (or with an empty one) is named by its number.
  if (text.empty()) text = "CMD_" + std::to_string(commandId);
  if (text.size() > kMaxAbbreviation) text.resize(kMaxAbbreviation);
  return text;
}

void SCommandMessages::AddLine(const double* values, const SFieldNameArray* names, int index) {
  // values[0] is L and the line spans L+1 doubles: [4, t, id, a, b] has L = 4 and five values.
  const int length = static_cast<int>(values[0]);
  m_valueLines.emplace_back(values, values + length + 1);
  std::vector<std::string> lineNames;
  if (names && names->items) {
    // Names are parallel to the whole record, so a line's names start at its own index in the
    // record and not at 0.
    for (int k = 0; k <= length; ++k) {
      const int at = index + k;
      const char* item = at < names->count ? names->items[at] : nullptr;
      // strnlen stops at itemLen so that a name filling its buffer without a terminator is still
      // cut to the buffer.
      lineNames.emplace_back(item ? std::string(item, strnlen(item, static_cast<size_t>(names->itemLen))) : "");
    }
  }
  m_nameLines.push_back(std::move(lineNames));
  // The longest L seen sets the number of matrix rows.
  m_nMaxLength = std::max(m_nMaxLength, length);
}

int SCommandMessages::WriteVariables(MATFile* file, bool asStruct) const {
  const size_t n = m_valueLines.size();
  if (n == 0) return 0;
  const std::string name = "SF_" + m_szAbbreviation;
  if (!asStruct) {
    // One column per line: the time stamp, then the fields, zero-filled below.
    const size_t rows = static_cast<size_t>(std::max(m_nMaxLength - 1, 0));
    mxArray* matrix = mxCreateDoubleMatrix(rows, n, mxREAL);
    if (double* data = mxGetPr(matrix)) {
      for (size_t i = 0; i < n; ++i) {
        const std::vector<double>& line = m_valueLines[i];
        double* column = data + i * rows;
        if (rows > 0) column[0] = line[1];
        // line[3] lands in row 1. A shorter line leaves zeros below its fields, since
        // mxCreateDoubleMatrix returns a zero-filled matrix.
        for (size_t k = 3; k < line.size() && k - 2 < rows; ++k) column[k - 2] = line[k];
      }
    }
    int failures = Put(file, name, matrix) ? 0 : 1;
    failures += Put(file, name + "_KHz", mxCreateDoubleScalar(m_dRateKHz)) ? 0 : 1;
    return failures;
  }

  // Struct form: the fields of the first line (time stamp, then its fields);
  // a shorter later line leaves NaN in the fields it lacks, a longer one's
  // extra fields are dropped.
  const std::vector<double>& first = m_valueLines[0];
  const std::vector<std::string>& firstNames = m_nameLines[0];
  // Position 1 is the time stamp; position 2, the id, is skipped.
  std::vector<size_t> positions{1};
  for (size_t k = 3; k < first.size(); ++k) positions.push_back(k);
  std::vector<std::string> rawNames;
  for (size_t position : positions) {
    // A position the first line does not name is called "Field<position>", for example "Field3".
    rawNames.push_back(position < firstNames.size() && !firstNames[position].empty() ? firstNames[position]
                                                                                      : "Field" + std::to_string(position));
  }
  const std::vector<std::string> fieldNames = UniqueFieldNames(rawNames);
  std::vector<const char*> fieldPointers;
  for (const std::string& field : fieldNames) fieldPointers.push_back(field.c_str());
  // A 1 x n struct array, with one element per line.
  const mwSize dims[2] = {1, n};
  MxArrayPtr structure(mxCreateStructArray(2, dims, static_cast<int>(fieldPointers.size()), fieldPointers.data()));
  if (!structure) return 1;
  for (size_t i = 0; i < n; ++i) {
    const std::vector<double>& line = m_valueLines[i];
    for (size_t f = 0; f < positions.size(); ++f) {
      const double value = positions[f] < line.size() ? line[positions[f]] : mxGetNaN();
      mxArray* cell = mxCreateDoubleScalar(value);
      if (!cell) return 1;
      // A cell the struct did not accept is still owned here and must be destroyed, while the
      // structure itself is freed by MxArrayPtr on return.
      if (mxSetField(structure.get(), i, fieldPointers[f], cell) != 0) {
        mxDestroyArray(cell);
        return 1;
      }
    }
  }
  return matPutVariable(file, name.c_str(), structure.get()) == 0 ? 0 : 1;
}

void CCommandMessageMap::GroupStreamMessages(const double* values, int count, const SFieldNameArray* names,
                                             double rateKHz) {
  int index = 0;
  // A length of 0 ends the list of lines, and so does reaching count.
  while (index < count && values[index] != 0.0) {
    const double lengthValue = values[index];
    // A line needs its time stamp and id and must lie inside the array.
    if (!(lengthValue >= 2.0) || lengthValue >= double(count - index)) break;
    const int length = static_cast<int>(lengthValue);
    const int32_t id = static_cast<int32_t>(values[index + 2]);
    // try_emplace creates a group only for a new id, so the rate and abbreviation stay as the
    // first line of that id set them.
    auto [it, made] = m_groups.try_emplace(id);
    SCommandMessages& group = it->second;
    if (made) {
      group.m_nCommandId = id;
      group.m_dRateKHz = rateKHz;
      group.m_szAbbreviation = CommandVariableAbbreviation(id);
    }
    group.AddLine(values + index, names, index);
    // The next line starts right after the L+1 doubles of this one.
    index += length + 1;
  }
}

int CCommandMessageMap::WriteStreamVariables(MATFile* file, bool asStruct) const {
  int failures = 0;
  for (const auto& [id, group] : m_groups) failures += group.WriteVariables(file, asStruct);
  if (!m_groups.empty()) {
    // "SF_KHz" takes the rate of the group with the highest id.
    failures += Put(file, "SF_KHz", mxCreateDoubleScalar(m_groups.rbegin()->second.m_dRateKHz)) ? 0 : 1;
  }
  return failures;
}
