#pragma once

// Every environment variable that the harness reads, named in one place; the command line's
// reader (environment.hpp) reads them all, once. Each is a NUL-terminated literal, so `.data()`
// can go straight to std::getenv.

#include <array>
#include <string_view>

namespace flatland::harness::detail {

// Output capture off for any value but "0".
inline constexpr std::string_view nocapture_variable = "FLATLAND_TEST_NOCAPTURE";
// Number of tests run at once when the command line does not say.
inline constexpr std::string_view test_threads_variable = "FLATLAND_TEST_THREADS";
// Warn and critical times of each kind of test: "WARN,CRITICAL" in milliseconds.
inline constexpr std::string_view unit_time_variable = "FLATLAND_TEST_TIME_UNIT";
inline constexpr std::string_view integration_time_variable = "FLATLAND_TEST_TIME_INTEGRATION";
inline constexpr std::string_view documentation_time_variable = "FLATLAND_TEST_TIME_DOCTEST";
// Stack size in bytes of each test thread.
inline constexpr std::string_view min_stack_variable = "FLATLAND_MIN_STACK";
// How many more times a failed test runs.
inline constexpr std::string_view retries_variable = "FLATLAND_TEST_RETRIES";
// Where tests run: "thread" (in this process) or "process" (each in a worker process of its own).
inline constexpr std::string_view isolation_variable = "FLATLAND_TEST_ISOLATION";
// Seconds after which an isolated test's process group is killed; setting it isolates tests.
inline constexpr std::string_view timeout_variable = "FLATLAND_TEST_TIMEOUT";
// Internal: set in the child process of a death check to the number of the check to run.
inline constexpr std::string_view death_child_variable = "FLATLAND_TEST_DEATH_CHILD";
// Internal: set in a worker process of an isolated run, which takes its tests from its
// supervisor.
inline constexpr std::string_view worker_variable = "FLATLAND_TEST_WORKER";

// Read from the test protocol that Bazel sets and other runners follow (see the README's
// "Running in CI"):
// - sharding: this process runs test number i of the sorted selection when
//   i % TEST_TOTAL_SHARDS == TEST_SHARD_INDEX; the status file says that sharding is supported;
inline constexpr std::string_view total_shards_variable = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view shard_index_variable = "TEST_SHARD_INDEX";
inline constexpr std::string_view shard_status_file_variable = "TEST_SHARD_STATUS_FILE";
// - a file that exists from start to a normal end, so that a runner can tell a crash;
inline constexpr std::string_view premature_exit_file_variable = "TEST_PREMATURE_EXIT_FILE";
// - the filter when the command line gives none;
inline constexpr std::string_view test_filter_variable = "TESTBRIDGE_TEST_ONLY";
// - where to write the JUnit XML report of a run.
inline constexpr std::string_view xml_output_file_variable = "XML_OUTPUT_FILE";

// Set to "true" by GitHub Actions: failed tests are also written as the workflow's error
// annotations.
inline constexpr std::string_view github_actions_variable = "GITHUB_ACTIONS";

// Those of the harness's own that decide how a test runs in its process; a worker of an isolated
// run keeps them, so that its tests run as the in-process run's would.
inline constexpr std::array test_run_variables = {
    nocapture_variable,        test_threads_variable,       unit_time_variable,
    integration_time_variable, documentation_time_variable, min_stack_variable,
};

// All of the above, for tests that run the executables in an environment of their own, and for
// the processes that this program starts as itself.
inline constexpr std::array harness_variables = {
    nocapture_variable,
    test_threads_variable,
    unit_time_variable,
    integration_time_variable,
    documentation_time_variable,
    min_stack_variable,
    retries_variable,
    isolation_variable,
    timeout_variable,
    death_child_variable,
    worker_variable,
    total_shards_variable,
    shard_index_variable,
    shard_status_file_variable,
    premature_exit_file_variable,
    test_filter_variable,
    xml_output_file_variable,
    github_actions_variable,
};

}  // namespace flatland::harness::detail
