#!/usr/bin/env bash
# scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# Runs the libFuzzer target fuzz_TARGET for SECONDS seconds, starting from its seeds (written
# afresh from the target's source) and from what earlier runs found (build/fuzz/fuzz-corpus/
# TARGET, kept between runs). Without OL_FUZZ_BUILD_DIR the fuzz build build/fuzz is configured
# (clang, -DOL_FUZZ=ON) and the target built first; CTest sets OL_FUZZ_BUILD_DIR to its own build.
# A crash, leak, sanitizer report, timeout or memory blow-up ends the run with a non-zero status
# and leaves the input under build/fuzz/fuzz-findings/TARGET/; run the target on that file to see
# it again: build/fuzz/.../fuzz_TARGET FILE.
#
# Targets: the NAME of every ol-engine/tests/fuzz/NAME_fuzz.cpp and desktop/tests/fuzz/NAME_fuzz.cpp.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [[ $# -lt 2 ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2

if [[ -n "${OL_FUZZ_BUILD_DIR:-}" ]]; then
  build=$OL_FUZZ_BUILD_DIR
else
  build=$ROOT/build/fuzz
  if [[ ! -f "$build/build.ninja" ]]; then
    cxx=$(command -v clang++-14 || command -v clang++ || true)
    cc=$(command -v clang-14 || command -v clang || true)
    [[ -n "$cxx" && -n "$cc" ]] || { echo "fuzz.sh: clang is not installed (scripts/install-deps.sh)" >&2; exit 2; }
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_FUZZ=ON -DOL_BENCHMARKS=OFF \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  fi
  cmake --build "$build" --target "fuzz_$target"
fi

bin=$(find "$build" -type f -name "fuzz_$target" -perm -u+x -print -quit)
if [[ -z "$bin" ]]; then
  echo "fuzz.sh: no fuzz target fuzz_$target in $build" >&2
  exit 2
fi

seeds=$build/fuzz-seeds/$target
corpus=$build/fuzz-corpus/$target
findings=$build/fuzz-findings/$target
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$findings"
OL_FUZZ_WRITE_SEEDS=$seeds "$bin"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# New inputs go to the first folder; the seeds are read only.
exec "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus" "$seeds"
