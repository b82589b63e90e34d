# cmake -DCHECK=<CheckFolderIncludes.cmake> -DWORK=<scratch folder> -P IncludeCheckTest.cmake
#
# Each case writes a folder "engine" holding one source and runs the check
# over it: includes that can leave the folder's view are reported with their
# file and line, the others pass.

file(REMOVE_RECURSE "${WORK}")
set(failures 0)

# Lines before each include that CMake's lists would otherwise misread (a
# line continuation, brackets, semicolons): the include sits on line 5.
set(preamble "// probe\n#define PROBE(a) \\\n  a[1];\nchar probe[2];  // ]\n")

# check_case(<name> <file in engine/> <include line> <expected report or "">)
function(check_case name file include expected)
  set(root "${WORK}/${name}")
  file(WRITE "${root}/engine/${file}" "${preamble}${include}\nint probe_value = 1;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${root}/engine -DROOT=${root} -DSTAMP=${root}/checked -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(problem "")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0 OR NOT EXISTS "${root}/checked")
      set(problem "refused a sound include")
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    if(result EQUAL 0 OR EXISTS "${root}/checked")
      set(problem "passed")
    elseif(at EQUAL -1)
      set(problem "did not report \"${expected}\"")
    endif()
  endif()
  if(problem)
    message("FAIL ${name}: ${include}: the check ${problem}\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

set(up "goes up with \"..\"")
check_case(parent Probe.cpp "#include \"../ui/Rect.h\"" "engine/Probe.cpp:5: #include \"../ui/Rect.h\" ${up}")
check_case(dot_parent Probe.cpp "#include \"./../ui/Rect.h\"" "engine/Probe.cpp:5: #include \"./../ui/Rect.h\" ${up}")
check_case(from_subfolder wx/ProbeFace.cpp "#include \"../../ui/Rect.h\"" "engine/wx/ProbeFace.cpp:5:")
# Through the folder's own link in its view: <view>/engine/.. is the tree.
check_case(through_link Probe.cpp "#include \"engine/../ui/Rect.h\"" "engine/Probe.cpp:5:")
check_case(angle_brackets Probe.cpp "#include <../ui/ui/Rect.h>" "engine/Probe.cpp:5: #include <../ui/ui/Rect.h> ${up}")
check_case(spaced_in_header Probe.h "  #  include\t\"../ui/Rect.h\"" "engine/Probe.h:5:")
check_case(no_space Probe.cpp "#include\"../ui/Rect.h\"" "engine/Probe.cpp:5:")
check_case(include_next Probe.cpp "#include_next \"../ui/Rect.h\"" "engine/Probe.cpp:5: #include_next")
check_case(absolute Probe.cpp "#include \"/usr/include/ui/Rect.h\"" "engine/Probe.cpp:5: #include \"/usr/include/ui/Rect.h\" is an absolute path")
check_case(macro Probe.cpp "#include PROBE_HEADER" "engine/Probe.cpp:5: #include PROBE_HEADER names its header through a macro")

check_case(from_root Probe.cpp "#include \"engine/Probe.h\"  // not ../ui" "")
check_case(system Probe.cpp "#include <vector>" "")
check_case(commented Probe.cpp "// #include \"../ui/Rect.h\"" "")
check_case(dots_in_a_name Probe.cpp "#include \"engine/..Probe.h\"" "")

# Every offence of every file is reported, not only the first.
set(root "${WORK}/several")
file(WRITE "${root}/engine/A.cpp" "#include \"engine/A.h\"\n#include \"../ui/Rect.h\"\n")
file(WRITE "${root}/engine/wx/B.h" "#pragma once\n\n#include \"../../display/View.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${root}/engine -DROOT=${root} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
foreach(expected "engine/A.cpp:2:" "engine/wx/B.h:3:" "engine/: 2 include(s)")
  string(FIND "${out}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    message("FAIL several: \"${expected}\" not reported\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
