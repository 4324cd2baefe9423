# The part of flatland_discover_tests that runs after configuration: it lists a test program's
# tests and writes the CTest code that adds one test per listed name.
#
# Run two ways, both with the parameters file that flatland_discover_tests generated:
# - by the post-build step, as `cmake -D FLATLAND_DISCOVERY_PARAMETERS=<file> -P <this file>`;
# - by ctest, whose include file for the test program includes this file and calls
#   _flatland_register_discovered_tests(<file>).
include_guard(GLOBAL)
# ctest reads its include files with no policies set; these functions run as CMake 3.25 defines.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/flatlandBracketArgument.cmake")

# A listing has one line per test, and a test's name may hold any character but a line feed.
# CMake lists split on ';', except after '\' and inside [...], so a listing cannot simply be cut
# into a list at its line feeds. Those three characters are replaced first with '@' escapes
# ('@' itself becoming "@a"): an encoded name is always exactly one list element. Names stay
# encoded while they are compared, and are decoded only to be written out.
function(_flatland_split_listing_lines out text)
    string(REPLACE "@" "@a" text "${text}")
    string(REPLACE "\\" "@b" text "${text}")
    string(REPLACE "[" "@o" text "${text}")
    string(REPLACE "]" "@c" text "${text}")
    string(REPLACE ";" "@s" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The reverse of the escapes above, "@a" last so that an escape's '@' is never taken for another.
function(_flatland_decode_name out name)
    string(REPLACE "@s" ";" name "${name}")
    string(REPLACE "@c" "]" name "${name}")
    string(REPLACE "@o" "[" name "${name}")
    string(REPLACE "@b" "\\" name "${name}")
    string(REPLACE "@a" "@" name "${name}")
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Indents a program's output under a heading of the error message.
function(_flatland_indent out text)
    string(STRIP "${text}" text)
    if(text STREQUAL "")
        set(text "(nothing)")
    endif()
    string(REPLACE "\n" "\n    " text "${text}")
    set(${out} "    ${text}" PARENT_SCOPE)
endfunction()

# Runs `executable` with the listing options in ARGN and sets `out` to its standard output. A
# listing that does not end with status 0 within `timeout` seconds (a crash, an error status, a
# hang) stops the discovery with all the program wrote: no tests are better guessed than wrong.
function(_flatland_run_listing out target executable timeout)
    # The test protocol's shard and filter variables would narrow the listing to a part of the
    # tests. They are unset while it runs and then put back, for the tests ctest runs next.
    set(protocol_variables TEST_TOTAL_SHARDS TEST_SHARD_INDEX TESTBRIDGE_TEST_ONLY)
    foreach(variable IN LISTS protocol_variables)
        if(DEFINED ENV{${variable}})
            set(saved_${variable} "$ENV{${variable}}")
            unset(ENV{${variable}})
        endif()
    endforeach()
    execute_process(
        COMMAND "${executable}" ${ARGN}
        TIMEOUT "${timeout}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    foreach(variable IN LISTS protocol_variables)
        if(DEFINED saved_${variable})
            set(ENV{${variable}} "${saved_${variable}}")
        endif()
    endforeach()
    if(NOT status STREQUAL "0")
        if(status MATCHES "^[0-9]+$")
            set(status "exit status ${status}")
        elseif(status MATCHES "timeout")
            string(APPEND status " (DISCOVERY_TIMEOUT ${timeout} s)")
        endif()
        _flatland_indent(output "${output}")
        _flatland_indent(errors "${errors}")
        string(JOIN " " command "${executable}" ${ARGN})
        # Indented lines reach the message as they are; the first one may be rewrapped.
        message(FATAL_ERROR
            "flatland_discover_tests could not list the tests of ${target}.\n"
            "  command: ${command}\n"
            "  result: ${status}\n"
            "  standard output:\n${output}\n"
            "  standard error:\n${errors}\n")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Sets `out` to the encoded names of a listing: one "<name>: test" or "<name>: benchmark" line
# per test, a blank line, then the count line "N tests, M benchmarks". Any other line, or a count
# that disagrees with the lines (a name with a line feed), is an error, not a wrong test.
function(_flatland_parse_listing out target listing)
    _flatland_split_listing_lines(lines "${listing}")
    # Only whole-list operations below: each is linear in the listing, where appending to a list
    # one element at a time copies it each time.
    list(FILTER lines EXCLUDE REGEX "^$")
    list(LENGTH lines line_count)
    if(line_count EQUAL 0)
        _flatland_indent(listing "${listing}")
        message(FATAL_ERROR
            "flatland_discover_tests: ${target} wrote a listing that is not one line per "
            "test followed by the count:\n${listing}\n")
    endif()
    list(POP_BACK lines count_line)
    set(names "${lines}")
    list(FILTER lines EXCLUDE REGEX "^.+: (test|benchmark)$")
    if(NOT lines STREQUAL "" OR NOT count_line MATCHES "^([0-9]+) tests?, ([0-9]+) benchmarks?$")
        # A line of another shape; a name without anything before ": test" is one too, since
        # no CTest test could run it on its own.
        list(FILTER lines INCLUDE REGEX "^: (test|benchmark)$")
        if(NOT lines STREQUAL "")
            message(FATAL_ERROR
                "flatland_discover_tests: ${target} lists a test without a name, which "
                "no CTest test can run on its own")
        endif()
        _flatland_indent(listing "${listing}")
        message(FATAL_ERROR
            "flatland_discover_tests: ${target} wrote a listing that is not one line per "
            "test followed by the count:\n${listing}\n")
    endif()
    math(EXPR listed_count "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
    list(LENGTH names name_count)
    if(NOT name_count EQUAL listed_count)
        _flatland_indent(listing "${listing}")
        message(FATAL_ERROR
            "flatland_discover_tests: ${target} listed ${name_count} test lines, but its count "
            "line says otherwise (a test name with a line break?):\n${listing}\n")
    endif()
    list(TRANSFORM names REPLACE "^(.+): (test|benchmark)$" "\\1")
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Lists the tests of the program named by the parameters file and writes the CTest code that adds
# them. Each test runs the program with the extra arguments, `--exact` and `--` before its name,
# so that the name is the filter even when it starts with '-'. Tests the program marks ignored
# are added disabled: ctest shows them as not run, as the program would.
function(_flatland_write_discovered_tests parameters)
    include("${parameters}")
    # A failed listing must not leave the tests of an earlier one behind.
    file(REMOVE "${_flatland_tests_file}")
    file(READ "${_flatland_executable_file}" executable)

    _flatland_run_listing(listing "${_flatland_target}" "${executable}"
                          "${_flatland_discovery_timeout}" --list)
    _flatland_parse_listing(names "${_flatland_target}" "${listing}")
    _flatland_run_listing(listing "${_flatland_target}" "${executable}"
                          "${_flatland_discovery_timeout}" --list --ignored)
    _flatland_parse_listing(ignored_names "${_flatland_target}" "${listing}")

    _flatland_bracket_argument(command "${executable}")
    string(APPEND command "${_flatland_test_arguments}")
    # One variable per ignored name: a lookup costs the same however many there are.
    foreach(encoded_name IN LISTS ignored_names)
        set("_flatland_ignored_${encoded_name}" TRUE)
    endforeach()
    # The code goes to the file in pieces of a bounded size: appending to one string that holds
    # all of it would copy everything written so far at every test.
    set(new_file "${_flatland_tests_file}.new")
    file(WRITE "${new_file}" "# The tests of ${_flatland_target}, written by flatland_discover_tests.\n")
    set(code "")
    set(tests_in_code 0)
    foreach(encoded_name IN LISTS names)
        _flatland_decode_name(name "${encoded_name}")
        _flatland_bracket_argument(test_name
                                   "${_flatland_test_prefix}${name}${_flatland_test_suffix}")
        _flatland_bracket_argument(filter "${name}")
        string(APPEND code "add_test(${test_name} ${command} --exact -- ${filter})\n")
        set(properties "${_flatland_test_properties}")
        if(DEFINED "_flatland_ignored_${encoded_name}")
            string(APPEND properties " DISABLED TRUE")
        endif()
        if(NOT properties STREQUAL "")
            # set_tests_properties takes a first argument PROPERTIES, however quoted, for its
            # keyword, and would set nothing.
            if("${_flatland_test_prefix}${name}${_flatland_test_suffix}" STREQUAL "PROPERTIES")
                message(FATAL_ERROR
                    "flatland_discover_tests: ctest cannot give properties to a test named "
                    "PROPERTIES; a TEST_PREFIX or TEST_SUFFIX would tell it apart")
            endif()
            string(APPEND code "set_tests_properties(${test_name} PROPERTIES${properties})\n")
        endif()
        math(EXPR tests_in_code "${tests_in_code} + 1")
        if(tests_in_code EQUAL 256)
            file(APPEND "${new_file}" "${code}")
            set(code "")
            set(tests_in_code 0)
        endif()
    endforeach()
    file(APPEND "${new_file}" "${code}")
    # Written whole, then moved into place: ctest never reads half a file.
    file(RENAME "${new_file}" "${_flatland_tests_file}")
endfunction()

# Adds the program's tests to the running ctest. The listing is made again first when the tests
# file is missing or older than the program or the parameters: always in PRE_TEST mode, and in
# POST_BUILD mode after the parameters changed without a new link. A program that is not built
# yet becomes one failing test that says so, instead of no tests at all.
function(_flatland_register_discovered_tests parameters)
    if(NOT EXISTS "${parameters}")
        message(FATAL_ERROR "flatland_discover_tests: no discovery parameters at ${parameters}; "
                            "a multi-configuration build tree needs ctest -C <configuration>")
    endif()
    include("${parameters}")
    file(READ "${_flatland_executable_file}" executable)
    if(NOT EXISTS "${executable}")
        add_test("${_flatland_target}_NOT_BUILT" "${executable}")
        return()
    endif()
    if(NOT EXISTS "${_flatland_tests_file}"
       OR "${executable}" IS_NEWER_THAN "${_flatland_tests_file}"
       OR "${parameters}" IS_NEWER_THAN "${_flatland_tests_file}")
        _flatland_write_discovered_tests("${parameters}")
    endif()
    include("${_flatland_tests_file}")
endfunction()

if(DEFINED FLATLAND_DISCOVERY_PARAMETERS)
    _flatland_write_discovered_tests("${FLATLAND_DISCOVERY_PARAMETERS}")
endif()

cmake_policy(POP)
