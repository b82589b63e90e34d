#pragma once

// The error-report hook of the engine classes. It records nothing; it returns
// 1 when code is not 0, else 0. Missing objects are reported as "Null Pointer"
// with code 1000.
int ReportError(const char* message, int code, int sourceLine, const char* sourceName);
