#!/usr/bin/env bash
# ./dev.sh run [program options]   install what is missing, build, start the program
# ./dev.sh test                    install what is missing, build, run every test
#                                  (Release build, then the tests again under ASan + UBSan)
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
    ;;
  *)
    echo "usage: ./dev.sh run [program options] | ./dev.sh test" >&2
    exit 2
    ;;
esac
