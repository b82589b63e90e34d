# libFuzzer target over map files: the reader, the definition pass and a walk
# of the data section. The recording/ and platform/ sources are compiled into
# the target itself so that they carry the fuzzer's instrumentation.
file(GLOB _map_fuzz_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/recording/*.cpp
  ${PROJECT_SOURCE_DIR}/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/engine/*.cpp)
add_executable(map_fuzz ${CMAKE_CURRENT_LIST_DIR}/map_fuzz.cpp ${_map_fuzz_sources})
target_compile_options(map_fuzz PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(map_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)

# Seed corpus writer (plain build): map_fuzz_seeds FOLDER
add_executable(map_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/map_fuzz_seeds.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/MapFileBuilder.cpp)
