/*
 * Keeps a stage's first failure code and turns codes into text. Known codes get the stage's own
 * texts; any other code gets the engine's short text or the bare number. GetErrorText copies that
 * text into a caller's buffer, cut to fit.
 */
#include "filters/ErrorSupport.h"

#include <algorithm>
#include <cstring>

int CErrorSupport::SetError(int code) {
  // Later failures leave the first in place until ClearError; calling it with eOK never changes
  // the stored code.
  if (m_nStatus == eOK) m_nStatus = code;
  return m_nStatus;
}

int CErrorSupport::GetErrorText(char* buffer, unsigned char length) const {
  if (buffer == nullptr || length == 0) return m_nStatus;
  const std::string text = GetFilterErrorText(m_nStatus);
  // length - 1 keeps a byte for the terminator: with length 10, "Pointer is null" is cut to
  // "Pointer i", and length 1 gives an empty string.
  const size_t n = std::min<size_t>(text.size(), length - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return m_nStatus;
}

std::string GetFilterErrorText(int code) {
  // Codes listed here get the stage's long texts; any other code falls through to the engine's
  // text below.
  switch (code) {
    case eOK:
      return "function success";
    case eInsufficientMemory:
      return "Requested size of memory is not available";
    case eMissingArguments:
      return "Some of the requested arguments are missing";
    case eNullPointer:
      return "Pointer is null";
    case eInvalidHandle:
      return "Invalid handle";
    case eCouldNotAllocateMemory:
      return "Could not allocate memory";
    case eFileAlreadyOpen:
      return "File already open";
    case eInvalidFormat:
      return "Data format is not supported";
    case eBufferIsFull:
      return "Buffer is full";
    case eBufferIsEmpty:
      return "The buffer is empty";
    case eAlreadyDestroy:
      return "Trying to destroy object more than one time";
    case eEmptyFile:
      return "An empty file";
    case eCouldNotCreateFile:
      return "Could not create file";
    case eCouldNotOpenFile:
      return "Could not open file";
    case eEndOfFile:
      return "The end of file was reached";
    case eFileClosed:
      return "File closed";
    case eNoEnoughSpaceInBuffer:
      return "No enough space in buffer";
    case eEndOfFrame:
      return "End of frame";
    case eAlreadyCreated:
      return "The object already created";
    case eInvalidType:
      return "Invalid type";
    case eUnSupportedMultiPipes:
      return "Multi pipe is not supported in this type of objects";
    case eFileIOError:
      return "Error occured while acceccing file";
    case eNoEnoughSpaceInPipe:
      return "No enough space in pipe";
    case eEmptyPipe:
      return "No data in pipe";
    case eInvalidIndex:
      return "Invalid index";
    default:
      break;
  }
  // A failure is never shown as a success: the engine's short text, or the number.
  const std::string shortText = GetStatusText(static_cast<EStatusCode>(code));
  // An empty short text falls back to the number, so an unknown code 99 reads "Error 99".
  return shortText.empty() ? "Error " + std::to_string(code) : shortText;
}
