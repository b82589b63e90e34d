# One static library per folder, linked in layer order. A folder's library
# sees the headers of its own folder and of the folders below it, and no
# others: its include directory in the build tree holds one link per folder
# it may see, so an include of a folder above it is not found. An include
# that would go around that view (a path with "..", which the compiler also
# resolves beside the including file) fails the build: every build checks
# the folder's sources before it compiles them (CheckFolderIncludes.cmake).
#
# The folder libraries are gathered in two interface libraries, sorvale_core
# (every folder) and sorvale_gui (every folder's wx faces), for the programs,
# tests, benches and fuzz targets, which see the whole tree.

set(SORVALE_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckFolderIncludes.cmake)

add_library(sorvale_core INTERFACE)
target_include_directories(sorvale_core INTERFACE ${PROJECT_SOURCE_DIR})
add_library(sorvale_gui INTERFACE)

# sorvale_folder_view(<folder> <out-var> [BELOW <folder>...]): makes the
# include directory of a folder that sits on the given folders and returns
# its path. The folder sees itself, the given folders and what they see.
function(sorvale_folder_view folder out_var)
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

  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  # Links of an earlier layout go first.
  file(GLOB entries LIST_DIRECTORIES true ${view}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_SYMLINK ${entry} AND NOT name IN_LIST visible)
      file(REMOVE ${entry})
    endif()
  endforeach()
  foreach(name ${visible})
    if(NOT IS_SYMLINK ${view}/${name})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${view}/${name} SYMBOLIC)
    endif()
  endforeach()
  sorvale_check_folder_includes(${folder})
  set(${out_var} ${view} PARENT_SCOPE)
endfunction()

# sorvale_check_folder_includes(<folder>): the target sorvale_<folder>_includes,
# which checks the includes of the folder's sources whenever one of them
# changes. sorvale_gather_folder_libraries makes every target of the folder
# wait for it.
function(sorvale_check_folder_includes folder)
  set(dir ${PROJECT_SOURCE_DIR}/${folder})
  set(patterns)
  foreach(extension h hpp hh inc ipp cpp cc cxx c)
    list(APPEND patterns ${dir}/*.${extension})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${dir} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${SORVALE_INCLUDE_CHECK}
    DEPENDS ${sources} ${SORVALE_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  add_custom_target(sorvale_${folder}_includes ALL DEPENDS ${stamp})
  set_property(GLOBAL APPEND PROPERTY SORVALE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY SORVALE_FOLDER_DIR_${folder} ${CMAKE_CURRENT_SOURCE_DIR})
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
  sorvale_folder_view(${folder} view BELOW ${ARG_BELOW})
  set_property(GLOBAL PROPERTY SORVALE_VIEW_${folder} ${view})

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
  target_include_directories(${library} PRIVATE ${view})
  target_link_libraries(${library} PUBLIC ${below_libraries})
  set_property(GLOBAL PROPERTY SORVALE_LIBRARY_${folder} ${library})
  set_property(GLOBAL APPEND PROPERTY SORVALE_CORE_LIBRARIES ${library})

  if(face_srcs)
    set(faces sorvale_${folder}_wx)
    add_library(${faces} STATIC ${face_srcs})
    sorvale_warnings(${faces})
    sorvale_wx_library(${faces})
    target_include_directories(${faces} PRIVATE ${view})
    target_link_libraries(${faces} PUBLIC ${library} ${below_faces})
    set_property(GLOBAL PROPERTY SORVALE_FACES_${folder} ${faces})
    set_property(GLOBAL APPEND PROPERTY SORVALE_GUI_LIBRARIES ${faces})
  else()
    set_property(GLOBAL PROPERTY SORVALE_FACES_${folder} ${below_faces})
  endif()
endfunction()

# After the last folder: every target a folder defines waits for the check
# of its includes, and the aggregates, highest layer first.
function(sorvale_gather_folder_libraries)
  get_property(folders GLOBAL PROPERTY SORVALE_FOLDERS)
  foreach(folder ${folders})
    get_property(dir GLOBAL PROPERTY SORVALE_FOLDER_DIR_${folder})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        add_dependencies(${target} sorvale_${folder}_includes)
      endif()
    endforeach()
  endforeach()
  get_property(core GLOBAL PROPERTY SORVALE_CORE_LIBRARIES)
  get_property(gui GLOBAL PROPERTY SORVALE_GUI_LIBRARIES)
  list(REVERSE core)
  list(REVERSE gui)
  target_link_libraries(sorvale_core INTERFACE ${core})
  target_link_libraries(sorvale_gui INTERFACE ${gui} sorvale_core)
endfunction()
