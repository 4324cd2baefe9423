// A test program whose listing goes wrong as DISCOVERY_FAILURE says: `crash` aborts it,
// `duplicate` hands the harness two tests of one name (an error at start, status 101), `hang`
// never finishes it. Unset, the program lists and runs its one test as any other. Each failure
// writes a line first, which the discovery's error message must show.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

#include <flatland/harness.hpp>

namespace {

using flatland::harness::TestDescriptor;

void passes() {}

constexpr TestDescriptor only_test{.name = "failures::only_test", .function = &passes};
constexpr const TestDescriptor* table[] = {&only_test};
constexpr const TestDescriptor* duplicate_table[] = {&only_test, &only_test};

bool lists(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--list") {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* variable = std::getenv("DISCOVERY_FAILURE");
    const std::string_view failure = variable == nullptr ? "" : variable;
    if (failure == "duplicate") {
        std::cout << "listing_failures: two tests share a name" << std::endl;
        return flatland::harness::run_main(argc, argv, duplicate_table);
    }
    if (lists(argc, argv) && failure == "crash") {
        std::cout << "listing_failures: about to crash" << std::endl;
        std::abort();
    }
    if (lists(argc, argv) && failure == "hang") {
        std::cout << "listing_failures: about to hang" << std::endl;
        // Long past any discovery timeout, yet bounded.
        std::this_thread::sleep_for(std::chrono::seconds(120));
    }
    return flatland::harness::run_main(argc, argv, table);
}
