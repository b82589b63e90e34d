# cmake -DLAYERS=<cmake folder of the tree> -DWORK=<scratch folder>
#       -DGENERATOR=<generator> -DCXX=<C++ compiler> -P BuildGuardTest.cmake
#
# A project of two folders, low <- high, built with the tree's layers: it
# builds while low names its headers from the root, and its build fails with
# the include check's report once a source of low includes "../high/High.h",
# which the compiler alone would find beside the including file.

file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/src")
set(bin "${WORK}/build")
file(WRITE "${src}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(LayerProbe CXX)
include(${LAYERS}/Warnings.cmake)
include(${LAYERS}/Layers.cmake)
add_subdirectory(low)
add_subdirectory(high)
sorvale_gather_folder_libraries()
")
file(WRITE "${src}/low/CMakeLists.txt" "sorvale_folder_library()\n")
file(WRITE "${src}/low/Low.h" "#pragma once\nint Low();\n")
set(low_source "#include \"low/Low.h\"\n\nint Low() { return 1; }\n")
file(WRITE "${src}/low/Low.cpp" "${low_source}")
file(WRITE "${src}/high/CMakeLists.txt" "sorvale_folder_library(BELOW low)\n")
file(WRITE "${src}/high/High.h" "#pragma once\nint High();\n")
file(WRITE "${src}/high/High.cpp" "#include \"high/High.h\"\n#include \"low/Low.h\"\n\nint High() { return Low() + 1; }\n")

execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the probe project does not configure:\n${out}")
endif()

function(build expect_success what)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${bin} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: the build failed:\n${out}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "${what}: the build succeeded:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

build(TRUE "sound includes")

# An edit of a source already built is checked again.
file(WRITE "${src}/low/Low.cpp" "#include \"../high/High.h\"\n${low_source}")
build(FALSE "low includes ../high/High.h")
string(FIND "${out}" "low/Low.cpp:1: #include \"../high/High.h\" goes up with \"..\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failed build does not name the file, line and include:\n${out}")
endif()
# The check, not the compiler, stopped it.
if(out MATCHES "error:")
  message(FATAL_ERROR "the compiler failed, not the check:\n${out}")
endif()

# Mended, it builds again.
file(WRITE "${src}/low/Low.cpp" "${low_source}")
build(TRUE "mended")
