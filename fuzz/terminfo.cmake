# The fuzz target of the terminfo reader and string expansion; fuzz/CMakeLists.txt includes
# this file. The console sources are compiled into the target itself so that they carry the
# fuzzer's coverage instrumentation.
add_executable(terminfo_fuzzer
    ${CMAKE_CURRENT_LIST_DIR}/terminfo_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/runner/io_error.cpp
    ${PROJECT_SOURCE_DIR}/runner/console/escape_sequence_channel.cpp
    ${PROJECT_SOURCE_DIR}/runner/console/terminfo_entry.cpp
    ${PROJECT_SOURCE_DIR}/runner/console/terminfo_expansion.cpp)
target_include_directories(terminfo_fuzzer PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_options(terminfo_fuzzer PRIVATE
    -Wall -Wextra -Wpedantic -g -fsanitize=fuzzer,address,undefined)
target_link_options(terminfo_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
