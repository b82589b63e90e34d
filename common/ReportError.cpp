#include "common/ReportError.h"

int ReportError(const char* /*message*/, int code, int /*sourceLine*/, const char* /*sourceName*/) {
  return code != 0 ? 1 : 0;
}
