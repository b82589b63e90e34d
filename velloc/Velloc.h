#pragma once

// Public interface of libvelloc.so: the stream-record library. Every
// function is plain C linkage; integers are 32-bit on every platform.

#include <cstdint>

// The library is built with hidden visibility; only these functions are seen.
#define VELLOC_API __attribute__((visibility("default")))

// Result of GetWParameter and GetLParameter (the other record-access
// functions return the same values as plain int).
enum ReturnStatues : int32_t {
  eReturnNullRecord = 0,    // the record pointer is null
  eReturnDone = 1,          // the value was stored
  eReturnNoStreamType = 2,  // the record has no stream type
  eReturnNoSuchField = 3,   // the record's stream type has no such field
};

// Caller-owned array of name buffers that GetMessageArray fills beside its
// numbers. The library writes items[i] (at most itemLen - 1 characters, then
// zeros) and keeps no pointer to the array after the call.
struct SFieldNameArray {
  char** items = nullptr;
  int32_t count = 0;
  int32_t itemLen = 0;

  SFieldNameArray() = default;
  // count buffers of itemLen characters, each an empty string.
  SFieldNameArray(int32_t nameCount, int32_t nameLen) {
    if (nameCount <= 0 || nameLen <= 0) return;
    items = new char*[nameCount];
    for (int32_t i = 0; i < nameCount; ++i) {
      items[i] = new char[nameLen]();
    }
    count = nameCount;
    itemLen = nameLen;
  }
  ~SFieldNameArray() {
    for (int32_t i = 0; i < count; ++i) delete[] items[i];
    delete[] items;
  }
  SFieldNameArray(const SFieldNameArray&) = delete;
  SFieldNameArray& operator=(const SFieldNameArray&) = delete;
};

extern "C" {

// Command table: the rendered message kinds (ids 0-415) and the override
// tables by command type, status type and generic message code.
VELLOC_API int32_t GetCommandsCount(void);
VELLOC_API int32_t GetCommandByIdx(int32_t index);
VELLOC_API int32_t GetCommandDiscription(int32_t id, char* text, int32_t textLen);
VELLOC_API int32_t GetCommandAbriviation(int32_t id, char* text, int32_t textLen);
VELLOC_API int32_t GetCommandStatus(int32_t id);
VELLOC_API int32_t SetCommandStatus(int32_t id, bool status);
VELLOC_API int32_t EnableCommand(int32_t commandType, bool enabled);
VELLOC_API int32_t EnableStatus(int32_t statusType, bool enabled);
VELLOC_API int32_t EnableStatusGenMessageCode(int32_t messageCode, bool enabled);
VELLOC_API int32_t IsCommandEnabled(int32_t commandType);
VELLOC_API int32_t IsStatusEnabled(int32_t statusType);
VELLOC_API int32_t IsStatusGenMessageCodeEnabled(int32_t messageCode);

// Record access. Records are stream records whose size counts 16-bit words.
// A record pointer addresses at least the 4-byte common header (size, kind,
// source id); no byte beyond the larger of the header and the record's own
// size is read.
VELLOC_API int32_t IsValidStream(const void* record, char* message, int32_t messageLen);
VELLOC_API int32_t GetStreamType(const void* record, int32_t* streamType);
VELLOC_API ReturnStatues GetWParameter(const void* record, int32_t* value);
VELLOC_API ReturnStatues GetLParameter(const void* record, int32_t* value);
VELLOC_API int32_t GetMesCode(const void* record, int32_t* code);
VELLOC_API int32_t GetChannelNum(const void* record, int32_t* channel);

// Rendering of a command or status record as text lines or numbers.
VELLOC_API int32_t GetMessageStrings(const void* record, uint32_t timeStamp, char* text, int32_t textLen);
VELLOC_API int32_t GetMessageArray(const void* record, uint32_t timeStamp, double* values, int32_t valueCount,
                                   SFieldNameArray* names, int32_t nameCount);

// Makes a new empty file with a unique name in the folder pathName, its name
// starting with (up to three characters of) prefix; returns a buffer of the
// calling thread holding the path, or "ERROR". The buffer is overwritten by
// the thread's next call.
VELLOC_API const char* RetrieveVelloc(const char* pathName, const char* prefix);

}  // extern "C"
