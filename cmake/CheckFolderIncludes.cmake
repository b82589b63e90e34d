# cmake -DFOLDER=<folder> [-DROOT=<tree>] [-DSTAMP=<file>] -P CheckFolderIncludes.cmake
#
# Fails when a source of the folder includes a header by a path that can
# leave the folder's view of the layers (cmake/Layers.cmake): a ".." part
# (resolved beside the including file, or through the view's links into the
# tree), an absolute path, or a name made by a macro, which cannot be
# checked. Each offence is reported as "<file>:<line>: ...", the file
# relative to ROOT. On success STAMP, when given, is written.

if(NOT FOLDER OR NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "CheckFolderIncludes: FOLDER '${FOLDER}' is not a folder")
endif()
if(NOT ROOT)
  get_filename_component(ROOT "${FOLDER}" DIRECTORY)
endif()

if(STAMP)
  file(REMOVE "${STAMP}")
endif()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${FOLDER}/*.h" "${FOLDER}/*.hpp" "${FOLDER}/*.hh" "${FOLDER}/*.inc" "${FOLDER}/*.ipp"
  "${FOLDER}/*.cpp" "${FOLDER}/*.cc" "${FOLDER}/*.cxx" "${FOLDER}/*.c")
list(SORT sources)

set(offences 0)
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  # Most files have nothing to look at.
  if(NOT text MATCHES "#[ \t]*(include|import)")
    continue()
  endif()
  # One list item per line: the characters that mean something to CMake's
  # lists (";", "\", "[" and "]") go first, so that no line joins another.
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  file(RELATIVE_PATH shown "${ROOT}" "${source}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*(include|include_next|import)([ \t]+|[\"<])(.*)$")
      continue()
    endif()
    set(directive "${CMAKE_MATCH_1}")
    set(operand "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    string(STRIP "${operand}" operand)
    # (Each MATCHES sets the captures anew, the failed ones too.)
    set(path "")
    if(operand MATCHES "^\"([^\"]*)\"")
      set(path "${CMAKE_MATCH_1}")
    elseif(operand MATCHES "^<([^>]*)>")
      set(path "${CMAKE_MATCH_1}")
    endif()
    if(path STREQUAL "")
      set(cause "names its header through a macro")
    elseif(path MATCHES "(^|/)\\.\\.(/|$)")
      set(cause "goes up with \"..\"")
    elseif(path MATCHES "^/")
      set(cause "is an absolute path")
    else()
      set(cause "")
    endif()
    if(cause)
      message("${shown}:${number}: #${directive} ${operand} ${cause}: "
              "name the header from the root of the tree (#include \"<folder>/<Header>.h\")")
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

if(offences GREATER 0)
  file(RELATIVE_PATH folderShown "${ROOT}" "${FOLDER}")
  message(FATAL_ERROR "${folderShown}/: ${offences} include(s) can leave the folder's view of the layers")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
