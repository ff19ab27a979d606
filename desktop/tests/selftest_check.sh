#!/usr/bin/env bash
# The program's self-test, end to end and without a display: it reports every capability, ends in
# "=> PASS" with exit status 0, and in verbose mode (the variable set, even empty) names each
# model on standard error.
#   selftest_check.sh PROGRAM
set -uo pipefail
prog=$1
fail() { echo "FAIL: $*"; exit 1; }
errf=$(mktemp)
trap 'rm -f "$errf"' EXIT

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u OLVENA_SELFTEST_VERBOSE "$prog" --selftest 2>"$errf")
status=$?
err=$(cat "$errf")
echo "$out"
[[ $status == 0 ]] || fail "exit status $status, expected 0"
[[ -z $err ]] || fail "standard error without verbose mode: $err"
[[ $(head -n 1 <<<"$out") == "OLVENA Energy Systems 1.2.0 self-test: 1 models" ]] || fail "header line"
grep -Eq '^energy_systems +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+$' <<<"$out" || fail "no table row"
grep -q '^ASK example_questions=' <<<"$out" || fail "no ASK line"
grep -q '^MATH formulas=' <<<"$out" || fail "no MATH line"
[[ $(tail -n 1 <<<"$out") =~ ^SUMMARY\ models=1\ .*" => PASS"$ ]] || fail "last line is not a passing SUMMARY"
# Every solved capability gets at least one figure (each has a numeric output to chart).
summary=$(tail -n 1 <<<"$out")
solved=$(sed -E 's/.* solved=([0-9]+) .*/\1/' <<<"$summary")
with_figures=$(sed -E 's/.*\(capabilities with figures ([0-9]+)\).*/\1/' <<<"$summary")
[[ $solved == "$with_figures" ]] || fail "capabilities with figures $with_figures, solved $solved"
# A self-test that solved fewer than 40 capabilities (the pack holds about twice as many) checked too few.
(( solved >= 40 )) || fail "solved $solved capabilities, expected at least 40"

OLVENA_SELFTEST_VERBOSE= env -u DISPLAY -u WAYLAND_DISPLAY "$prog" --selftest >/dev/null 2>"$errf"
status=$?
err=$(cat "$errf")
[[ $status == 0 ]] || fail "verbose run: exit status $status"
[[ $err == "start energy_systems" ]] || fail "verbose run: standard error: $err"
echo "ok"
