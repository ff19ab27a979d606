#!/usr/bin/env bash
# ./dev.sh run [program options]   install what is missing, build, start the program
# ./dev.sh test                    install what is missing, build, run every test
#                                  (Release build with g++; then one build with clang, ASan,
#                                  UBSan and the fuzzer's coverage as another project's
#                                  subproject, in which the unit tests run again under the
#                                  sanitizers and every fuzz target for a while; every stage
#                                  runs whatever the others gave, and a line per stage at the
#                                  end says how each went and names the tests that failed or
#                                  did not run)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
# Sources compiled with a precompiled header (the libraries' and the tests') can be kept by ccache
# only with these: without them every such source is compiled again on every clean build.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}

configure_and_build() {  # build-dir cmake-args... ; builds the targets in $TARGETS of the project in $SOURCE
  local dir=$1; shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S "${SOURCE:-$ROOT}" -B "$dir" -G Ninja "$@" >/dev/null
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
    # Three stages, each run whatever the one before gave; a summary line per stage at the end,
    # and a non-zero exit when any stage failed.
    summary=()
    failed=0
    not_run=""
    failed_tests=""
    # The tests CTest's output lists under a heading ("The following tests FAILED:"), each with
    # CTest's reason ("Timeout", "Disabled") where that is not the heading's own.
    ctest_list() {  # log heading
      awk -v heading="$2" '
        $0 == heading { on = 1; next }
        on && /^\t/ {
          line = $0; sub(/^[\t ]*[0-9]+ - /, "", line); name = line; why = ""
          if (match(line, / \([^()]*\)$/)) { name = substr(line, 1, RSTART - 1); why = substr(line, RSTART + 2, RLENGTH - 3) }
          out = out sep name (why == "Skipped" || why == "Failed" ? "" : " (" why ")"); sep = ", "; next
        }
        { on = 0 }
        END { print out }' "$1"
    }
    # Runs CTest in a build folder, its output also kept there in ctest.log; sets failed_tests and
    # not_run (skipped, disabled) to the tests CTest lists so.
    ctest_in() {  # build-dir ctest-args...
      local dir=$1; shift
      local status=0
      (cd "$dir" && ctest "$@" | tee ctest.log) || status=$?
      failed_tests=$(ctest_list "$dir/ctest.log" "The following tests FAILED:")
      not_run=$(ctest_list "$dir/ctest.log" "The following tests did not run:")
      return "$status"
    }
    stage() {  # name command... ; runs the command, records how it went and the tests CTest named
      local name=$1; shift
      local start=$SECONDS outcome=passed
      not_run="" failed_tests=""
      "$@" || { outcome=FAILED; failed=1; }
      summary+=("$(printf '%-10s %s (%d s)' "$name" "$outcome" $((SECONDS - start)))${failed_tests:+; failed: $failed_tests}${not_run:+; not run: $not_run}")
    }
    # The Release build: everything the tests run (target ol_tests) and the benchmarks, which are
    # built so that they keep building but are not run here.
    release() {
      TARGETS="ol_tests ol_benchmarks" configure_and_build build/release -DCMAKE_BUILD_TYPE=Release &&
        ctest_in build/release --output-on-failure -j "$JOBS"
    }
    stage release release
    # One clang build for the sanitizers and the fuzzer: the engine, model and desktop sources
    # compiled with ASan, UBSan and libFuzzer's coverage. The unit tests run in it under the
    # sanitizers with leak checks (CTest label "unit"; the window test stays out), then each
    # libFuzzer target from its seeds (label "fuzz"; scripts/fuzz.sh runs one for longer).
    # It is configured as another project's subproject (.ci/subproject takes this one in with
    # add_subdirectory), so the same compile checks that the project builds inside another: the
    # desktop unit tests fail there when anything is collected from the including project's tree.
    targets=()
    [[ "${OL_SKIP_SANITIZE:-}" != "1" ]] && targets+=(ol_tests)
    [[ "${OL_SKIP_FUZZ:-}" != "1" ]] && targets+=(ol_fuzz)
    if [[ ${#targets[@]} -gt 0 ]]; then
      CLANG=$(command -v clang-14 || command -v clang || true)
      CLANGXX=$(command -v clang++-14 || command -v clang++ || true)
      sanitize_build() {
        if [[ -z "$CLANG" || -z "$CLANGXX" ]]; then
          echo "clang is missing (scripts/install-deps.sh installs clang-14): no sanitizer or fuzz build" >&2
          return 1
        fi
        # Linked with lld: about a third of the GNU linker's time on these large sanitizer binaries.
        SOURCE="$ROOT/.ci/subproject" TARGETS="${targets[*]}" configure_and_build build/sanitize \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_FUZZ=ON -DOL_BENCHMARKS=OFF \
          -DCMAKE_C_COMPILER="$CLANG" -DCMAKE_CXX_COMPILER="$CLANGXX" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
      }
      sanitized_units() {
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          LSAN_OPTIONS=suppressions="$ROOT/desktop/tests/lsan.supp" \
          ctest_in build/sanitize --output-on-failure -j "$JOBS" -L unit
      }
      fuzz_runs() { ctest_in build/sanitize --output-on-failure -j "$JOBS" -L fuzz; }
      if sanitize_build; then
        [[ "${OL_SKIP_SANITIZE:-}" != "1" ]] && stage sanitize sanitized_units
        [[ "${OL_SKIP_FUZZ:-}" != "1" ]] && stage fuzz fuzz_runs
      else
        [[ "${OL_SKIP_SANITIZE:-}" != "1" ]] && summary+=("sanitize   FAILED (the clang build did not complete)")
        [[ "${OL_SKIP_FUZZ:-}" != "1" ]] && summary+=("fuzz       FAILED (the clang build did not complete)")
        failed=1
      fi
    fi
    echo
    echo "=== ./dev.sh test: $SECONDS s in all"
    printf '%s\n' "${summary[@]}"
    exit "$failed"
    ;;
  *)
    echo "usage: ./dev.sh run [program options] | ./dev.sh test" >&2
    exit 2
    ;;
esac
