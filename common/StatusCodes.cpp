/*
 * Turns status codes into report text. It maps file-operation causes into the file-failure codes 6
 * to 21, and leads such statuses back to the finer cause texts of platform/FileCause.h.
 */
#include "common/StatusCodes.h"

#include "platform/FileCause.h"

// Codes without a case, such as eKeyExists, eTableFull, eNotCreated or eUnchanged, give "", which
// DescribeStatus turns into "status 23" and the like.
std::string GetStatusText(EStatusCode code) {
  switch (code) {
    case eNoEnoughInfo: return "NoEnoughInfo";
    case eInsufficientMemory: return "Insufficient Memory";
    case eMissingArguments: return "Missing Arguments";
    case eNullPointer: return "Null Pointer";
    case eInvalidHandle: return "Invalid Handle";
    case eOK: return "OK";
    case eCouldNotAllocateMemory: return "Could not allocate memory";
    case eFileAlreadyOpen: return "File Already Open";
    case eInvalidFormat: return "Invalid Format";
    case eBufferIsFull: return "Buffer Is Full";
    case eBufferIsEmpty: return "Buffer Is Empty";
    case eAlreadyDestroy: return "Already Destroy";
    case eEmptyFile: return "Empty File";
    case eCouldNotCreateFile: return "Could not Create File";
    case eCouldNotOpenFile: return "Could not Open File";
    case eEndOfFile: return "End Of File";
    case eFileClosed: return "File Closed";
    case eNoEnoughSpaceInBuffer: return "No Enough Space In Buffer";
    case eEndOfFrame: return "End Of Frame";
    case eAlreadyCreated: return "Already Created";
    case eInvalidType: return "Invalid Type";
    case eUnSupportedMultiPipes: return "UnSupported Multi Pipes";
    case eFileIOError: return "File IO Error";
    case eNoEnoughSpaceInPipe: return "No Enough Space In Pipe";
    case eEmptyPipe: return "Empty Pipe";
    case eInvalidIndex: return "Invalid Index";
    case eOverFlow: return "Over Flow";
    case eDeviceIsNotOpen: return "Device Is Not Open";
    case eDeviceIsNotConnected: return "Device IsNot Connected";
    case eUnknownError: return "Unknown Error";
    case eKernelNotCreated: return "Kernel Not Created";
    case eNotSupported: return "Not Supported";
    case eNotFound: return "Not Found";
    case eDeviceIsOpen: return "Device Is Open";
    case eDeviceIsConnected: return "Device Is Connected";
    case eIllegalValues: return "Illegal Values";
    case ePipeIsFull: return "Pipe Is Full";
    case eCouldNotCreateThread: return "Could Not Create Thread";
    default: return std::string();
  }
}

EStatusCode StatusFromFileCause(int cause) {
  const int base = BaseFileCause(cause);
  // Example: a base cause of 3 gives code 9, and a base cause of -1 or 15 gives 21.
  if (base >= 0 && base <= 14) return static_cast<EStatusCode>(6 + base);
  return static_cast<EStatusCode>(21);
}

SStatus FileFailureStatus(int cause) { return SStatus(StatusFromFileCause(cause), cause); }

SStatus FreeSpaceFloorStatus(int32_t keptFreeMB) {
  return SStatus(StatusFromFileCause(eCauseFreeSpaceFloor), eCauseFreeSpaceFloor, keptFreeMB);
}

// The range also holds eAlreadyDestroy through eEndOfFile, so those codes are described as file
// failures.
bool IsFileFailureCode(int code) { return code >= 6 && code <= 21; }

std::string DescribeStatus(EStatusCode code) {
  // 21, any other cause, is no cause of its own (the finer ones are told by a status's values).
  if (IsFileFailureCode(code)) return GetFileExceptionText(code - 6 <= eCauseEndOfFile ? code - 6 : eCauseGeneric);
  std::string text = GetStatusText(code);
  // Example: code 24 has no text and reads "status 24".
  if (text.empty()) text = "status " + std::to_string(static_cast<int>(code));
  return text;
}

std::string DescribeStatus(const SStatus& status) {
  const int cause = status.m_nValue1;
  // The first value counts as a finer cause only when it is above 14 and maps back to this
  // status's own code; a status built with other values falls back to its code's text.
  if (!IsFileFailureCode(status.m_eCode) || cause <= 14 || StatusFromFileCause(cause) != status.m_eCode)
    return DescribeStatus(status.m_eCode);
  // FreeSpaceFloorStatus(30) stores the cause as value1 and 30 as value2, giving "Less than the 30
  // MB ..."; when value2 is 0 or less, the cause's plain text is used.
  if (cause == eCauseFreeSpaceFloor && status.m_nValue2 > 0)
    return "Less than the " + std::to_string(status.m_nValue2) + " MB the writer keeps free is left on the disk.";
  return GetFileExceptionText(cause);
}
