/*
 * An explicit colour choice wins; otherwise colour needs captured output and a terminal on
 * standard output, so pipes stay plain.
 */
#include "cli/color_choice.hpp"

#include <unistd.h>

namespace flatland::harness::detail {

bool use_color(const RunOptions& options) {
    switch (options.color) {
        case ColorChoice::Always:
            return true;
        case ColorChoice::Never:
            return false;
        case ColorChoice::Auto:
            break;
    }
    return !options.nocapture && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace flatland::harness::detail
