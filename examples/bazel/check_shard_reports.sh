#!/usr/bin/env bash
# Checks the JUnit reports of a sharded test run against the program's own list of its tests:
# every listed test ran exactly once over all the shards, in the shard that the sharding rule
# gives it (the i-th test of the sorted list runs in shard i mod SHARDS), and passed, except the
# IGNORED ones, which must be reported as skipped. Prints each difference and exits with 1 if
# there is any.
#
#   check_shard_reports.sh LISTING SHARDS REPORT_DIR [IGNORED...]
#
# LISTING holds the output of `PROGRAM --list --format terse` ("name: test" lines, sorted);
# REPORT_DIR holds shard_<n>_of_<SHARDS>/test.xml, as in Bazel's bazel-testlogs/<target>.
set -euo pipefail

if (($# < 3)); then
    echo "usage: $0 LISTING SHARDS REPORT_DIR [IGNORED...]" >&2
    exit 2
fi
listing="$1"
shards="$2"
report_dir="$3"
shift 3

differences=0
differ() {
    echo "shard reports: $*" >&2
    differences=$((differences + 1))
}

# The shard (numbered from 1, as in Bazel's folder names) that each listed test belongs to.
declare -A home_shard=()
listed=()
while IFS= read -r line; do
    name="${line%: *}"
    [ -n "${name}" ] || continue
    home_shard["${name}"]=$((${#listed[@]} % shards + 1))
    listed+=("${name}")
done <"${listing}"
if ((${#listed[@]} == 0)); then
    differ "the list of tests in ${listing} is empty"
fi

declare -A ignored=()
for name in "$@"; do
    ignored["${name}"]=1
    [ -n "${home_shard[${name}]+listed}" ] ||
        differ "${name}: expected to be ignored, but not listed"
done

# One XPath expression's value in the current shard's report.
query() { xmllint --xpath "$1" "${report}"; }

# Each reported test's shards, one entry per report of it.
declare -A ran_in=()
for ((shard = 1; shard <= shards; shard++)); do
    report="${report_dir}/shard_${shard}_of_${shards}/test.xml"
    if [ ! -f "${report}" ]; then
        differ "shard ${shard}: no report at ${report}"
        continue
    fi
    if ! xmllint --noout "${report}" 2>/dev/null; then
        differ "shard ${shard}: ${report} is not well-formed XML"
        continue
    fi
    # One query per value would take seconds; each query here reads a row of '|'-separated values.
    IFS='|' read -r cases failed_cases skipped_cases stated_tests stated_failures stated_skipped \
        <<<"$(query "concat(count(//testcase), '|', count(//testcase[failure or error]), '|',
                            count(//testcase[skipped]), '|', /testsuites/@tests, '|',
                            /testsuites/@failures, '|', /testsuites/@skipped)")"
    # The totals the report states must agree with its test cases.
    for total in "tests:${stated_tests}:${cases}" "failures:${stated_failures}:${failed_cases}" \
        "skipped:${stated_skipped}:${skipped_cases}"; do
        IFS=: read -r attribute stated counted <<<"${total}"
        [ "${stated}" = "${counted}" ] ||
            differ "shard ${shard}: the report states ${attribute}=\"${stated}\"," \
                "its test cases make ${counted}"
    done
    for ((i = 1; i <= cases; i++)); do
        case_path="(//testcase)[${i}]"
        IFS='|' read -r class short failures skipped <<<"$(query "concat(${case_path}/@classname,
            '|', ${case_path}/@name, '|', count(${case_path}/failure | ${case_path}/error), '|',
            count(${case_path}/skipped))")"
        name="${class:+${class}::}${short}"
        if ((failures > 0)); then
            message="$(query "string((${case_path}/failure | ${case_path}/error)[1]/@message)")"
            outcome="failed (${message})"
        elif ((skipped > 0)); then
            outcome=skipped
        else
            outcome=passed
        fi
        ran_in["${name}"]+=" ${shard}"
        if [ -z "${home_shard[${name}]+listed}" ]; then
            differ "${name}: reported by shard ${shard}, but not in the program's list"
            continue
        fi
        expected=passed
        [ -z "${ignored[${name}]+yes}" ] || expected=skipped
        [ "${outcome}" = "${expected}" ] ||
            differ "${name}: ${outcome} in shard ${shard}, should have ${expected}"
    done
done

for name in "${listed[@]}"; do
    shards_of_test=(${ran_in[${name}]:-})
    if ((${#shards_of_test[@]} == 0)); then
        differ "${name}: listed, but in no shard's report"
    elif ((${#shards_of_test[@]} > 1)); then
        differ "${name}: reported ${#shards_of_test[@]} times, by shards${ran_in[${name}]}"
    elif ((shards_of_test[0] != home_shard[${name}])); then
        differ "${name}: ran in shard ${shards_of_test[0]}, belongs to shard ${home_shard[${name}]}"
    fi
done

if ((differences > 0)); then
    echo "shard reports: ${differences} difference(s) from the list of ${#listed[@]} tests" >&2
    exit 1
fi
echo "shard reports: ${#listed[@]} tests, each run once in its own of ${shards} shards," \
    "with the expected outcome"
