#pragma once

#include <string>
#include <vector>

#include "ui/TextMeasure.h"

// The text broken into rows no wider than width, each row after the first
// starting with indent: after the last blank, '/' or ')' of what fits, when that
// leaves at least a third of the row filled, else after the last character
// that fits (never inside a UTF-8 character); a row holds at least one
// character. A text that fits is one row.
std::vector<std::string> WrapTextToWidth(const std::string& text, int width, const ITextMeasure& measure,
                                         const std::string& indent);
