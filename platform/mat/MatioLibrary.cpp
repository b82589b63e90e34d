/*
 * Loads matio's shared library on first use and fills a table of its function pointers. Load runs
 * once under std::call_once: it opens the library and resolves each Mat_ function into g_matio.
 * Only when every function resolves does it install the log hook and publish g_loaded, so a partly
 * filled table is never reported as loaded. The failure text stays in g_failure and is returned on
 * every later call.
 */
#include "platform/mat/MatioLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/mat/MatioBridge.h"

#ifndef SORVALE_MATIO_SONAME
#error "SORVALE_MATIO_SONAME (matio's shared library name) comes from the build"
#endif

namespace matlayer {

namespace {

SMatio g_matio{};
const SMatio* g_loaded = nullptr;
void* g_library = nullptr;
std::string g_failure;

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  // A null symbol with no dlerror text is reported by the function's name.
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function) return true;
  const char* why = dlerror();
  g_failure = why ? why : std::string(name) + " is missing from " + SORVALE_MATIO_SONAME;
  return false;
}

void Load() {
  // Clears any earlier dlerror text so the reason read below belongs to this load.
  dlerror();
  // Stays loaded for the rest of the run.
  void* library = dlopen(SORVALE_MATIO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    g_failure = why ? why : std::string(SORVALE_MATIO_SONAME) + " cannot be loaded";
    return;
  }
  SMatio& m = g_matio;
#define SORVALE_RESOLVE(function) Resolve(library, "Mat_" #function, m.function)
  // The && chain stops at the first function that fails to resolve, and g_failure names it.
  const bool all = SORVALE_RESOLVE(Open) && SORVALE_RESOLVE(CreateVer) && SORVALE_RESOLVE(Close) &&
                   SORVALE_RESOLVE(GetVersion) && SORVALE_RESOLVE(VarReadNext) && SORVALE_RESOLVE(VarReadNextInfo) &&
                   SORVALE_RESOLVE(VarWrite) && SORVALE_RESOLVE(VarCreate) && SORVALE_RESOLVE(VarCreateStruct) &&
                   SORVALE_RESOLVE(VarFree) && SORVALE_RESOLVE(VarSetStructFieldByIndex) &&
                   SORVALE_RESOLVE(VarGetStructFieldByIndex) && SORVALE_RESOLVE(VarGetNumberOfFields) &&
                   SORVALE_RESOLVE(VarGetStructFieldnames) && SORVALE_RESOLVE(SizeOf) && SORVALE_RESOLVE(LogInitFunc);
#undef SORVALE_RESOLVE
  if (!all) return;
  // The log hook is installed only after every function resolved.
  m.LogInitFunc("sorvale", CollectMatioMessage);
  g_library = library;
  g_loaded = &g_matio;
}

}  // namespace

const SMatio* LoadMatio(std::string& error) {
  static std::once_flag once;
  std::call_once(once, Load);
  if (!g_loaded) error = g_failure;
  return g_loaded;
}

const SMatio& Matio() { return g_matio; }

void* MatioHandle() { return g_library; }

const char* MatioLibraryName() { return SORVALE_MATIO_SONAME; }

}  // namespace matlayer
