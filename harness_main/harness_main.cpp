// main() for a program whose tests register themselves (flatland::harness_main).

#include <flatland/harness.hpp>

int main(int argc, char** argv) {
    return flatland::harness::run_main(argc, argv, flatland::harness::registered_tests());
}
