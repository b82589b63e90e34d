#pragma once

// Structural check of a stream record (sizes and codes, never field
// values). Each check returns 1 for a valid record and 0 otherwise; the
// reason goes into the caller's message buffer (empty text when valid).
// Unusable arguments (null record or buffer, messageLen < 1) give 0 and
// write nothing. A record is trusted to hold at least the fields that its
// size word says it holds.

namespace velloc {

int ValidateStream(const void* record, char* message, int messageLen);
int ValidateCommandBlock(const void* record, char* message, int messageLen);
int ValidateStatusBlock(const void* record, char* message, int messageLen);
int ValidateCommandGenMessage(const void* record, char* message, int messageLen);
int ValidateStatusGenMessage(const void* record, char* message, int messageLen);
int ValidateModuleParams(const void* record, char* message, int messageLen);

}  // namespace velloc
