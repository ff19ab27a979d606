# Sourced by the window scripts: start_private_xvfb TMPDIR starts an Xvfb server on a display
# number it picks itself (written to fd 3), sets xvfb_pid and DISPLAY and clears the other display
# settings; where no X server can be started it says so and exits with 77 (skipped).
start_private_xvfb() {
  local tmp=$1
  # -noreset: by default the server resets when its last client leaves, and a program that
  # connects right then (the next start after a window was closed) is refused.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.05; done
  if [[ ! -s $tmp/display ]]; then
    echo "SKIP: no X server could be started: $(tail -n 3 "$tmp/xvfb.log")"
    exit 77
  fi
  export DISPLAY=":$(head -n 1 "$tmp/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}
