#pragma once

#include <string>

// The per-unit numbers of segments the segmentation-results window keeps,
// stored in the workspace file's section "Post Processing Defaults" under
// "DisplaySpikesCount<unit>".
inline constexpr char kDisplayCountsSection[] = "Post Processing Defaults";

std::string DisplaySpikesCountKey(int unit);
int ReadDisplaySpikesCount(const std::string& settingsFile, int unit, int defaultValue);
