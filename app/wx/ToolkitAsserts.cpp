/*
 * Makes the toolkit's failed assertions into one text line each, naming the condition, the
 * function, the file and the line, with the message added after ": " only when it is not empty.
 * That line goes to standard error with a "sorvale: " prefix and into the trace file.
 */
#include "app/wx/ToolkitAsserts.h"

#include <cstdio>
#include <string>

#include <wx/string.h>

#include "recording/TraceFile.h"

namespace {

void LogToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                      const wxString& message) {
  const std::string text = "toolkit assertion \"" + std::string(condition.utf8_str()) + "\" failed in " +
                           std::string(function.utf8_str()) + " (" + std::string(file.utf8_str()) + ":" +
                           std::to_string(line) + ")" +
                           (message.empty() ? std::string() : ": " + std::string(message.utf8_str()));
  std::fprintf(stderr, "sorvale: %s\n", text.c_str());
  TraceWrite(text);
}

}  // namespace

wxAssertHandler_t RouteToolkitAssertsToLog() { return wxSetAssertHandler(LogToolkitAssert); }
