/*
 * Turns a command line and the harness's environment variables into run options, a help request or
 * an error. The words are first split into options and free arguments; a help request is answered
 * next, before option values are validated. Validation then works through the options in a fixed
 * order and returns the first problem it meets, so moving a step can change which error a user
 * sees. Variables are read during validation, so the same words can give different results in
 * different environments.
 */
#include "cli/command_line.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "cli/environment.hpp"
#include "cli/help_screen.hpp"
#include "cli/number_reader.hpp"
#include "cli/retries_variable.hpp"
#include "cli/shard_variables.hpp"
#include "cli/time_threshold_variable.hpp"
#include "cli/word_parser.hpp"

namespace flatland::harness::detail {
namespace {

// Checked in this order when the gate is closed.
constexpr std::array gated_flags{OptionId::ForceRunInProcess, OptionId::ExcludeShouldPanic,
                                 OptionId::IncludeIgnored, OptionId::ReportTime,
                                 OptionId::EnsureTime};

std::string gate_message(OptionId flag) {
    return "The \"" + std::string(option_spec(flag).long_name) +
           "\" flag is only accepted with \"-Z unstable-options\"";
}

// Called only when --report-time or --ensure-time is given, so either one is enough to have the
// thresholds read.
TimeOptions read_time_options(const ParsedWords& parsed) {
    TimeOptions time;
    const bool report_time = parsed.has(OptionId::ReportTime);
    time.enforce_limits = parsed.has(OptionId::EnsureTime);
    // Enforced limits alone show their durations coloured.
    time.colored =
        report_time ? parsed.value(OptionId::ReportTime) == "colored" : time.enforce_limits;
    // Each threshold's present value is passed in beside the name of its variable, and the result
    // replaces it.
    time.unit = read_time_threshold(unit_time_variable, time.unit);
    time.integration = read_time_threshold(integration_time_variable, time.integration);
    time.documentation = read_time_threshold(documentation_time_variable, time.documentation);
    return time;
}

ParseResult validate(const ParsedWords& parsed) {
    RunOptions options;

    bool gate_open = false;
    // An unknown -Z value is an error even when no gated flag is used.
    if (const auto unstable = parsed.value(OptionId::Unstable)) {
        if (*unstable != "unstable-options") {
            return OptionError{"Unrecognized option to `Z`"};
        }
        gate_open = true;
    }
    if (!gate_open) {
        // The order of the array decides, not that of the command line: with --ensure-time before
        // --force-run-in-process, the message names the latter.
        for (const OptionId flag : gated_flags) {
            if (parsed.has(flag)) {
                return OptionError{gate_message(flag)};
            }
        }
    }

    if (parsed.has(OptionId::ReportTime) || parsed.has(OptionId::EnsureTime)) {
        options.time_options = read_time_options(parsed);
    }

    const bool include_ignored = parsed.has(OptionId::IncludeIgnored);
    const bool only_ignored = parsed.has(OptionId::Ignored);
    // Must come before the mapping below, which would otherwise let --include-ignored win
    // silently.
    if (include_ignored && only_ignored) {
        return OptionError{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    options.run_ignored = include_ignored ? RunIgnored::Include
                          : only_ignored  ? RunIgnored::Only
                                          : RunIgnored::Normal;

    options.nocapture = parsed.has(OptionId::Nocapture) || nocapture_requested_by_environment();

    if (const auto threads = parsed.value(OptionId::TestThreads)) {
        const auto number = read_unsigned(*threads);
        if (const auto* error = std::get_if<NumberError>(&number)) {
            return OptionError{"argument for --test-threads must be a number > 0 (error: " +
                               std::string(error->reason) + ")"};
        }
        const std::uint64_t count = std::get<std::uint64_t>(number);
        // 0 reads as a valid number, so it has to be refused separately.
        if (count == 0) {
            return OptionError{"argument for --test-threads must not be 0"};
        }
        options.test_threads = count;
    }

    // \"auto\" passes through all three comparisons and leaves the option at its initial value.
    if (const auto color = parsed.value(OptionId::Color)) {
        if (*color == "always") {
            options.color = ColorChoice::Always;
        } else if (*color == "never") {
            options.color = ColorChoice::Never;
        } else if (*color != "auto") {
            return OptionError{"argument for --color must be auto, always, or never (was " +
                               *color + ")"};
        }
    }

    // An explicit --format beats --quiet: `--quiet --format pretty` is pretty.
    if (const auto format = parsed.value(OptionId::Format)) {
        if (*format == "pretty") {
            options.format = ReportFormat::Pretty;
        } else if (*format == "terse") {
            options.format = ReportFormat::Terse;
        } else if (*format == "json") {
            // Only this value of --format is unstable, so it is checked here and not through
            // gated_flags.
            if (!gate_open) {
                return OptionError{
                    "The \"json\" format is only accepted with \"-Z unstable-options\""};
            }
            options.format = ReportFormat::Json;
        } else {
            return OptionError{"argument for --format must be pretty, terse, or json (was " +
                               *format + ")"};
        }
    } else if (parsed.has(OptionId::Quiet)) {
        options.format = ReportFormat::Terse;
    }

    options.filters = parsed.free_arguments;
    // Checked after the free arguments are taken, so a single filter on the command line is enough
    // to set the runner's aside.
    if (options.filters.empty()) {
        // A test runner's filter (Bazel's --test_filter) stands in for the command line's.
        if (auto runner_filter = read_text_variable(test_filter_variable)) {
            options.filters.push_back(std::move(*runner_filter));
        }
    }
    options.list = parsed.has(OptionId::List);
    options.exact = parsed.has(OptionId::Exact);
    options.force_run_in_process = parsed.has(OptionId::ForceRunInProcess);
    options.exclude_expected_failure = parsed.has(OptionId::ExcludeShouldPanic);
    options.bench_mode = parsed.has(OptionId::Bench);
    // --bench alone switches tests off, --bench with --test runs both, and without --bench tests
    // run whether or not --test is given.
    options.run_tests = !options.bench_mode || parsed.has(OptionId::Test);
    options.logfile = parsed.value(OptionId::Logfile);
    options.show_output = parsed.has(OptionId::ShowOutput);
    // Every occurrence of --skip adds an entry, in the order given. The dereference relies on each
    // occurrence having a value.
    for (const auto& skip : parsed.occurrences[index_of(OptionId::Skip)]) {
        options.skip.push_back(*skip);
    }

    auto shard = read_shard_variables();
    // The shard, retries and isolation readers return either a setting or an error text, and the
    // text becomes this parse's error.
    if (auto* error = std::get_if<std::string>(&shard)) {
        return OptionError{std::move(*error)};
    }
    options.shard = std::get<std::optional<Shard>>(shard);

    options.test_threads_text = read_text_variable(test_threads_variable);
    options.test_stack_size = stack_size_from(read_text_variable(min_stack_variable));
    // An empty value counts as unset, so that `XML_OUTPUT_FILE=` turns the report off.
    if (auto path = read_text_variable(xml_output_file_variable); path && !path->empty()) {
        options.junit_path = std::move(path);
    }
    options.shard_status_file = read_text_variable(shard_status_file_variable);
    options.premature_exit_file = read_text_variable(premature_exit_file_variable);
    // An unset variable is an empty optional, which never equals \"true\"; any other spelling,
    // such as \"1\", leaves annotations off too.
    options.github_annotations = read_text_variable(github_actions_variable) == "true";
    auto retries = retries_from(read_text_variable(retries_variable));
    if (auto* error = std::get_if<std::string>(&retries)) {
        return OptionError{std::move(*error)};
    }
    options.retries = std::get<std::uint64_t>(retries);
    if (const auto ordinal = read_text_variable(death_child_variable)) {
        // Set by the harness itself; a value it did not write is no death check's.
        const auto number = read_unsigned(*ordinal);
        // A value that is not a number is passed over without an error, unlike a bad
        // --test-threads.
        if (const auto* value = std::get_if<std::uint64_t>(&number)) {
            options.death_check_child = *value;
        }
    }
    auto isolation = isolation_from(read_text_variable(isolation_variable),
                                    read_text_variable(timeout_variable));
    if (auto* error = std::get_if<std::string>(&isolation)) {
        return OptionError{std::move(*error)};
    }
    options.isolation = std::get<IsolationSettings>(std::move(isolation));
    // Only the variable's presence counts; its value is not looked at.
    options.isolated_worker = read_text_variable(worker_variable).has_value();
    for (const char* name : {"TERM", "TERMINFO", "TERMINFO_DIRS", "HOME", "MSYSCON"}) {
        // Paths and terminal names are bytes: taken as they are, not as text.
        if (const char* value = std::getenv(name)) {
            options.terminal_variables.emplace(name, value);
        }
    }
    return options;
}

}  // namespace

ParseResult parse_options(std::span<const std::string_view> words) {
    // The first word is the invocation name and no argument. The empty case is kept apart because
    // subspan(1) needs at least one word.
    const auto arguments = words.empty() ? words : words.subspan(1);
    auto parsed = parse_words(arguments);
    if (auto* error = std::get_if<OptionError>(&parsed)) {
        return std::move(*error);
    }
    const auto& accepted = std::get<ParsedWords>(parsed);
    // Words that parse_words rejects have already returned an error, but values are still
    // unchecked: `--help --test-threads 0` shows the help screen.
    if (accepted.has(OptionId::Help)) {
        // A help option means there are words, so the invocation name is there too.
        return HelpRequested{help_screen(words.front())};
    }
    ParseResult result = validate(accepted);
    // Only accepted options record the arguments, which leave out the invocation name; an error
    // passes through unchanged.
    if (auto* options = std::get_if<RunOptions>(&result)) {
        options->arguments.assign(arguments.begin(), arguments.end());
    }
    return result;
}

}  // namespace flatland::harness::detail
