#pragma once

// The command table (reportable message kinds by table id, each with an
// abbreviation, a description and an on/off status) and the three override
// tables by command type, status type and generic message code.

#include <array>
#include <map>
#include <string>

namespace velloc {

struct SCommandTableEntry {
  bool status = false;
  std::string description;
  std::string abbreviation;
};

class CCommandTables {
 public:
  enum ETable : int {
    kCommandTable = 0,
    kCommandTypeOverrides = 1,
    kStatusTypeOverrides = 2,
    kMessageCodeOverrides = 3,
  };
  using CTable = std::map<int, SCommandTableEntry>;

  // Four empty tables, then the default rows of the command table.
  CCommandTables();

  // Null for an index outside 0-3.
  CTable* SelectTable(int index);
  const CTable* SelectTable(int index) const;
  // -1 when the table or the key is absent, else 1 on / 0 off.
  int LookupStatus(int index, int key) const;
  // -1 when the table is absent; otherwise inserts an entry with empty
  // texts for a new key, sets its status and returns 1.
  int SetStatus(int index, int key, bool status);
  // Empties the command table and inserts its 51 default rows.
  void FillDefaultCommands();

  // The entry of the command table for an id, null when it has no row.
  const SCommandTableEntry* FindCommand(int id) const;
  // Key of the index-th row of the command table, -1 when out of range.
  int CommandByIndex(int index) const;

 private:
  std::array<CTable, 4> m_tables;
};

}  // namespace velloc
