#pragma once

#include <cstdint>
#include <string>

// Result codes of the engine, the containers and the filters.
enum EStatusCode : int32_t {
  eNoEnoughInfo = -5,
  eInsufficientMemory = -4,
  eMissingArguments = -3,
  eNullPointer = -2,
  eInvalidHandle = -1,
  eOK = 0,
  eCouldNotAllocateMemory = 1,
  eFileAlreadyOpen = 2,
  eInvalidFormat = 3,
  eBufferIsFull = 4,
  eBufferIsEmpty = 5,
  eAlreadyDestroy = 6,
  eEmptyFile = 7,
  eCouldNotCreateFile = 8,
  eCouldNotOpenFile = 9,
  eEndOfFile = 20,
  eFileClosed = 22,
  eKeyExists = 23,
  eTableFull = 24,
  eAllocationFailed = 25,
  eNotCreated = 26,
  eNoEnoughSpaceInBuffer = 30,
  eEndOfFrame = 31,
  eUnchanged = 32,
  eAlreadyCreated = 50,
  eInvalidType = 51,
  eUnSupportedMultiPipes = 53,
  eFileIOError = 54,
  eNoEnoughSpaceInPipe = 55,
  eEmptyPipe = 56,
  eInvalidIndex = 57,
  eOverFlow = 58,
  eDeviceIsNotOpen = 59,
  eDeviceIsNotConnected = 60,
  eUnknownError = 61,
  eKernelNotCreated = 62,
  eNotSupported = 63,
  eNotFound = 64,
  eDeviceIsOpen = 65,
  eDeviceIsConnected = 66,
  eIllegalValues = 67,
  ePipeIsFull = 68,
  eCouldNotCreateThread = 69,
};

// A status with two values; success exactly when the code is eOK.
struct SStatus {
  EStatusCode m_eCode = eOK;
  int32_t m_nValue1 = 0;
  int32_t m_nValue2 = 0;

  SStatus() = default;
  SStatus(EStatusCode code, int32_t value1 = 0, int32_t value2 = 0)
      : m_eCode(code), m_nValue1(value1), m_nValue2(value2) {}

  bool IsOK() const { return m_eCode == eOK; }
};

// Short text of a code, or "" for a code that has none.
std::string GetStatusText(EStatusCode code);

// The file-failure code of a file-operation cause: 6 + cause for causes 0 to
// 14 (a finer cause counts as the one it refines), 21 for any other.
EStatusCode StatusFromFileCause(int cause);
// A failed file operation's status: the code of its cause, and the cause
// itself as the first value, so that its description can be the finer one.
SStatus FileFailureStatus(int cause);
// Saving ended because less than keptFreeMB megabytes would be left on the
// disk: a disk-full status that says so.
SStatus FreeSpaceFloorStatus(int32_t keptFreeMB);

// True for the codes that file operations give (6 to 21).
bool IsFileFailureCode(int code);

// What a failure status means, for reports: a file failure gives the text of
// its cause ("The disk is full."), any other code its short text, and a code
// without text "status N". The engine gives codes 6 to 21 only for files.
std::string DescribeStatus(EStatusCode code);
// The same for a status, with the finer cause its values carry when it is a
// file failure ("The file system is read-only.", "Less than the 30 MB the
// writer keeps free is left on the disk.").
std::string DescribeStatus(const SStatus& status);
