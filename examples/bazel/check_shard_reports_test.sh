#!/usr/bin/env bash
# Shows that check_shard_reports.sh accepts a correct set of shard reports and names each fault
# it exists to catch: a lost, repeated, misplaced, failed, unlisted or wrongly skipped test, a
# missing or unreadable report, totals that disagree with the test cases, and the one-case
# report Bazel writes itself for a program that writes none.
set -euo pipefail

checker="$(cd "$(dirname "$0")" && pwd)/check_shard_reports.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "${scratch}"' EXIT

# Sorted, as the program lists them; a name outside any namespace has no classname.
cat >"${scratch}/listing" <<'EOF'
alpha::nested::three: test
alpha::one: test
alpha::two: test
beta::four: test
beta::skipped_five: test
plain: test
EOF
ignored=beta::skipped_five

# The run the listing implies, one "shard name outcome" line per test case.
correct_run='1 alpha::nested::three passed
2 alpha::one passed
3 alpha::two passed
1 beta::four passed
2 beta::skipped_five skipped
3 plain passed'

# Writes one JUnit report per shard for the run read from standard input.
write_reports() {
    local dir="$1" shard shard_name name outcome class tests failures skipped
    rm -rf "${dir}"
    local run
    run="$(cat)"
    for shard in 1 2 3; do
        shard_name="${dir}/shard_${shard}_of_3"
        mkdir -p "${shard_name}"
        tests=0 failures=0 skipped=0
        local cases=""
        while read -r case_shard name outcome; do
            [ "${case_shard}" = "${shard}" ] || continue
            class=""
            [[ "${name}" != *::* ]] || class="${name%::*}"
            cases+="    <testcase classname=\"${class}\" name=\"${name##*::}\" time=\"0.001\">"
            case "${outcome}" in
                failed)
                    cases+='<failure message="assertion failed: x"/>'
                    failures=$((failures + 1))
                    ;;
                skipped)
                    cases+='<skipped/>'
                    skipped=$((skipped + 1))
                    ;;
            esac
            cases+=$'</testcase>\n'
            tests=$((tests + 1))
        done <<<"${run}"
        cat >"${shard_name}/test.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="${tests}" failures="${failures}" errors="0" skipped="${skipped}" time="0.01">
  <testsuite name="example_tests" tests="${tests}" failures="${failures}" errors="0"
             skipped="${skipped}" time="0.01">
${cases}  </testsuite>
</testsuites>
EOF
    done
}

failed=0
# expect LABEL EXPECTED_OUTPUT: runs the checker on ${scratch}/reports; an empty EXPECTED_OUTPUT
# means the reports must pass, anything else is a line the checker must print as it fails.
expect() {
    local label="$1" expected="$2" status=0
    "${checker}" "${scratch}/listing" 3 "${scratch}/reports" "${ignored}" \
        >"${scratch}/out" 2>&1 || status=$?
    if [ -z "${expected}" ]; then
        [ "${status}" -eq 0 ] || {
            echo "FAILED: ${label}: rejected (status ${status}): $(cat "${scratch}/out")" >&2
            failed=$((failed + 1))
        }
    elif [ "${status}" -ne 1 ] || ! grep -qF -- "${expected}" "${scratch}/out"; then
        echo "FAILED: ${label}: status ${status}, expected 1 and \"${expected}\"," \
            "got: $(cat "${scratch}/out")" >&2
        failed=$((failed + 1))
    fi
}

# Each fault: a label, a sed script applied to the correct run, and what the checker must say.
faults=(
    "lost test|/alpha::two/d|alpha::two: listed, but in no shard's report"
    "repeated test|\$a 3 beta::four passed|beta::four: reported 2 times, by shards 1 3"
    "misplaced test|s/^1 beta::four/2 beta::four/|beta::four: ran in shard 2, belongs to shard 1"
    "failed test|s/one passed/one failed/|one: failed (assertion failed: x) in shard 2, should have"
    "ignored test that ran|s/five skipped/five passed/|five: passed in shard 2, should have skipped"
    "unlisted test|\$a 2 gamma::extra passed|gamma::extra: reported by shard 2, but not in the"
)

write_reports "${scratch}/reports" <<<"${correct_run}"
expect "correct run" ""

for fault in "${faults[@]}"; do
    IFS='|' read -r label script message <<<"${fault}"
    sed -e "${script}" <<<"${correct_run}" | write_reports "${scratch}/reports"
    expect "${label}" "${message}"
done

write_reports "${scratch}/reports" <<<"${correct_run}"
rm "${scratch}/reports/shard_3_of_3/test.xml"
expect "missing report" "shard 3: no report at"

write_reports "${scratch}/reports" <<<"${correct_run}"
echo '<testsuites><testsuite>' >"${scratch}/reports/shard_2_of_3/test.xml"
expect "truncated report" "shard 2: ${scratch}/reports/shard_2_of_3/test.xml is not well-formed XML"

write_reports "${scratch}/reports" <<<"${correct_run}"
sed -i 's/<testsuites tests="2"/<testsuites tests="3"/' "${scratch}/reports/shard_1_of_3/test.xml"
expect "wrong total" 'shard 1: the report states tests="3", its test cases make 2'

# What Bazel writes when the program writes no report: one case named after the target.
write_reports "${scratch}/reports" <<<"${correct_run}"
cat >"${scratch}/reports/shard_1_of_3/test.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites>
  <testsuite name="example_tests" tests="1" failures="0" errors="0">
    <testcase name="example_tests" status="run" duration="0" time="0"></testcase>
  </testsuite>
</testsuites>
EOF
expect "report written by Bazel" "example_tests: reported by shard 1, but not in the program's list"

if ((failed > 0)); then
    echo "check_shard_reports_test: ${failed} case(s) failed" >&2
    exit 1
fi
echo "check_shard_reports_test: the checker accepts a correct run and names" \
    "$((${#faults[@]} + 4)) kinds of fault"
