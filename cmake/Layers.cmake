# One static library per folder, linked in layer order. A folder's library
# may read the headers of its own folder and of the folders below it, and no
# others. Every compile of a folder's targets runs through the layer guard
# (LayerGuard.py, the targets' compiler launcher, ahead of any launcher the
# build names, ccache say): it checks every file the compiler read, as the
# compiler's dependency file names it, so no spelling of an include goes
# around it, and it fails the compile naming the rule broken ("engine may not
# include ui"). sorvale_reserve_includes keeps headers for some sources only;
# sorvale_forbid_includes keeps them from some places.
#
# The folder libraries are gathered in two interface libraries, sorvale_core
# (every folder) and sorvale_gui (every folder's wx faces), for the programs,
# tests, benches and fuzz targets, which see the whole tree.

set(SORVALE_LAYER_GUARD ${CMAKE_CURRENT_LIST_DIR}/LayerGuard.py)
# The system's python3 ahead of any shim on the PATH: it starts at every compile.
# Its edits check every folder again (its digest is in the compile commands).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SORVALE_LAYER_GUARD})
find_program(SORVALE_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)

add_library(sorvale_core INTERFACE)
target_include_directories(sorvale_core INTERFACE ${PROJECT_SOURCE_DIR})
add_library(sorvale_gui INTERFACE)

# sorvale_folder_view(<folder> [BELOW <folder>...]): notes the folders a
# folder sits on. The folder sees itself, the given folders and what they see.
function(sorvale_folder_view folder)
  cmake_parse_arguments(ARG "" "" "BELOW" ${ARGN})
  set(visible ${folder})
  foreach(below ${ARG_BELOW})
    get_property(seen GLOBAL PROPERTY SORVALE_SEES_${below})
    if(NOT seen)
      message(FATAL_ERROR "${folder} sits on ${below}, which has no library yet")
    endif()
    list(APPEND visible ${seen})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY SORVALE_SEES_${folder} ${visible})
  set_property(GLOBAL APPEND PROPERTY SORVALE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY SORVALE_FOLDER_DIR_${folder} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# A rule of headers for the guard, in out: {"what": what, "headers": [...],
# placesKey: [...]}, the headers and places given as lists.
function(sorvale_include_rule out what headers placesKey places)
  string(JSON rule SET "{}" what "\"${what}\"")
  foreach(key headers ${placesKey})
    if(key STREQUAL "headers")
      set(values ${headers})
    else()
      set(values ${places})
    endif()
    set(list "[]")
    set(index 0)
    foreach(value ${values})
      string(JSON list SET "${list}" ${index} "\"${value}\"")
      math(EXPR index "${index} + 1")
    endforeach()
    string(JSON rule SET "${rule}" ${key} "${list}")
  endforeach()
  set(${out} "${rule}" PARENT_SCOPE)
endfunction()

# sorvale_reserve_includes(<what> <header>... FOR <place>...): the given
# headers (paths from the root, wildcards allowed) are read, directly or
# through others, only by the sources of the places (folders or parts of one,
# "app/drivers", or patterns of names, "app/MainFrame*"); the guard reports
# any other source that reads them: "only <places> may include <what>".
function(sorvale_reserve_includes what)
  cmake_parse_arguments(ARG "" "" "FOR" ${ARGN})
  if(NOT ARG_FOR OR NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sorvale_reserve_includes(${what}) needs headers and the places FOR which they are")
  endif()
  sorvale_include_rule(rule "${what}" "${ARG_UNPARSED_ARGUMENTS}" for "${ARG_FOR}")
  set_property(GLOBAL APPEND PROPERTY SORVALE_RESERVED_INCLUDES "${rule}")
endfunction()

# sorvale_forbid_includes(<what> <header>... IN <place>... BECAUSE <why>):
# the sources of the places (as above) read none of the given headers,
# directly or through others, though their folder sees them; the guard
# reports "<places> may not include <what> (<headers>): <why>".
function(sorvale_forbid_includes what)
  cmake_parse_arguments(ARG "" "BECAUSE" "IN" ${ARGN})
  if(NOT ARG_IN OR NOT ARG_UNPARSED_ARGUMENTS OR NOT ARG_BECAUSE)
    message(FATAL_ERROR "sorvale_forbid_includes(${what}) needs headers, the places IN which and BECAUSE")
  endif()
  sorvale_include_rule(rule "${what}" "${ARG_UNPARSED_ARGUMENTS}" in "${ARG_IN}")
  string(JSON rule SET "${rule}" why "\"${ARG_BECAUSE}\"")
  set_property(GLOBAL APPEND PROPERTY SORVALE_FORBIDDEN_INCLUDES "${rule}")
endfunction()

# sorvale_forbid_includes_between(<what> <pattern> BECAUSE <why>): the
# sources the pattern finds (a path from the root, app/outputs/*Output.cpp),
# looked for again at every build so that a new one is under the rule as
# soon as it exists, read none of each other's headers: the sources of the
# folder named <stem>* read no <other stem>.h there.
function(sorvale_forbid_includes_between what pattern)
  cmake_parse_arguments(ARG "" "BECAUSE" "" ${ARGN})
  if(NOT ARG_BECAUSE)
    message(FATAL_ERROR "sorvale_forbid_includes_between(${what}) needs BECAUSE")
  endif()
  file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${pattern})
  get_filename_component(folder ${pattern} DIRECTORY)
  set(stems)
  foreach(file ${found})
    get_filename_component(stem ${file} NAME_WE)
    list(APPEND stems ${stem})
  endforeach()
  foreach(stem ${stems})
    set(others ${stems})
    list(REMOVE_ITEM others ${stem})
    if(NOT others)
      continue()
    endif()
    list(TRANSFORM others PREPEND ${folder}/)
    list(TRANSFORM others APPEND .h)
    sorvale_forbid_includes("${what}" ${others} IN ${folder}/${stem}* BECAUSE "${ARG_BECAUSE}")
  endforeach()
endfunction()

# The wx settings every face library compiles and links with.
function(sorvale_wx_library target)
  target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(${target} PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES})
endfunction()

# sorvale_folder_library([BELOW <folder>...]), called in a folder's
# CMakeLists.txt: the library sorvale_<folder> of the folder's toolkit-free
# sources (every .cpp below it except under wx/ and main/), linked with the
# libraries of the given folders; and sorvale_<folder>_wx of its wx/ faces,
# when it has any, linked with the folder's library and the face libraries
# of the folders below.
function(sorvale_folder_library)
  cmake_parse_arguments(ARG "" "" "BELOW" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  sorvale_folder_view(${folder} BELOW ${ARG_BELOW})

  set(below_libraries)
  set(below_faces)
  foreach(below ${ARG_BELOW})
    get_property(library GLOBAL PROPERTY SORVALE_LIBRARY_${below})
    get_property(faces GLOBAL PROPERTY SORVALE_FACES_${below})
    list(APPEND below_libraries ${library})
    list(APPEND below_faces ${faces})
  endforeach()
  list(REMOVE_DUPLICATES below_faces)

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(core_srcs)
  set(face_srcs)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel MATCHES "^wx/")
      list(APPEND face_srcs ${src})
    elseif(NOT rel MATCHES "(^|/)(wx|main)/")
      list(APPEND core_srcs ${src})
    endif()
  endforeach()

  set(library sorvale_${folder})
  add_library(${library} STATIC ${core_srcs})
  sorvale_warnings(${library})
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC ${below_libraries})
  sorvale_precompile(${library})
  set_property(GLOBAL PROPERTY SORVALE_LIBRARY_${folder} ${library})
  set_property(GLOBAL APPEND PROPERTY SORVALE_CORE_LIBRARIES ${library})

  if(face_srcs)
    set(faces sorvale_${folder}_wx)
    add_library(${faces} STATIC ${face_srcs})
    sorvale_warnings(${faces})
    sorvale_wx_library(${faces})
    target_include_directories(${faces} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${faces} PUBLIC ${library} ${below_faces})
    sorvale_precompile(${faces} TOOLKIT)
    set_property(GLOBAL PROPERTY SORVALE_FACES_${folder} ${faces})
    set_property(GLOBAL APPEND PROPERTY SORVALE_GUI_LIBRARIES ${faces})
  else()
    set_property(GLOBAL PROPERTY SORVALE_FACES_${folder} ${below_faces})
  endif()
endfunction()

# After the last folder: the rules the guard reads, every target a folder
# defines compiled through the guard, and the aggregates, highest layer first.
function(sorvale_gather_folder_libraries)
  get_property(folders GLOBAL PROPERTY SORVALE_FOLDERS)
  string(JSON rules SET "{}" root "\"${PROJECT_SOURCE_DIR}\"")
  # What the build writes (precompiled headers, unity sources) is no layer's.
  string(JSON rules SET "${rules}" skip "[\"${PROJECT_BINARY_DIR}\"]")
  string(JSON rules SET "${rules}" folders "{}")
  foreach(folder ${folders})
    get_property(seen GLOBAL PROPERTY SORVALE_SEES_${folder})
    list(SORT seen)
    list(JOIN seen "\",\"" seen)
    string(JSON rules SET "${rules}" folders ${folder} "[\"${seen}\"]")
  endforeach()
  get_property(reserved GLOBAL PROPERTY SORVALE_RESERVED_INCLUDES)
  list(JOIN reserved "," reserved)
  string(JSON rules SET "${rules}" reserve "[${reserved}]")
  get_property(forbidden GLOBAL PROPERTY SORVALE_FORBIDDEN_INCLUDES)
  list(JOIN forbidden "," forbidden)
  string(JSON rules SET "${rules}" forbid "[${forbidden}]")
  set(rules_file ${PROJECT_BINARY_DIR}/layers.json)
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}\n")
  # A change of the rules changes the compile commands, so every folder's
  # sources are checked again.
  string(MD5 digest "${rules}")
  file(MD5 ${SORVALE_LAYER_GUARD} guard_digest)

  foreach(folder ${folders})
    get_property(dir GLOBAL PROPERTY SORVALE_FOLDER_DIR_${folder})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      foreach(lang C CXX)
        get_target_property(next ${target} ${lang}_COMPILER_LAUNCHER)
        if(NOT next)
          set(next "")
        endif()
        list(LENGTH next count)
        set_property(TARGET ${target} PROPERTY ${lang}_COMPILER_LAUNCHER
          ${SORVALE_PYTHON} -S -E ${SORVALE_LAYER_GUARD} ${rules_file}:${digest}:${guard_digest}
          ${folder} ${count} ${next})
      endforeach()
    endforeach()
  endforeach()
  get_property(core GLOBAL PROPERTY SORVALE_CORE_LIBRARIES)
  get_property(gui GLOBAL PROPERTY SORVALE_GUI_LIBRARIES)
  list(REVERSE core)
  list(REVERSE gui)
  target_link_libraries(sorvale_core INTERFACE ${core})
  target_link_libraries(sorvale_gui INTERFACE ${gui} sorvale_core)
endfunction()
