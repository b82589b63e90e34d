/*
 * Holds small text helpers: a bounded log write, an error line formatted into a string, and an
 * optional workspace-mismatch message built for the caller to show.
 */
#include "recording/ReportHelpers.h"

#include <cstdarg>

namespace {

constexpr size_t kLineChars = 512;

}  // namespace

int LogToFile(std::FILE* file, const char* format, ...) {
  char text[kLineChars + 1];
  va_list args;
  va_start(args, format);
  // A null format writes nothing, and vsnprintf cuts longer text at 512 characters.
  const int n = format ? std::vsnprintf(text, sizeof text, format, args) : 0;
  va_end(args);
  if (n > 0) std::fputs(text, file ? file : stdout);
  return 0;
}

int FormatErrorLine(const char* text, uint32_t error, uint32_t line, const char* detail, std::string* formatted) {
  char buffer[kLineChars + 1];
  const int n = std::snprintf(buffer, sizeof buffer, "Error \t%s \tErr=%u \tLine=%u \t%s\n", text ? text : "",
                              static_cast<unsigned>(error), static_cast<unsigned>(line), detail ? detail : "");
  // On a formatting failure, formatted is emptied rather than left as it was, and the result stays
  // 1.
  if (formatted) *formatted = n > 0 ? std::string(buffer) : std::string();
  return 1;
}

std::optional<SUserMessage> WorkspaceMismatchMessage(int flag) {
  if (!flag) return std::nullopt;
  return SUserMessage{"Ostrel", "Current Workspace is not matching to the stream file(.str)", EPromptKind::eInfo};
}
