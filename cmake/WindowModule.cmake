# One image of the program: the windows are a module the program loads only
# when there is a display, and the module holds the faces alone. The code
# and the program-wide objects of the folder libraries (the shell, the
# clock, the trace file, the MAT library's handles, the dialog runners) are
# the program's, which exports what the faces take from them
# (WindowImports.py), so each exists once in a running program and a run
# without a display never loads the toolkit.

set(SORVALE_WINDOW_IMPORTS ${CMAKE_CURRENT_LIST_DIR}/WindowImports.py)

# sorvale_window_module(<module> <program> <source>...): the module of the
# given sources, linked with every folder's faces and the toolkit but with
# no folder library, and the program linking and exporting what the module
# takes from them. Called after the last folder's library.
function(sorvale_window_module module program)
  get_property(faces GLOBAL PROPERTY SORVALE_GUI_LIBRARIES)
  get_property(core GLOBAL PROPERTY SORVALE_CORE_LIBRARIES)
  list(REVERSE faces)

  add_library(${module} MODULE ${ARGN})
  sorvale_warnings(${module})
  target_include_directories(${module} PRIVATE ${PROJECT_SOURCE_DIR})
  # The faces' archives by their files: the folder libraries they are
  # linked with stay out, and their symbols stay undefined here.
  set(archives)
  foreach(library ${faces})
    list(APPEND archives $<TARGET_FILE:${library}>)
  endforeach()
  target_link_libraries(${module} PRIVATE -Wl,--start-group ${archives} -Wl,--end-group)
  sorvale_wx_library(${module})
  add_dependencies(${module} ${faces})
  # Its calls to its own functions go straight to them, not through the
  # procedure linkage table.
  target_link_options(${module} PRIVATE -Wl,-Bsymbolic-functions)

  set(imports ${CMAKE_BINARY_DIR}/window-imports)
  set(core_archives)
  foreach(library ${core})
    list(APPEND core_archives $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_command(OUTPUT ${imports}.list ${imports}.rsp
    COMMAND ${SORVALE_PYTHON} ${SORVALE_WINDOW_IMPORTS} ${CMAKE_NM} $<TARGET_FILE:${module}> ${imports}
            ${core_archives}
    DEPENDS ${SORVALE_WINDOW_IMPORTS} ${module} ${core}
    COMMENT "Listing what the window module takes from the program"
    VERBATIM)
  add_custom_target(${module}_imports DEPENDS ${imports}.list ${imports}.rsp)
  add_dependencies(${program} ${module}_imports)
  # As one word, so no compiler driver reads the file as its own options.
  target_link_options(${program} PRIVATE -Wl,@${imports}.rsp)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${imports}.list ${imports}.rsp)
endfunction()
