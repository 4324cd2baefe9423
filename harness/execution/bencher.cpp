/*
 * Passes the collected samples and `bytes` on to detail::bench_figures.
 */
#include <flatland/bencher.hpp>

#include "execution/bench_figures.hpp"

namespace flatland::harness {

BenchFigures Bencher::figures() const {
    return detail::bench_figures(samples_ns_, bytes);
}

}  // namespace flatland::harness
