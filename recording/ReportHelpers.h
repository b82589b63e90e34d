#pragma once

// Small reporting helpers shared by the recording code and its callers.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/UserMessage.h"

// Formats into at most 512 characters and writes the text to the file, or to
// standard output without one. 0.
int LogToFile(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "Error \t<text> \tErr=<error> \tLine=<line> \t<detail>\n" (at most 512
// characters), into formatted when given; nothing is written anywhere. 1.
int FormatErrorLine(const char* text, uint32_t error, uint32_t line, const char* detail,
                    std::string* formatted = nullptr);

// With a non-zero flag: the information "Current Workspace is not matching
// to the stream file(.str)" under "Ostrel", for the caller to show.
std::optional<SUserMessage> WorkspaceMismatchMessage(int flag);
