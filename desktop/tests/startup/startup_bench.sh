#!/usr/bin/env bash
# The start-up benchmark: the program's first frame and its resident memory after start, against
# a bare SDL2 + OpenGL window's, in one run under a private Xvfb (software OpenGL).
#   startup_bench.sh [--cores CPUS] FIRST_FRAME PROBE.so BARE_WINDOW PROGRAM [RUNS]
# Starts the two in turn RUNS times (default 9), each measured by FIRST_FRAME (time from exec to
# the first swapped frame; resident memory 1.5 s after it, when the work after the first frame is
# done), and prints the medians, the ratio of the medians and the median of the ratios of each pair
# of starts. With --cores, everything (the X server, both programs and the rasteriser's threads)
# runs on those CPUs only ("0,1": a machine of two cores). Each pair is given with the machine's
# load when it started: others' work on the same CPUs slows both sides, not always alike. Exit 77
# where no X server can be started (1 with CI=true, as private_xvfb.sh's cannot_run does).
set -uo pipefail
if [[ ${1:-} == --cores ]]; then
  cores=$2
  shift 2
  if [[ -z ${OL_BENCH_PINNED:-} ]]; then
    command -v taskset >/dev/null || { echo "SKIP: taskset is not installed"; exit 77; }
    OL_BENCH_PINNED=$cores exec taskset -c "$cores" bash "${BASH_SOURCE[0]}" --cores "$cores" "$@"
  fi
fi
first_frame=$1
probe=$2
bare=$3
prog=$4
runs=${5:-9}
SETTLE_MS=1500
load() { cut -d' ' -f1 /proc/loadavg; }

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../private_xvfb.sh"
start_private_xvfb "$tmp"
# Both in the same settings: a fresh home folder, so no saved state changes what the program shows,
# and a shader cache of this run's own, which the warm-up starts fill as a first start would.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CACHE_HOME="$tmp/home/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

measure() {  # name program...; appends "ms kib" to $tmp/name
  local name=$1; shift
  local line
  line=$("$first_frame" "$probe" "$SETTLE_MS" "$@") || { echo "FAIL: $name did not show a frame"; exit 1; }
  echo "$line" >>"$tmp/$name"
}

# The first start of anything pays for loading the X and OpenGL libraries. The driver writes what it
# compiled to the shader cache in the background, and a first start can end before every object is
# written, so the second start may still compile one; two warm-up starts each reach the steady state.
for _ in 1 2; do
  measure warm-up "$bare"
  measure warm-up "$prog"
done
load_before=$(load)
for _ in $(seq "$runs"); do
  load >>"$tmp/loads"
  measure bare "$bare"
  measure program "$prog"
done
load_after=$(load)

median() {  # file column
  sort -n -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
bare_ms=$(median "$tmp/bare" 1); prog_ms=$(median "$tmp/program" 1)
bare_kib=$(median "$tmp/bare" 2); prog_kib=$(median "$tmp/program" 2)
# The ratio of each pair of starts too: a load on the machine that comes and goes moves both.
paste -d' ' "$tmp/bare" "$tmp/program" | awk '{ print $3 / $1 }' >"$tmp/pairs"
pair_ratio=$(median "$tmp/pairs" 1)
if [[ -n ${OL_BENCH_PINNED:-} ]]; then
  echo "pinned to CPUs $OL_BENCH_PINNED ($(nproc) cores usable); load average $load_before before, $load_after after"
else
  echo "all $(nproc) cores; load average $load_before before, $load_after after"
fi
awk -v bm="$bare_ms" -v pm="$prog_ms" -v bk="$bare_kib" -v pk="$prog_kib" -v n="$runs" -v pr="$pair_ratio" 'BEGIN {
  printf "first frame (median of %d): program %.0f ms, bare window %.0f ms, ratio %.2f (bound 1.25)\n", n, pm, bm, pm / bm
  printf "first frame, median of the ratios of each pair of starts: %.2f\n", pr
  printf "resident memory after start: program %.1f MiB, bare window %.1f MiB, ratio %.2f (bound 1.50)\n", pk / 1024, bk / 1024, pk / bk
}'
echo "each pair (load when it started; bare ms KiB, program ms KiB, ratio):"
paste -d' ' "$tmp/loads" "$tmp/bare" "$tmp/program" |
  awk '{ printf "  load %s  bare %s %s  program %s %s  %.2f\n", $1, $2, $3, $4, $5, $4 / $2 }'
