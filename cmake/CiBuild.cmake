# SORVALE_CI_BUILD: a build made to be tested once (scripts/test.sh), not
# debugged: no debug information (line tables only in an instrumented
# build, for the sanitizers' reports), -O1 where the sanitizers instrument
# (what they advise), lld as the linker, and with clang the standard, test
# and toolkit headers precompiled once per target. Developer builds keep
# their flags.

set(SORVALE_PRECOMPILE OFF)
if(SORVALE_CI_BUILD)
  if(SORVALE_SANITIZE OR SORVALE_FUZZ)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(flags "-O1 -gline-tables-only")
    else()
      set(flags "-O1 -g1")
    endif()
  else()
    set(flags "-O2 -g0")
  endif()
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${flags} -DNDEBUG")
  endforeach()
  find_program(SORVALE_LLD NAMES ld.lld)
  if(SORVALE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  # gcc's precompiled headers cost more system time to load than they save
  # (measured: docs/performance.md); clang maps its own as it needs them.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(SORVALE_PRECOMPILE ON)
  endif()
endif()

# sorvale_precompile(<target> [TESTS] [TOOLKIT]): the target's sources see
# the standard headers (and GoogleTest's, and the toolkit's) precompiled,
# in a CI build; elsewhere nothing.
function(sorvale_precompile target)
  if(NOT SORVALE_PRECOMPILE)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS;TOOLKIT" "" "" ${ARGN})
  set(headers <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstring> <filesystem>
              <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
              <string_view> <thread> <unordered_map> <utility> <vector>)
  if(ARG_TESTS)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(ARG_TOOLKIT)
    list(APPEND headers <wx/wx.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# sorvale_ci_test_flags(<target>): in the plain CI build a test program's own
# sources are compiled without optimisation (about half the compile time of
# the GUI tests); what they test, and the support that builds recordings for
# them, keep the build's flags. Instrumented builds keep theirs.
function(sorvale_ci_test_flags target)
  if(SORVALE_CI_BUILD AND NOT SORVALE_SANITIZE AND NOT SORVALE_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()
