#!/usr/bin/env bash
# End-to-end checks of the program's window, in three parts that each run on their own (and may run
# side by side), every part under a private Xvfb server of its own:
#   window_test.sh no-display PROGRAM   without any display the program says why and exits with 1
#   window_test.sh start PROGRAM [INPUT]
#                                       for both themes: the window's title, class, size, minimum
#                                       size and icon, and that its first frame was drawn with the
#                                       theme's panel colour, also where EGL finds no driver (the
#                                       window then opens through GLX); then with --open of a
#                                       capability, that its computed answer is drawn (screenshot kept
#                                       as window-open.png in the working folder)
#   window_test.sh edit PROGRAM INPUT   with the window_input tool: that editing an input marks that
#                                       answer stale and typing the value back takes the mark away
#                                       (window-stale.png, window-restored.png); and that the
#                                       keyboard alone opens a capability from the search, Tabs into
#                                       its first input and computes with a value typed there, and
#                                       that a 2 MiB paste is refused with a message
#                                       (window-keyboard.png, window-paste.png)
#   window_test.sh reach PROGRAM INPUT  in a window of 800×600, that the keyboard alone opens, fills
#                                       and computes a worked example and reads and copies its whole
#                                       answer: Tab brings a field below the fold into view, then the
#                                       Compute button; Space on it computes and brings the answer
#                                       into view; Tab goes on to the first output's Copy button, and
#                                       Space puts that value on the clipboard; PageDown pages on to
#                                       where End goes, the bottom (window-reach.png)
#   window_test.sh server PROGRAM INPUT only what every part that types does before it starts the
#                                       program: its tools, its private Xvfb and XTest to type with
# A part that cannot run here (a tool or Xvfb is not installed, Xvfb exits without starting, or,
# for edit, reach and server, INPUT was not built or the server has no XTest to type with) says why
# and is skipped (exit 77); under CI (CI=true) it fails instead.
# The screenshots are taken and measured by INPUT where it is given (one look at the window costs
# it a few milliseconds, against about a second for ImageMagick's), else by ImageMagick. Each part
# ends with a line that says how long it took.
set -uo pipefail
mode=$1
prog=$2
input_tool=${3:-}
TITLE="OLVENA Energy Systems"

fail() {  # the last screenshot, if any, is kept as window-fail.png
  echo "FAIL: $*"
  [[ -n ${shot:-} && -s ${shot:-} ]] && convert "$shot" window-fail.png 2>/dev/null
  exit 1
}
now_ms() { date +%s%3N; }

if [[ $mode == no-display ]]; then
  t0=$(now_ms)
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prog" >out.$$ 2>err.$$
  status=$?
  elapsed=$(( $(now_ms) - t0 ))
  out=$(cat out.$$); err=$(cat err.$$); rm -f out.$$ err.$$
  [[ $status == 1 ]] || fail "exit status $status, expected 1"
  [[ -z $out ]] || fail "unexpected standard output: $out"
  [[ $err =~ ^"OLVENA could not open its window: ".+$ ]] || fail "standard error: $err"
  # Generous: it only has to give up instead of waiting for a display (a loaded machine or a
  # sanitizer build starts slowly).
  (( elapsed < 20000 )) || fail "took ${elapsed} ms to give up"
  echo "ok: $err (${elapsed} ms)"
  exit 0
fi

source "$(dirname "${BASH_SOURCE[0]}")/private_xvfb.sh"
if [[ $mode != start && -z $input_tool ]]; then
  cannot_run "the $mode part drives the window with the window_input tool, which was not built"
fi
part_start=$(now_ms)
for tool in xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || cannot_run "$tool is not installed (scripts/install-deps.sh installs it)"
done

tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

start_private_xvfb "$tmp"
# Keys are typed through XTest: window_input with no keys only opens it.
if [[ $mode != start ]]; then
  "$input_tool" keys 2>"$tmp/xtest"
  case $? in
    0) ;;
    77) cannot_run "no XTest to type with: $(cat "$tmp/xtest")" ;;
    *) fail "XTest could not be opened: $(cat "$tmp/xtest")" ;;
  esac
fi

# How long a wait for the window to show something may last before the part fails: generous, for a
# loaded machine (the program's frames are drawn by a software rasteriser).
WAIT_MS=60000

shot=$tmp/shot.ppm
take_shot() {  # the window's pixels now, into $shot
  if [[ -n $input_tool ]]; then
    "$input_tool" shot "$wid" "$shot" 2>/dev/null
  else
    import -window "$wid" "$shot" 2>/dev/null
  fi
}
keep_shot() { convert "$shot" "$1" 2>/dev/null; }  # the last screenshot, as a PNG file in the working folder

# Pixels of exactly this colour in the screenshot; pixels within 4% of it (blending may round a
# channel either way); the colour of one pixel.
count_colour() {
  if [[ -n $input_tool ]]; then
    "$input_tool" count "$1" "$2"
  else
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
  fi
}
count_near() { "$input_tool" count "$1" "$2" 4; }
pixel_at() {  # png x y
  if [[ -n $input_tool ]]; then
    "$input_tool" pixel "$1" "$2" "$3"
  else
    convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
  fi
}
# The pixels of a region of a screenshot as one hash: equal hashes, equal pixels.
region_hash() { "$input_tool" hash "$1" "$2"; }

window_env=()  # variables the next start_window gives the program
start_window() {  # program arguments...; sets app_pid and wid
  wid=""
  env "${window_env[@]}" "$prog" "$@" >"$tmp/out" 2>"$tmp/err" &
  app_pid=$!
  local t0
  t0=$(now_ms)
  while (( $(now_ms) - t0 < WAIT_MS )); do
    wid=$(xwininfo -name "$TITLE" 2>/dev/null | awk '/Window id:/ {print $4}')
    [[ -n $wid ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$tmp/err")"
    sleep 0.05
  done
  [[ -n $wid ]] || fail "no window titled \"$TITLE\""
}

close_window() {  # what; SIGTERM closes the window like the close button: a clean exit with status 0
  kill -TERM "$app_pid"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [[ $status == 0 ]] || fail "$1: exit status $status after closing: $(cat "$tmp/err")"
}

check_theme() {  # theme expected-side-panel-pixel [what]
  local theme=$1 want=$2 what=${3:-} pixel="" t0 ms
  t0=$(now_ms)
  start_window --theme "$theme"
  # The first frame: the side panel shows the theme's panel colour below the topic list.
  while (( $(now_ms) - t0 < WAIT_MS )); do
    if take_shot; then
      pixel=$(pixel_at "$shot" 160 840)
      [[ $pixel == "$want" ]] && break
    fi
    sleep 0.05
  done
  ms=$(( $(now_ms) - t0 ))
  [[ $pixel == "$want" ]] || fail "$theme: side panel pixel $pixel, expected $want"
  local info class hints icon
  info=$(xwininfo -id "$wid")
  [[ $info == *"Width: 1320"* && $info == *"Height: 860"* ]] || fail "$theme: window size: $info"
  class=$(xprop -id "$wid" WM_CLASS)
  [[ $class == *'"olvena-energy-systems"'* ]] || fail "$theme: $class"
  hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
  [[ $hints == *"minimum size: 760 by 520"* ]] || fail "$theme: $hints"
  icon=$(xprop -id "$wid" -notype 32c _NET_WM_ICON | head -c 80)
  [[ $icon == "_NET_WM_ICON = 256, 256, "* ]] || fail "$theme: icon $icon"
  close_window "$theme"
  echo "ok: $theme theme${what}, first frame within ${ms} ms"
}

check_open() {  # a capability opened from the command line is computed and its answer drawn
  local answer=0 colours t0 ms
  t0=$(now_ms)
  start_window --theme dark --open energy_systems/energy_three_phase_power
  # The heading "Answer" is drawn in the dark theme's good colour once the result has arrived.
  while (( $(now_ms) - t0 < WAIT_MS )); do
    if take_shot; then
      answer=$(count_colour "$shot" "srgb(61,214,155)")
      (( answer > 20 )) && break
    fi
    sleep 0.05
  done
  ms=$(( $(now_ms) - t0 ))
  keep_shot window-open.png
  (( answer > 20 )) || fail "--open: no computed answer drawn ($answer pixels of the answer colour)"
  # Text, cards and the typeset equation: many colours besides the background.
  colours=$(convert "$shot" -format '%k' info:)
  (( colours > 200 )) || fail "--open: only $colours colours drawn"
  close_window "--open"
  echo "ok: --open computed and drawn within ${ms} ms ($colours colours)"
}

# The first run of text-field pixels at least 15 and at most 25 tall in the column x of the
# screenshot, below the top bar: the top of the first input field row crossing that column.
first_field_top() {  # png x
  convert "$1" -crop "1x860+$2+0" +repage -depth 8 txt:- | awk -F'[ ,:]+' '
    NR > 1 { field = ($0 ~ /#14131A/); y = $2
             if (field) { if (run == 0) start = y; run++ }
             else { if (run >= 15 && run <= 25 && start > 60) { print start; exit } run = 0 } }'
}

wait_for_pixels() {  # what colour test count [near]; screenshot in $shot, sets $count
  # With "near", pixels within 4% of the colour count: a line of text in it has only a few pixels
  # of exactly its colour (the glyphs' full-coverage ones), and their number varies with the text.
  local what=$1 colour=$2 test=$3 want=$4 near=${5:-} t0
  t0=$(now_ms)
  while (( $(now_ms) - t0 < WAIT_MS )); do
    if take_shot; then
      if [[ $near == near ]]; then count=$(count_near "$shot" "$colour"); else count=$(count_colour "$shot" "$colour"); fi
      (( count $test want )) && return 0
    fi
    sleep 0.05
  done
  fail "$what: $count pixels of $colour"
}

check_stale() {  # an input edited after the answer arrived marks the answer stale until it matches again
  local good="srgb(61,214,155)" bad="srgb(255,138,122)" top x=1000 wx wy count
  start_window --theme dark --open energy_systems/energy_three_phase_power
  wait_for_pixels "the answer" "$good" ">" 20
  # The line current's value field: the second field of the first row of inputs.
  top=$(first_field_top "$shot" "$x")
  [[ -n $top ]] || fail "stale: no input field found"
  wx=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
  wy=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
  "$input_tool" click $((wx + x)) $((wy + top + 10)) || fail "stale: the click could not be sent"
  "$input_tool" keys ctrl+a && "$input_tool" type 400 || fail "stale: the keys could not be sent"
  # The mark in the bad colour, the heading "Answer" under it dimmed.
  wait_for_pixels "stale: the mark" "$bad" ">" 20
  (( $(count_colour "$shot" "$good") < 5 )) || fail "stale: the answer is not dimmed"
  keep_shot window-stale.png
  "$input_tool" keys ctrl+a && "$input_tool" type 50 || fail "stale: the keys could not be sent"
  wait_for_pixels "restored: the mark is gone" "$bad" "==" 0
  (( $(count_colour "$shot" "$good") > 20 )) || fail "restored: the answer is still dimmed"
  keep_shot window-restored.png
  close_window "stale"
  echo "ok: an edited input marks the answer stale, the value typed back clears the mark"
}

check_keyboard_and_paste() {  # Ctrl+K, a search, Enter, Tab, a value, Ctrl+Enter; then a paste too long for a field
  local good="srgb(61,214,155)" bad="srgb(255,138,122)" count clip_pid=""
  start_window --theme dark
  wait_for_pixels "keyboard: the home view" "$good" "==" 0
  "$input_tool" keys ctrl+k || fail "keyboard: the keys could not be sent"
  "$input_tool" type "three-phase power" && "$input_tool" keys Return || fail "keyboard: the keys could not be sent"
  wait_for_pixels "keyboard: the opened capability's answer" "$good" ">" 20
  # Tab goes from the search box to the first input (the line voltage); what is typed there makes
  # the answer stale, and Ctrl+Enter computes with it: the mark goes, the answer shows again.
  "$input_tool" keys Tab && "$input_tool" type 230 || fail "keyboard: the keys could not be sent"
  wait_for_pixels "keyboard: the typed value marks the answer stale" "$bad" ">" 20
  "$input_tool" keys ctrl+Return || fail "keyboard: the keys could not be sent"
  wait_for_pixels "keyboard: computed with the typed value" "$bad" "==" 0
  (( $(count_colour "$shot" "$good") > 20 )) || fail "keyboard: no answer after Ctrl+Enter"
  keep_shot window-keyboard.png
  # 2 MiB on the clipboard, sent in parts as xclip sends it: Ctrl+V in the field pastes nothing and
  # the window says why; the answer stays as it was (the field did not change).
  "$input_tool" clip $((2 * 1024 * 1024)) >"$tmp/clip" &
  clip_pid=$!
  local t0
  t0=$(now_ms)
  while [[ ! -s $tmp/clip ]] && (( $(now_ms) - t0 < WAIT_MS )); do sleep 0.05; done
  [[ -s $tmp/clip ]] || fail "paste: the clipboard could not be owned"
  "$input_tool" keys ctrl+v || fail "paste: the keys could not be sent"
  wait_for_pixels "paste: the message" "$bad" ">" 60 near
  (( $(count_colour "$shot" "$good") > 20 )) || fail "paste: the field changed (the answer is dimmed)"
  keep_shot window-paste.png
  kill "$clip_pid" 2>/dev/null
  wait "$clip_pid" 2>/dev/null
  close_window "keyboard"
  echo "ok: the keyboard opens, fills and computes a capability; a 2 MiB paste is refused with a message"
}

# A screenshot in $shot once the region differs from OLD (the frame answering the last key is
# drawn) and has stopped changing: it stayed the same over STEADY_MS, longer than the frames that
# answer one key take to follow each other on a loaded machine, and shorter than a phase of the
# text cursor's blink (0.5 s); $hash is the region's hash then.
STEADY_MS=300
shot_after_change() {  # what region old-hash
  local h prev="" since=0 now t0
  t0=$(now_ms)
  while (( $(now_ms) - t0 < WAIT_MS )); do
    if take_shot; then
      h=$(region_hash "$shot" "$2")
      now=$(now_ms)
      if [[ $h == "$3" ]]; then
        prev=""
      elif [[ $h != "$prev" ]]; then
        prev=$h since=$now
      elif (( now - since >= STEADY_MS )); then
        hash=$h
        return 0
      fi
    fi
    sleep 0.03
  done
  fail "$1: the window did not change, or did not stop changing"
}

# Returns once the program has handled every event sent before: the pointer goes on or off the
# About button, and the top bar shows it.
hover_about=0
pointer_barrier() {
  local top="800x46+0+0" before wx wy x
  take_shot || fail "barrier: no screenshot"
  before=$(region_hash "$shot" "$top")
  wx=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
  wy=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
  hover_about=$((1 - hover_about))
  x=$(( hover_about == 1 ? 757 : 610 ))
  "$input_tool" move $((wx + x)) $((wy + 23)) || fail "barrier: the pointer could not be moved"
  shot_after_change "barrier" "$top" "$before"
}

check_keyboard_reach() {  # 800×600, keyboard alone: open, fill, compute, copy and read the whole answer
  local good="srgb(61,214,155)" selection="#7E3350" compute_fill="#E0306F"
  local central="470x550+330+50" title="400x90+340+55" hash top_title bottom pages scrolled=0 tabs clip
  start_window --theme dark
  "$input_tool" resize "$wid" 800 600 || fail "reach: the window could not be resized"
  local t0
  t0=$(now_ms)
  while (( $(now_ms) - t0 < WAIT_MS )); do
    [[ $(xwininfo -id "$wid") == *"Width: 800"*"Height: 600"* ]] && break
    sleep 0.05
  done
  [[ $(xwininfo -id "$wid") == *"Width: 800"*"Height: 600"* ]] || fail "reach: the window is not 800×600"
  wait_for_pixels "reach: the home view" "$good" "==" 0
  hash=$(region_hash "$shot" "$central")
  "$input_tool" keys ctrl+k || fail "reach: the keys could not be sent"
  # Opened at its top and computed; its answer lies below the fold.
  "$input_tool" type "induction motor" && "$input_tool" keys Return || fail "reach: the keys could not be sent"
  shot_after_change "reach: the opened capability" "$central" "$hash"
  (( $(count_colour "$shot" "$good") == 0 )) || fail "reach: the answer is in view at the top"
  # Filled: Tab into the first field, its text selected, and a value typed over it.
  "$input_tool" keys Tab || fail "reach: the keys could not be sent"
  shot_after_change "reach: Tab into the form" "$central" "$hash"
  (( $(count_near "$shot" "$selection") > 20 )) || fail "reach: the first field shows no selected text"
  "$input_tool" type 400 || fail "reach: the keys could not be sent"
  shot_after_change "reach: the typed value" "$central" "$hash"
  # The top of the view as it stays: taken here, not as the capability opens, when the frame that
  # first draws a character new to the window can stand for a while (on a loaded machine) before
  # the one that draws it with its glyph.
  top_title=$(region_hash "$shot" "$title")
  # Tab on until the view follows the keyboard below the fold: the field it reaches is drawn in
  # the window, its text selected.
  for tabs in $(seq 12); do
    "$input_tool" keys Tab || fail "reach: the keys could not be sent"
    shot_after_change "reach: Tab" "$central" "$hash"
    if [[ $(region_hash "$shot" "$title") != "$top_title" ]]; then scrolled=1; break; fi
  done
  (( scrolled )) || fail "reach: twelve Tabs down the form and the view did not follow"
  (( $(count_near "$shot" "$selection") > 20 )) || fail "reach: the field below the fold is not in view"
  # Tab on to the Compute button at the foot of the form, 19 stops after the line voltage (the
  # motor's other values, their units and its connection), the Tabs sent one after the other and
  # the program let handle them all: it comes into view, the answer under it not yet.
  local rest=()
  for _ in $(seq $((19 - tabs))); do rest+=(Tab); done
  "$input_tool" keys "${rest[@]}" || fail "reach: the keys could not be sent"
  pointer_barrier
  wait_for_pixels "reach: the Compute button in view" "$compute_fill" ">" 1000
  (( $(count_colour "$shot" "$good") == 0 )) || fail "reach: the answer is in view above the fold"
  clip=$("$input_tool" paste) && fail "reach: the clipboard holds \"$clip\" before any Copy"
  # Computed (Space on the button) with the typed value: the fresh answer comes into view by itself.
  "$input_tool" keys space || fail "reach: the keys could not be sent"
  wait_for_pixels "reach: the answer brought into view" "$good" ">" 20
  keep_shot window-reach.png
  # Tab to the first output's Copy button, in view beside its value, and Space copies the value
  # with every digit and its unit.
  hash=$(region_hash "$shot" "$central")
  "$input_tool" keys Tab || fail "reach: the keys could not be sent"
  shot_after_change "reach: Tab to Copy" "$central" "$hash"
  (( $(count_colour "$shot" "$good") > 20 )) || fail "reach: the answer left the view at its Copy button"
  "$input_tool" keys space || fail "reach: the keys could not be sent"
  for _ in $(seq 100); do clip=$("$input_tool" paste) && break; sleep 0.05; done
  [[ $clip =~ ^-?[0-9][0-9.]*(e[-+]?[0-9]+)?(\ .+)?$ ]] || fail "reach: Space on Copy put \"$clip\" on the clipboard"
  # Read whole: End goes to the bottom; from the top PageDown pages down to that same place, and a
  # PageDown from there changes nothing.
  hash=$(region_hash "$shot" "$central")
  "$input_tool" keys End || fail "reach: the keys could not be sent"
  shot_after_change "reach: End" "$central" "$hash"
  bottom=$hash
  "$input_tool" keys Home || fail "reach: the keys could not be sent"
  shot_after_change "reach: Home" "$central" "$hash"
  [[ $(region_hash "$shot" "$title") == "$top_title" ]] || fail "reach: Home does not go back to the top"
  for pages in $(seq 40); do
    "$input_tool" keys Next || fail "reach: the keys could not be sent"
    shot_after_change "reach: PageDown $pages" "$central" "$hash"
    [[ $hash == "$bottom" ]] && break
  done
  [[ $hash == "$bottom" ]] || fail "reach: forty pages down and not where End goes"
  (( pages >= 3 )) || fail "reach: the answer read in $pages pages only"
  "$input_tool" keys Next || fail "reach: the keys could not be sent"
  pointer_barrier
  [[ $(region_hash "$shot" "$central") == "$bottom" ]] || fail "reach: End stopped short of the bottom"
  close_window "reach"
  echo "ok: at 800×600 the keyboard opens, fills and computes a worked example, copies \"$clip\" and reads its answer in $pages pages"
}

case "$mode" in
  start)
    check_theme dark "srgb(23,22,29)"
    check_theme light "srgb(238,236,243)"
    # The EGL library's list of drivers read from a file that is not there: no EGL display can start.
    window_env=(__EGL_VENDOR_LIBRARY_FILENAMES="$tmp/no-such-driver.json")
    check_theme dark "srgb(23,22,29)" " without EGL"
    window_env=()
    check_open
    ;;
  edit)
    check_stale
    check_keyboard_and_paste
    ;;
  reach) check_keyboard_reach ;;
  server) ;;
  *) fail "unknown part $mode" ;;
esac
echo "ok: the $mode part took $(( $(now_ms) - part_start )) ms"
