function(sorvale_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Adds the toolkit-free sources of the calling folder to sorvale_core
# (every .cpp below it, except those under wx/ and the program entry in app/main/).
function(sorvale_add_core_sources)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(kept)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(NOT rel MATCHES "(^|/)(wx|main)/")
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(srcs ${kept})
  if(srcs)
    target_sources(sorvale_core PRIVATE ${srcs})
  endif()
endfunction()

# Adds every .cpp under a wx/ subfolder of the subsystem folders to the GUI library.
function(sorvale_add_gui_sources target)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/platform/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/ui/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/app/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/dialogs/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/merging/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/postprocessing/wx/*.cpp
       ${PROJECT_SOURCE_DIR}/display/wx/*.cpp)
  target_sources(${target} PRIVATE ${srcs})
endfunction()
