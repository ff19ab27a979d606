# Sourced by the window scripts.
#
# cannot_run REASON: the script cannot do what it is there for on this machine. Under CI (CI=true,
# as CI runs .ci/run, whose set-up installs everything the window scripts need) that is a fault: it
# says so and exits with 1. Elsewhere it says so and exits with 77 (skipped, as CTest counts it).
cannot_run() {
  if [[ ${CI:-} == true ]]; then
    echo "FAIL (CI=true, where the set-up installs all this needs): $*"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

# start_private_xvfb TMPDIR starts an Xvfb server on a display number it picks itself (written to
# fd 3), sets xvfb_pid and DISPLAY and clears the other display settings. It waits for the number
# until Xvfb has written it or has exited: a busy machine can take far longer than usual to start
# it. Where Xvfb is not installed or exits without a display, cannot_run says why (the end of its
# log); one that is still starting after a minute is a fault (exit 1).
start_private_xvfb() {
  local tmp=$1 t0=$SECONDS limit_s=60
  command -v Xvfb >/dev/null || cannot_run "Xvfb is not installed (scripts/install-deps.sh installs it)"
  # -noreset: by default the server resets when its last client leaves, and a program that
  # connects right then (the next start after a window was closed) is refused.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  while [[ ! -s $tmp/display ]] && kill -0 "$xvfb_pid" 2>/dev/null && (( SECONDS - t0 < limit_s )); do
    sleep 0.05
  done
  if [[ ! -s $tmp/display ]]; then
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "FAIL: Xvfb wrote no display number within $limit_s s: $(tail -n 3 "$tmp/xvfb.log")"
      exit 1
    fi
    wait "$xvfb_pid"
    local status=$?
    xvfb_pid=""
    cannot_run "Xvfb exited with status $status before it wrote a display number: $(tail -n 3 "$tmp/xvfb.log")"
  fi
  export DISPLAY=":$(head -n 1 "$tmp/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}
