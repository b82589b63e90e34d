/*
 * Turns a file source's failure status into a phrase. Cause maps the file-related statuses to
 * their own words and passes any other to GetFilterErrorText. DescribeSourceFailure appends the
 * read position when the source reports one.
 */
#include "filters/SourceFailure.h"

#include "common/StatusCodes.h"
#include "filters/ErrorSupport.h"
#include "filters/FilterFile.h"
#include "platform/FormatText.h"

namespace {

std::string Cause(int status) {
  switch (status) {
    case eInvalidFormat:
      return "a record is damaged";
    case eCouldNotOpenFile:
    case eFileClosed:
      return "the file cannot be opened";
    case eFileIOError:
      return "the file cannot be read";
    case eNullPointer:
      return "a data record names a channel that the recording does not define";
    default:
      return GetFilterErrorText(status);
  }
}

}  // namespace

std::string DescribeSourceFailure(const CFilterFile& source, int status) {
  const int64_t at = source.GetReadPosition();
  // A negative position gives the cause alone.
  if (at < 0) return Cause(status);
  return Cause(status) + FormatText(" (near byte %lld)", static_cast<long long>(at));
}
