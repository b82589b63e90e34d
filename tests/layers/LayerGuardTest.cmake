# cmake -DLAYERS=<cmake folder of the tree> -DWORK=<scratch folder>
#       -DGENERATOR=<generator> -DCXX=<C++ compiler> -P LayerGuardTest.cmake
#
# A small layered project built with the tree's layers: low <- mid, side
# <- high, high/Doc.h kept for high/High.cpp and high/views, low/Shell.h
# kept from mid, and the outputs of high/outputs (*Output.cpp) kept from
# each other's headers. It builds while every
# source reads only what its folder sees; a source for each way of reaching
# a header it may not read fails the build with the rule broken, though the
# compiler itself finds every header; mended, it builds again. The build
# names a launcher of its own, which the guard must still run. An output
# written after the first build is under the outputs' rule at once.

cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/src")
set(bin "${WORK}/build")
set(launched "${WORK}/launched")

file(WRITE "${src}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(LayerProbe CXX)
include(${LAYERS}/Warnings.cmake)
include(${LAYERS}/CiBuild.cmake)
include(${LAYERS}/Layers.cmake)
foreach(folder low mid side high)
  add_subdirectory(\${folder})
endforeach()
sorvale_gather_folder_libraries()
")
file(WRITE "${src}/low/CMakeLists.txt" "sorvale_folder_library()\n")
file(WRITE "${src}/mid/CMakeLists.txt" "sorvale_folder_library(BELOW low)
sorvale_forbid_includes(\"the shell\" low/Shell.h IN mid BECAUSE \"its caller asks the user\")
")
file(WRITE "${src}/side/CMakeLists.txt" "sorvale_folder_library(BELOW low)\n")
file(WRITE "${src}/high/CMakeLists.txt" "sorvale_reserve_includes(\"the document\" high/Doc.h FOR high/High.cpp high/views)
sorvale_folder_library(BELOW mid side)
sorvale_forbid_includes_between(\"another output\" high/outputs/*Output.cpp BECAUSE \"outputs share nothing\")
")
file(WRITE "${src}/low/Low.h" "#pragma once\nint Low();\n")
file(WRITE "${src}/low/Low.cpp" "#include \"low/Low.h\"\nint Low() { return 1; }\n")
file(WRITE "${src}/low/Shell.h" "#pragma once\nint Ask();\n")
file(WRITE "${src}/low/Asking.h" "#pragma once\n#include \"low/Shell.h\"\n")
# The shell kept from mid is read by the folders above it.
file(WRITE "${src}/side/Asks.cpp" "#include \"low/Asking.h\"\nint Asks() { return 1; }\n")
file(WRITE "${src}/mid/Mid.h" "#pragma once\nint Mid();\n")
file(WRITE "${src}/mid/Mid.cpp" "#include \"mid/Mid.h\"\n#include \"low/Low.h\"\nint Mid() { return Low() + 1; }\n")
file(WRITE "${src}/side/Side.h" "#pragma once\nint Side();\n")
file(WRITE "${src}/side/Side.cpp" "#include \"side/Side.h\"\n#include \"low/Low.h\"\nint Side() { return Low() + 2; }\n")
file(WRITE "${src}/high/Doc.h" "#pragma once\nint Doc();\n")
file(WRITE "${src}/high/View.h" "#pragma once\n#include \"high/Doc.h\"\n")
file(WRITE "${src}/high/High.cpp"
     "#include \"high/View.h\"\n#include \"mid/Mid.h\"\n#include \"side/Side.h\"\nint Doc() { return Mid() + Side(); }\n")
file(WRITE "${src}/high/views/Show.cpp" "#include \"high/Doc.h\"\nint Show() { return Doc(); }\n")
# A ".." that stays within what the folder sees is no offence.
file(WRITE "${src}/high/outputs/Out.cpp" "#include \"../../mid/Mid.h\"\nint Out() { return Mid(); }\n")
file(WRITE "${src}/support/Helper.h" "#pragma once\n")
foreach(output Text Wave)
  file(WRITE "${src}/high/outputs/${output}Output.h" "#pragma once\nint ${output}();\n")
  file(WRITE "${src}/high/outputs/${output}Output.cpp"
       "#include \"high/outputs/${output}Output.h\"\n#include \"mid/Mid.h\"\nint ${output}() { return Mid(); }\n")
endforeach()

# A launcher named by the build, as ccache would be.
file(WRITE "${WORK}/launcher.sh" "#!/bin/sh\necho \"$*\" >> \"${launched}\"\nexec \"$@\"\n")
file(CHMOD "${WORK}/launcher.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_CXX_COMPILER_LAUNCHER=${WORK}/launcher.sh
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the probe project does not configure:\n${out}")
endif()

function(build expect_success what)
  set(keep_going -k 0)
  if(NOT GENERATOR MATCHES "Ninja")
    set(keep_going -k)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${bin} -- ${keep_going} RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: the build failed:\n${out}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "${what}: the build succeeded:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

build(TRUE "sound includes")
file(READ "${launched}" runs)
if(NOT runs MATCHES "low/Low.cpp" OR NOT runs MATCHES "high/outputs/Out.cpp")
  message(FATAL_ERROR "the build's own launcher did not run the compiles:\n${runs}")
endif()

# <file> <text> <the report expected>
set(low_mid "low may not include mid (low sees only low)")
set(cases
  "low/Up.cpp" "#include \"mid/Mid.h\"\n" "low/Up.cpp includes mid/Mid.h: ${low_mid}"
  "low/Dots.cpp" "#include \"../mid/Mid.h\"\n" "low/Dots.cpp includes mid/Mid.h: ${low_mid}"
  "low/Comment.cpp" "#/**/include \"../mid/Mid.h\"\n" "low/Comment.cpp includes mid/Mid.h: ${low_mid}"
  "low/Digraph.cpp" "%:include \"../mid/Mid.h\"\n" "low/Digraph.cpp includes mid/Mid.h: ${low_mid}"
  "low/Splice.cpp" "#inc\\\nlude \"../mid/Mid.h\"\n" "low/Splice.cpp includes mid/Mid.h: ${low_mid}"
  "low/Macro.cpp" "#define PROBE_HEADER \"../mid/Mid.h\"\n#include PROBE_HEADER\n"
                  "low/Macro.cpp includes mid/Mid.h: ${low_mid}"
  "low/Absolute.cpp" "#include \"${src}/mid/Mid.h\"\n" "low/Absolute.cpp includes mid/Mid.h: ${low_mid}"
  "low/Bridge.h" "#pragma once\n#include \"../mid/Mid.h\"\n" ""
  "low/Through.cpp" "#include \"low/Bridge.h\"\n"
                    "low/Through.cpp includes mid/Mid.h through low/Bridge.h: ${low_mid}"
  "low/Root.cpp" "#include \"support/Helper.h\"\n"
                 "low/Root.cpp includes support/Helper.h: low may not include support (low sees only low)"
  "mid/Sideways.cpp" "#include \"side/Side.h\"\n"
                     "mid/Sideways.cpp includes side/Side.h: mid may not include side (mid sees only low, mid)"
  "high/outputs/Doc.cpp" "#include \"high/Doc.h\"\n"
      "high/outputs/Doc.cpp includes high/Doc.h: only high/High.cpp, high/views may include the document (high/Doc.h)"
  "high/outputs/View.cpp" "#include \"../View.h\"\n"
      "high/outputs/View.cpp includes high/Doc.h through high/View.h: only high/High.cpp, high/views may include"
  "high/Beside.cpp" "#include \"high/View.h\"\n"
      "high/Beside.cpp includes high/Doc.h through high/View.h: only high/High.cpp, high/views may include"
  "mid/Asks.cpp" "#include \"low/Shell.h\"\n"
      "mid/Asks.cpp includes low/Shell.h: mid may not include the shell (low/Shell.h): its caller asks the user"
  "mid/AsksThrough.cpp" "#include \"../low/Asking.h\"\n"
      "mid/AsksThrough.cpp includes low/Shell.h through low/Asking.h: mid may not include the shell"
  "high/outputs/WaveOutputParts.cpp" "#include \"high/outputs/TextOutput.h\"\n"
      "high/outputs/WaveOutputParts.cpp includes high/outputs/TextOutput.h: high/outputs/WaveOutput* may not include another output (high/outputs/NewOutput.h, high/outputs/TextOutput.h)"
  # An output that did not exist when the project was configured.
  "high/outputs/NewOutput.cpp" "#include \"high/outputs/TextOutput.h\"\n"
      "high/outputs/NewOutput.cpp includes high/outputs/TextOutput.h: high/outputs/NewOutput* may not include another output (high/outputs/TextOutput.h, high/outputs/WaveOutput.h): outputs share nothing")

set(written "")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR t "${i} + 1")
  list(GET cases ${i} file)
  list(GET cases ${t} text)
  file(WRITE "${src}/${file}" "${text}")
  list(APPEND written "${src}/${file}")
endforeach()

build(FALSE "every way around the layers")
set(missing "")
foreach(i RANGE 0 ${last} 3)
  math(EXPR e "${i} + 2")
  list(GET cases ${e} expected)
  if(expected STREQUAL "")
    continue()
  endif()
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND missing "not reported: ${expected}\n")
  endif()
endforeach()
# The guard, not the compiler, stopped it, and no sound source was refused.
if(out MATCHES "No such file|error:|(Low|Mid|Side|High|Out|Show|side/Asks|TextOutput|WaveOutput)\\.cpp includes")
  string(APPEND missing "a report other than the guard's, or of a sound source\n")
endif()
if(missing)
  message(FATAL_ERROR "${missing}the build said:\n${out}")
endif()

file(REMOVE ${written})
build(TRUE "mended")
