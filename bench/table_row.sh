# Sourced by the benchmark scripts: one row of the table that scripts/bench.sh prints,
#   | measure | flatland | baseline | ratio | target | met |
#
# table_row <measure> <flatland> <baseline> <seconds|kilobytes> <target ratio or -> [<peer>]
# Seconds are shown to the millisecond, kilobytes as megabytes, the baseline followed by the
# peer's name when there is one. The ratio is flatland / baseline; a row meets its target when
# the ratio, as shown to two decimals, is at most it.
table_row() {
    awk -v measure="$1" -v flatland="$2" -v baseline="$3" -v unit="$4" -v target="$5" \
        -v peer="${6:-}" 'BEGIN {
        if (unit == "kilobytes") {
            shown_flatland = sprintf("%.1f MB", flatland / 1024)
            shown_baseline = sprintf("%.1f MB", baseline / 1024)
        } else {
            shown_flatland = sprintf("%.3f s", flatland)
            shown_baseline = sprintf("%.3f s", baseline)
        }
        if (peer != "") {
            shown_baseline = shown_baseline " (" peer ")"
        }
        # Both at zero (below the clock resolution, as in smoke runs) count as equal.
        ratio = baseline > 0 ? flatland / baseline : (flatland > 0 ? 1e9 : 1)
        shown_ratio = sprintf("%.2f", ratio)
        if (target == "-") {
            met = "-"
        } else {
            met = shown_ratio + 0 <= target + 0 ? "yes" : "no"
            target = "<= " target
        }
        printf "| %s | %s | %s | %s | %s | %s |\n", measure, shown_flatland, shown_baseline,
               shown_ratio, target, met
    }'
}
