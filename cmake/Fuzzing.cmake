# Fuzz build: clang only; every library is compiled with the coverage
# instrumentation of libFuzzer and the address and undefined-behaviour
# sanitizers, so that the targets in fuzz/ reach instrumented code wherever
# their input goes.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SORVALE_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
