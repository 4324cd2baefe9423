/*
 * Calls a test or benchmark function and turns however it ends into a TestEnding, so that
 * exceptions thrown by the function stop here. A failed check keeps its message, a std::exception
 * gives its what() text, and anything else gives only its type name. The last two are also
 * reported on standard error here, because no check has done so.
 */
#include "runner/execution/test_call.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <typeinfo>

#include <flatland/failure.hpp>

#include "core/backtrace.hpp"

namespace flatland::harness::detail {
namespace {

// Exceptions other than failed checks have no source location of their own.
constexpr core::Location unknown_location{"<unknown location>", 0, 0};

void write_report(std::string_view message) {
    // The report is built whole and written in one call. The clear() afterwards drops any error
    // state from a failed write, which would otherwise silence later output to std::cerr.
    const std::string report =
        core::detail::failure_report(message, unknown_location, core::detail::backtrace_mode());
    std::cerr.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cerr.flush();
    std::cerr.clear();
}

// Carries the function and its argument through the single void pointer that call_bench receives.
struct BenchCall {
    BenchFn function;
    Bencher* bencher;
};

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

}  // namespace

// Gives a real name only while an exception is being handled, so call it from inside a catch
// block.
std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        return "<unknown type>";
    }
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. A thrown int, for
    // example, has the raw name "i" and comes out as "int"; if demangling fails, the raw name is
    // used.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

TestEnding call_test_function(const TestFunction& function, Bencher& bencher) {
    try {
        call_through_boundary(function, bencher);
        return TestEnding{};
    } catch (const core::CheckFailure& failure) {
        core::detail::failure_handled();
        return TestEnding{false, failure.message(), {}};
    } catch (const std::exception& exception) {
        // Copied because the text goes into the result, which outlives the exception.
        std::string text = exception.what();
        write_report(text);
        return TestEnding{false, std::move(text), {}};
    } catch (...) {
        std::string type = current_exception_type_name();
        write_report("a value of type `" + type + "` was thrown");
        return TestEnding{false, std::nullopt, std::move(type)};
    }
}

}  // namespace flatland::harness::detail
