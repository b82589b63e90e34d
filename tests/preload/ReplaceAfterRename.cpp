// Preloaded into a program under test: the first time the program gives a
// file a name that ends as given, another file is renamed over that name
// right after, as another run giving its output the same name at that moment
// would.
//
//   SORVALE_REPLACE_NAMED  the end of the name
//   SORVALE_REPLACE_WITH   the file renamed over it

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_replaced{false};

bool Named(const char* path) {
  const char* suffix = std::getenv("SORVALE_REPLACE_NAMED");
  if (!path || !suffix || !std::getenv("SORVALE_REPLACE_WITH")) return false;
  const size_t length = std::strlen(path), suffixLength = std::strlen(suffix);
  return length >= suffixLength && std::strcmp(path + length - suffixLength, suffix) == 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0 && Named(to) && !g_replaced.exchange(true)) real(std::getenv("SORVALE_REPLACE_WITH"), to);
  return result;
}
