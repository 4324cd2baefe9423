/*
 * Runs one test or benchmark and turns whatever ends it into a TestEnding. call_test_function
 * empties the thread's recorded failure, runs the function through call_and_catch, then takes the
 * record again, which overrides the ending found there. Exceptions other than CheckFailure are
 * reported on std::cerr before their ending is returned.
 */
#include "execution/call_boundary.hpp"

#include <cxxabi.h>

#include <exception>
#include <iostream>
#include <optional>
#include <typeinfo>

#include <flatland/check.hpp>
#include <flatland/failure.hpp>

#include "checks_internal.hpp"

namespace flatland::harness::detail {
namespace {

void write_report(std::string_view message, core::Location where) {
    const std::string report =
        core::detail::failure_report(message, where, core::detail::backtrace_mode());
    std::cerr.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cerr.flush();
    // Resets the error state that a failed write leaves, which would otherwise make the stream
    // drop all later output.
    std::cerr.clear();
}

struct BenchCall {
    BenchFn function;
    Bencher* bencher;
};

// The boundary passes on a single context pointer, so function and bencher travel together in a
// BenchCall on the caller's stack.
void call_bench(void* context) {
    const auto* call = static_cast<const BenchCall*>(context);
    call->function(*call->bencher);
}

void call_through_boundary(const TestFunction& function, Bencher& bencher) {
    if (const auto* test = std::get_if<TestFn>(&function)) {
        core::detail::call_with_backtrace_boundary(*test);
    } else {
        BenchCall call{std::get<BenchFn>(function), &bencher};
        core::detail::call_with_backtrace_boundary(&call_bench, &call);
    }
}

// How the function ended, before the failures its non-fatal checks recorded are considered.
TestEnding call_and_catch(const TestFunction& function, Bencher& bencher,
                          core::Location test_location) {
    try {
        call_through_boundary(function, bencher);
        return TestEnding{};
    } catch (const core::CheckFailure& failure) {
        core::detail::failure_handled();
        return TestEnding{false, failure.message(), {}, failure.where()};
    } catch (const std::exception&) {
        // Has to happen inside the catch block, while the exception is still the current one.
        std::string text = "uncaught exception " + core::detail::describe_current_exception();
        write_report(text, test_location);
        return TestEnding{false, std::move(text), {}};
    } catch (...) {
        std::string text = "uncaught exception " + core::detail::describe_current_exception();
        write_report(text, test_location);
        // Null when the exception being handled is not a C++ one, hence the fallback name.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return TestEnding{false, std::nullopt,
                          type != nullptr ? core::detail::demangled_name(*type) : "unknown"};
    }
}

}  // namespace

TestEnding call_test_function(const TestFunction& function, Bencher& bencher,
                              core::Location test_location) {
    // A test starts with no recorded failure, whatever a previous test on this thread left.
    static_cast<void>(core::detail::take_recorded_failure());
    TestEnding ending = call_and_catch(function, bencher, test_location);
    // Looked at even after a normal return: a test whose non-fatal check failed and which then ran
    // to its end becomes a failure here. If it threw afterwards, the exception's ending is
    // replaced as well.
    if (std::optional<core::detail::RecordedFailure> recorded =
            core::detail::take_recorded_failure()) {
        // The first failure decides the message, whether or not a later one ended the test.
        ending = TestEnding{false, std::move(recorded->message), {}, recorded->where};
    }
    return ending;
}

}  // namespace flatland::harness::detail
