#pragma once

// One pass of writing the definition records of a map file through a
// CRecordFile: the file's layouts, the offset of the next record (each
// definition record links to it) and whether every write went through.

#include <cstdint>

#include "recording/MapRecordWriting.h"
#include "recording/RecordFile.h"

class CDefinitionWriting {
 public:
  CDefinitionWriting(CRecordFile& file, const maprec::SMapVersion& version) : m_file(file), m_version(version) {}

  // Appends the record at offset; a definition record (link) gets the offset
  // of the record after it at 4. offset moves past the record. False once a
  // write failed (the file is then closed).
  bool Write(maprec::RecordBytes& record, int64_t& offset, bool link = true);

  bool Failed() const { return m_bFailed; }
  const maprec::SMapVersion& Version() const { return m_version; }

 private:
  CRecordFile& m_file;
  maprec::SMapVersion m_version;
  bool m_bFailed = false;
};
