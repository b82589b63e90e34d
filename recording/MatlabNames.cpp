#include "recording/MatlabNames.h"

std::string MatlabSafeText(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return out;
}

std::string MatlabBaseName(const std::string& name, int number, char prefix) {
  std::string base = std::string(1, prefix) + MatlabSafeText(name);
  if (base.size() <= kMaxMatlabBaseName) return base;
  const std::string tail = "_" + std::to_string(number < 0 ? -int64_t(number) : int64_t(number));
  base.resize(kMaxMatlabBaseName - tail.size());
  return base + tail;
}
