#pragma once

// A record's bytes copied out of the reader's window. Code that looks
// further into the file while it works on a record works on a copy: a look
// may move the window under any view of it, never under a copy. The data
// walk hands out the records it reads as views of its copy, valid until its
// next step, however the reader moves meanwhile.

#include <cstdint>
#include <vector>

#include "recording/RecordView.h"

class CRecordCopy {
 public:
  // Copies the view's bytes and offset; the copy held before is gone (under
  // AddressSanitizer its memory is freed, so a view kept of it is found).
  void Take(const SRecordView& view);
  // The copy, valid until the next Take.
  const SRecordView& View() const { return m_view; }
  // Its first count bytes (all of it when it holds fewer).
  SRecordView Prefix(uint32_t count) const;

 private:
  std::vector<uint8_t> m_bytes;
  SRecordView m_view;
};
