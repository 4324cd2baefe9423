# Sourced by the benchmark scripts: one row of the table that scripts/bench.sh prints,
#   | measure | flatland | baseline | ratio | target | met |
#
# table_row <measure> <flatland> <baseline> <unit> <target ratio or -> [<peer>]
# missing_peer_row <measure> <flatland> <unit> <peer> <target ratio or ->
# Units: seconds, shown to the millisecond; nanoseconds, to the hundredth; kilobytes, shown as
# megabytes. The baseline is followed by the peer's name when there is one; a peer that is not
# installed gets a row that says so. The ratio is flatland / baseline; a row meets its target
# when the ratio, as shown to two decimals, is at most it.

table_row_functions='
function shown(value, unit) {
    if (unit == "kilobytes") {
        return sprintf("%.1f MB", value / 1024)
    }
    return unit == "nanoseconds" ? sprintf("%.2f ns", value) : sprintf("%.3f s", value)
}
function shown_target(target) {
    return target == "-" ? "-" : "<= " target
}'

table_row() {
    awk -v measure="$1" -v flatland="$2" -v baseline="$3" -v unit="$4" -v target="$5" \
        -v peer="${6:-}" "$table_row_functions"'
    BEGIN {
        shown_baseline = shown(baseline, unit)
        if (peer != "") {
            shown_baseline = shown_baseline " (" peer ")"
        }
        # Both at zero (below the clock resolution, as in smoke runs) count as equal.
        ratio = baseline > 0 ? flatland / baseline : (flatland > 0 ? 1e9 : 1)
        shown_ratio = sprintf("%.2f", ratio)
        met = target == "-" ? "-" : (shown_ratio + 0 <= target + 0 ? "yes" : "no")
        printf "| %s | %s | %s | %s | %s | %s |\n", measure, shown(flatland, unit),
               shown_baseline, shown_ratio, shown_target(target), met
    }'
}

missing_peer_row() {
    awk -v measure="$1" -v flatland="$2" -v unit="$3" -v peer="$4" -v target="$5" \
        "$table_row_functions"'
    BEGIN {
        printf "| %s | %s | not installed (%s) | - | %s | - |\n", measure,
               shown(flatland, unit), peer, shown_target(target)
    }'
}
