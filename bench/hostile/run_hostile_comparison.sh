#!/usr/bin/env bash
# Runs the same misbehaving test (see misbehaviour.hpp), between tests that pass and fail, under
# flatland in-process, flatland isolated, GoogleTest, Catch2 and doctest, each writing its JUnit
# XML report to a relative path, every run bounded in time, and prints a markdown table: for each
# misbehaviour, what each framework's run came to.
#
#   run_hostile_comparison.sh <build dir> [--smoke]
#
# A cell holds the exit status (or "hung" when the bound killed the run), the report (missing,
# invalid XML, or valid with how many of the four other tests it holds), whether the tests
# after the misbehaving one ran, and whether a test ran twice (the run went on in a second
# process, which ends with a report of its own). Which tests ran comes from the trace files the
# tests write themselves, whatever became of the output. Processes that a run leaves behind are
# found by a variable of its own and killed. With --smoke only two quick misbehaviours run, and
# the script fails unless flatland's isolated runs end as the table says they must.
# Needs bash, coreutils (timeout), grep and xmllint (libxml2-utils).
set -euo pipefail

usage() {
    echo "usage: $0 <build dir> [--smoke]" >&2
    exit 2
}

[[ $# -ge 1 && $# -le 2 ]] || usage
programs=$(cd "$1" && pwd)/bench/hostile
smoke=false
if [[ $# -eq 2 ]]; then
    [[ $2 == --smoke ]] || usage
    smoke=true
fi

bound=10        # seconds before a run counts as hung
time_limit=3    # FLATLAND_TEST_TIMEOUT of the isolated runs
if $smoke; then
    cases=(exit_0 control_characters)
else
    cases=(exit_0 underscore_exit_0 segfault abort sigkill hang control_characters chdir
        close_stdout descriptor_limit fork)
fi
frameworks=(flatland flatland_isolated gtest catch2 doctest)

program_of() {
    case $1 in
        flatland*) echo "$programs/flatland-hostile-comparison" ;;
        *) echo "$programs/$1-hostile-comparison" ;;
    esac
}
for framework in flatland gtest; do
    if [[ ! -x $(program_of $framework) ]]; then
        echo "$0: $(program_of $framework) is missing (build the benchmarks)" >&2
        exit 1
    fi
done
command -v xmllint >/dev/null || {
    echo "$0: xmllint is missing (package libxml2-utils)" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

describe_case() {
    case $1 in
        exit_0) echo '`exit(0)`' ;;
        underscore_exit_0) echo '`_exit(0)`' ;;
        segfault) echo 'null dereference (SIGSEGV)' ;;
        abort) echo '`abort()`' ;;
        sigkill) echo 'SIGKILL to itself' ;;
        hang) echo 'hang' ;;
        control_characters) echo 'control characters, invalid UTF-8 in output and message' ;;
        chdir) echo '`chdir("/")`' ;;
        close_stdout) echo '`close(1)`' ;;
        descriptor_limit) echo 'RLIMIT_NOFILE lowered to 3' ;;
        fork) echo '`fork()`, the child returns from the test' ;;
    esac
}

# kill_marked <marker>: kills every process whose environment holds the marker.
kill_marked() {
    local environ pid
    for environ in $(grep -l -a -F -- "$1" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        kill -KILL "${pid%/environ}" 2>/dev/null || true
    done
}

# run_case <framework> <case>: one bounded run; prints its cell.
run_case() {
    local framework=$1 case=$2
    local program
    program=$(program_of "$framework")
    if [[ ! -x $program ]]; then
        echo "not installed"
        return
    fi
    local run_dir
    run_dir=$(mktemp -d "$work/run.XXXXXX")
    local report marker
    report="report-${run_dir##*.}.xml"
    marker="FLATLAND_HOSTILE_RUN=${run_dir##*/}-$$"
    local command=()
    case $framework in
        flatland) command=(env "XML_OUTPUT_FILE=$report" "$program" --test-threads 1) ;;
        flatland_isolated)
            command=(env "XML_OUTPUT_FILE=$report" FLATLAND_TEST_ISOLATION=process
                "FLATLAND_TEST_TIMEOUT=$time_limit" "$program" --test-threads 1)
            ;;
        gtest) command=("$program" "--gtest_output=xml:$report") ;;
        catch2) command=("$program" -r junit -o "$report") ;;
        doctest) command=("$program" -r=junit "--out=$report") ;;
    esac
    local status=0
    (cd "$run_dir" && env "$marker" "FLATLAND_HOSTILE_CASE=$case" \
        "FLATLAND_HOSTILE_TRACE_FILE=$run_dir/trace" \
        timeout -k 2 "$bound" "${command[@]}" </dev/null >"$run_dir/out" 2>"$run_dir/err") \
        2>/dev/null || status=$?  # without the shell's line for a process a signal ended
    kill_marked "$marker"

    local cell
    if ((status == 124)); then
        cell="hung, killed at $bound s"
    elif ((status == 0)); then
        cell="**exit 0, reads as success**"
    elif ((status > 128)); then
        cell="killed by SIG$(kill -l $((status - 128)))"
    else
        cell="exit $status"
    fi

    local stray=""
    if [[ -e /$report ]]; then
        stray=" (written to /)"
        rm -f "/$report"
    fi
    if [[ -f $run_dir/$report ]]; then
        if xmllint --noout "$run_dir/$report" 2>/dev/null; then
            local others
            others=$(xmllint --xpath "count(//testcase[starts-with(@name, 'a_before') or \
                starts-with(@name, 'z_after')])" "$run_dir/$report")
            cell+="; XML valid, $others/4 others"
        else
            cell+="; **XML invalid**"
        fi
    else
        cell+="; **no XML**$stray"
    fi

    local trace=$run_dir/trace
    if grep -q '^z_after_passes ' "$trace" 2>/dev/null &&
        grep -q '^z_after_fails ' "$trace" 2>/dev/null; then
        cell+="; later tests ran"
    else
        cell+="; later tests lost"
    fi
    if [[ -f $trace && -n $(cut -d' ' -f1 "$trace" | sort | uniq -d) ]]; then
        cell+="; **tests ran twice (a second run and report)**"
    fi
    echo "$cell"
}

version_of() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null | sed 's/[-~+].*$//' || echo "?"
}

failed=false
echo "| misbehaviour | flatland in-process | flatland isolated | GoogleTest $(version_of libgtest-dev) | Catch2 $(version_of catch2) | doctest $(version_of doctest-dev) |"
echo "|---|---|---|---|---|---|"
for case in "${cases[@]}"; do
    row="| $(describe_case "$case") |"
    for framework in "${frameworks[@]}"; do
        cell=$(run_case "$framework" "$case")
        row+=" $cell |"
        if $smoke && [[ $framework == flatland_isolated &&
            $cell != "exit 101; XML valid, 4/4 others; later tests ran" ]]; then
            failed=true
        fi
    done
    echo "$row"
done
if $failed; then
    echo "$0: flatland's isolated runs did not keep the run whole" >&2
    exit 1
fi
