# flatland_discover_tests(<target>
#                         [TEST_PREFIX <prefix>] [TEST_SUFFIX <suffix>]
#                         [EXTRA_ARGS <argument>...]
#                         [PROPERTIES <name> <value>...]
#                         [DISCOVERY_MODE POST_BUILD|PRE_TEST]
#                         [DISCOVERY_TIMEOUT <seconds>])
#
# Adds one CTest test for each test of a flatland test program (an executable built on
# flatland::harness or flatland::harness_main), found by running the program with `--list`.
# Call it where testing is enabled (after enable_testing() in the same or a parent directory).
#
#   TEST_PREFIX, TEST_SUFFIX  the CTest test of test N is named <prefix>N<suffix>
#   EXTRA_ARGS         arguments given to every test's command before `--exact -- N`; not given
#                      to the listing
#   PROPERTIES         test properties set on every added test, as set_tests_properties takes
#                      them; tests the program marks ignored are also DISABLED
#   DISCOVERY_MODE     POST_BUILD (default): list after every link of the target, so that a
#                      listing failure fails the build where it was caused and ctest starts
#                      without running the program. PRE_TEST: list when ctest starts, and again
#                      only after the program changed; for programs that cannot run at build
#                      time. In both modes ctest lists itself when no current listing is there:
#                      the discovery's arguments changed since, or the last one failed.
#   DISCOVERY_TIMEOUT  seconds the listing may take (default 5); past that it fails
#
# Test names reach ctest exactly, whatever characters they hold but a line feed. The other
# values are taken as given too, except that generator expressions in them are evaluated, as in
# add_test's COMMAND.
#
# A listing that crashes, ends with a status other than 0 or times out fails the build
# (POST_BUILD) or the ctest run (PRE_TEST), with the program's output in the message.
include_guard(GLOBAL)
# Functions keep the policies of their definition, whatever the calling project sets.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/flatlandBracketArgument.cmake")

# Appends `set(_flatland_<name> <value>)` to the code in `code_variable`.
function(_flatland_append_setting code_variable name value)
    _flatland_bracket_argument(quoted "${value}")
    set(${code_variable} "${${code_variable}}set(_flatland_${name} ${quoted})\n" PARENT_SCOPE)
endfunction()

# Every value given here reaches generated CMake code: as bracket arguments (see
# flatlandBracketArgument.cmake), each exactly as given. The arguments are read one by one from
# ARGV<n> rather than through cmake_parse_arguments, whose lists would split a value such as
# "a;b" or merge "x[" with the values after it.
function(flatland_discover_tests target)
    if(NOT TARGET "${target}")
        message(FATAL_ERROR "flatland_discover_tests: no target named '${target}'")
    endif()
    get_target_property(target_type "${target}" TYPE)
    if(NOT target_type STREQUAL "EXECUTABLE")
        message(FATAL_ERROR "flatland_discover_tests: '${target}' is not an executable")
    endif()

    set(TEST_PREFIX "")
    set(TEST_SUFFIX "")
    set(DISCOVERY_MODE "POST_BUILD")
    set(DISCOVERY_TIMEOUT 5)
    set(argument_code "")
    set(property_code "")
    set(property_words 0)
    set(section "")
    set(awaited_value "")
    if(ARGC GREATER 1)
        math(EXPR last_index "${ARGC} - 1")
        foreach(index RANGE 1 ${last_index})
            set(word "${ARGV${index}}")
            if(NOT awaited_value STREQUAL "")
                set(${awaited_value} "${word}")
                set(awaited_value "")
            elseif(word MATCHES "^(TEST_PREFIX|TEST_SUFFIX|DISCOVERY_MODE|DISCOVERY_TIMEOUT)$")
                set(awaited_value "${word}")
                set(section "")
            elseif(word MATCHES "^(EXTRA_ARGS|PROPERTIES)$")
                set(section "${word}")
            elseif(section STREQUAL "")
                message(FATAL_ERROR "flatland_discover_tests: unexpected argument '${word}'")
            else()
                _flatland_bracket_argument(quoted "${word}")
                if(section STREQUAL "EXTRA_ARGS")
                    string(APPEND argument_code " ${quoted}")
                else()
                    string(APPEND property_code " ${quoted}")
                    math(EXPR property_words "${property_words} + 1")
                endif()
            endif()
        endforeach()
    endif()
    if(NOT awaited_value STREQUAL "")
        message(FATAL_ERROR "flatland_discover_tests: ${awaited_value} needs a value")
    endif()
    if(NOT DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
        message(FATAL_ERROR "flatland_discover_tests: DISCOVERY_MODE is '${DISCOVERY_MODE}', "
                            "should be POST_BUILD or PRE_TEST")
    endif()
    if(NOT DISCOVERY_TIMEOUT MATCHES "^[0-9]+(\\.[0-9]+)?$" OR DISCOVERY_TIMEOUT MATCHES "^[0.]+$")
        message(FATAL_ERROR "flatland_discover_tests: DISCOVERY_TIMEOUT is "
                            "'${DISCOVERY_TIMEOUT}', should be a number of seconds above 0")
    endif()
    math(EXPR odd_property_words "${property_words} % 2")
    if(odd_property_words)
        message(FATAL_ERROR "flatland_discover_tests: PROPERTIES takes pairs of a property name "
                            "and its value")
    endif()

    # Several calls for one target (say, with different arguments) each get their own files.
    get_property(calls GLOBAL PROPERTY _flatland_discovery_calls_${target})
    if(NOT calls)
        set(calls 0)
    endif()
    math(EXPR calls "${calls} + 1")
    set_property(GLOBAL PROPERTY _flatland_discovery_calls_${target} ${calls})
    set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests")
    if(calls GREATER 1)
        string(APPEND stem "_${calls}")
    endif()

    # A multi-configuration generator builds one program per configuration: each has its own
    # files, and ctest picks those of its -C configuration.
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
        set(config_part "-$<CONFIG>")
    else()
        set(config_part "")
    endif()
    set(parameters_file "${stem}_parameters${config_part}.cmake")

    # The program's path is known only when the build system is generated, too late to choose a
    # bracket for it, so it gets a file of its own that the discovery reads as it is.
    file(GENERATE OUTPUT "${stem}_executable${config_part}.txt"
         CONTENT "$<TARGET_FILE:${target}>")
    set(parameters "# flatland_discover_tests(${target}): what its discovery needs.\n")
    _flatland_append_setting(parameters target "${target}")
    _flatland_append_setting(parameters executable_file "${stem}_executable${config_part}.txt")
    _flatland_append_setting(parameters tests_file "${stem}${config_part}.cmake")
    _flatland_append_setting(parameters test_prefix "${TEST_PREFIX}")
    _flatland_append_setting(parameters test_suffix "${TEST_SUFFIX}")
    _flatland_append_setting(parameters test_arguments "${argument_code}")
    _flatland_append_setting(parameters test_properties "${property_code}")
    _flatland_append_setting(parameters discovery_timeout "${DISCOVERY_TIMEOUT}")
    # Rewritten only when its text changes, so that its time tells ctest when to list again.
    file(GENERATE OUTPUT "${parameters_file}" CONTENT "${parameters}")

    set(discovery_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/flatlandAddTests.cmake")
    if(DISCOVERY_MODE STREQUAL "POST_BUILD")
        add_custom_command(TARGET "${target}" POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DFLATLAND_DISCOVERY_PARAMETERS=${parameters_file}"
                    -P "${discovery_script}"
            COMMENT "Listing the tests of ${target}"
            VERBATIM)
    endif()

    # ctest includes this file when it starts: it adds the listed tests, listing them first when
    # needed. ctest names the configuration it tests in CTEST_CONFIGURATION_TYPE.
    _flatland_bracket_argument(script_argument "${discovery_script}")
    if(multi_config)
        _flatland_bracket_argument(head "${stem}_parameters-")
        set(parameters_argument "\"\${_flatland_parameters}\"")
        string(CONCAT include_code "string(CONCAT _flatland_parameters ${head}"
                      " \"\${CTEST_CONFIGURATION_TYPE}\" [[.cmake]])\n")
    else()
        _flatland_bracket_argument(parameters_argument "${parameters_file}")
        set(include_code "")
    endif()
    string(APPEND include_code
           "include(${script_argument})\n"
           "_flatland_register_discovered_tests(${parameters_argument})\n")
    set(include_file "${stem}_include.cmake")
    file(WRITE "${include_file}" "${include_code}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

cmake_policy(POP)
