#!/usr/bin/env bash
# ./dev.sh run [program options]   install what is missing, build, start the program
# ./dev.sh test                    install what is missing, build, run every test
#                                  (Release build, then the tests again under ASan + UBSan,
#                                  then every fuzz target for a short while, built with clang)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

configure_and_build() {  # build-dir cmake-args... ; builds the given targets from $TARGETS
  local dir=$1; shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$JOBS" ${TARGETS:+--target $TARGETS}
}

cmd=${1:-}
[[ $# -gt 0 ]] && shift
case "$cmd" in
  run)
    "$ROOT/scripts/install-deps.sh"
    TARGETS=olvena-energy-systems configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    exec "$ROOT/build/release/desktop/olvena-energy-systems" "$@"
    ;;
  test)
    "$ROOT/scripts/install-deps.sh"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    (cd build/release && ctest --output-on-failure -j "$JOBS")
    if [[ "${OL_SKIP_SANITIZE:-}" != "1" ]]; then
      TARGETS=ol_tests configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_SANITIZE=ON -DOL_BENCHMARKS=OFF
      (cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions="$ROOT/desktop/tests/lsan.supp" \
        ctest --output-on-failure -j "$JOBS" -L unit)
    fi
    # The libFuzzer targets: the engine and desktop sources compiled by clang with ASan and UBSan,
    # each target run from its seeds (CTest label "fuzz"; scripts/fuzz.sh runs one for longer).
    if [[ "${OL_SKIP_FUZZ:-}" != "1" ]]; then
      CLANG=$(command -v clang-14 || command -v clang || true)
      CLANGXX=$(command -v clang++-14 || command -v clang++ || true)
      if [[ -n "$CLANG" && -n "$CLANGXX" ]]; then
        TARGETS=ol_fuzz configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_FUZZ=ON -DOL_BENCHMARKS=OFF \
          -DCMAKE_C_COMPILER="$CLANG" -DCMAKE_CXX_COMPILER="$CLANGXX"
        (cd build/fuzz && ctest --output-on-failure -j "$JOBS" -L fuzz)
      else
        echo "clang is missing: the fuzz targets were not built" >&2
      fi
    fi
    ;;
  *)
    echo "usage: ./dev.sh run [program options] | ./dev.sh test" >&2
    exit 2
    ;;
esac
