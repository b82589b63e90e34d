#pragma once

// The state of one pass over the definition records of a map file: the
// reader, the file's layouts, and the first damage met. Damage ends the pass;
// what was read before it stays.

#include <cstdint>
#include <functional>
#include <string>

#include "recording/MapRecords.h"
#include "recording/RecordFile.h"

// The part a record plays in the header section, as the reader reads it.
enum class EMapDefinition {
  eHeader,    // 'h'
  eOther,     // any other record between 'h' and '0', stepped over by its link
  eSystem,    // '0'
  eBoard,     // '1'
  eChannel,   // '2' or 'S' read as a channel
  eTrigger,   // '6'
  eSkipped,   // 'F', 'I', 'P', 'R'
  ePort,      // read as a port record, whatever its letter
  eGroup,     // '3'
  eSubGroup,  // '4'
};

// Told of every definition record the reader reads, in file order; the view
// is valid during the call only.
using MapDefinitionVisitor = std::function<void(EMapDefinition, const SRecordView&)>;

class CDefinitionReading {
 public:
  CDefinitionReading(CRecordFile& reader, const maprec::SMapVersion& version) : m_reader(reader), m_version(version) {}

  // The record at offset. False when there is none: the end of the file (the
  // caller's loop ends) or a damaged record (the whole pass ends).
  bool Fetch(int64_t offset, SRecordView& view);
  // The record at offset, for a look that does not end the pass.
  SRecordResult RecordAt(int64_t offset) { return m_reader.GetRecordAt(offset); }
  // A board record as long as its own fields say when its length word falls
  // short of them and its link leads to where they end; else as it is.
  SRecordView BoardRecordByItsFields(const SRecordView& board);
  // Moves offset to next when that is a step forward to an even offset no
  // further than the end of the file; otherwise the pass ends as damaged.
  bool Step(int64_t& offset, int64_t next, const char* what);
  // Ends the pass with a message (the first one is kept).
  void Fail(const std::string& message);

  bool Stopped() const { return m_bStopped; }
  const std::string& Error() const { return m_sError; }
  const maprec::SMapVersion& Version() const { return m_version; }

  void SetVisitor(const MapDefinitionVisitor* visitor) { m_pVisitor = visitor; }
  // Tells the visitor that view was read as role.
  void Visit(EMapDefinition role, const SRecordView& view) const {
    if (m_pVisitor && *m_pVisitor) (*m_pVisitor)(role, view);
  }

 private:
  CRecordFile& m_reader;
  maprec::SMapVersion m_version;
  std::string m_sError;
  bool m_bStopped = false;
  const MapDefinitionVisitor* m_pVisitor = nullptr;
};
