#!/usr/bin/env bash
# The start-up benchmark: the program's first frame and its resident memory after start, against
# a bare SDL2 + OpenGL window's, in one run under a private Xvfb (software OpenGL).
#   startup_bench.sh FIRST_FRAME PROBE.so BARE_WINDOW PROGRAM [RUNS]
# Starts the two in turn RUNS times (default 9), each measured by FIRST_FRAME (time from exec to
# the first swapped frame; resident memory 1.5 s after it, when the work after the first frame is
# done), and prints the medians and their ratios. Exit 77 where no X server can be started.
set -uo pipefail
first_frame=$1
probe=$2
bare=$3
prog=$4
runs=${5:-9}
SETTLE_MS=1500

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs it)"; exit 77; }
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
# Both in the same settings: a fresh home folder, so no saved state changes what the program shows.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

measure() {  # name program...; appends "ms kib" to $tmp/name
  local name=$1; shift
  local line
  line=$("$first_frame" "$probe" "$SETTLE_MS" "$@") || { echo "FAIL: $name did not show a frame"; exit 1; }
  echo "$line" >>"$tmp/$name"
}

measure warm-up "$bare"  # the first start of anything pays for loading the X and OpenGL libraries
measure warm-up "$prog"
for _ in $(seq "$runs"); do
  measure bare "$bare"
  measure program "$prog"
done

median() {  # file column
  sort -n -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
bare_ms=$(median "$tmp/bare" 1); prog_ms=$(median "$tmp/program" 1)
bare_kib=$(median "$tmp/bare" 2); prog_kib=$(median "$tmp/program" 2)
# The ratio of each pair of starts too: a load on the machine that comes and goes moves both.
paste -d' ' "$tmp/bare" "$tmp/program" | awk '{ print $3 / $1 }' >"$tmp/pairs"
pair_ratio=$(median "$tmp/pairs" 1)
awk -v bm="$bare_ms" -v pm="$prog_ms" -v bk="$bare_kib" -v pk="$prog_kib" -v n="$runs" -v pr="$pair_ratio" 'BEGIN {
  printf "first frame (median of %d): program %.0f ms, bare window %.0f ms, ratio %.2f (bound 1.25)\n", n, pm, bm, pm / bm
  printf "first frame, median of the ratios of each pair of starts: %.2f\n", pr
  printf "resident memory after start: program %.1f MiB, bare window %.1f MiB, ratio %.2f (bound 1.50)\n", pk / 1024, bk / 1024, pk / bk
}'
echo "each run (ms KiB):"
paste -d' ' <(sed 's/^/  bare /' "$tmp/bare") <(sed 's/^/  program /' "$tmp/program")
