#!/usr/bin/env bash
# How the window parts meet their X server, through window_test.sh's server part (the set-up every
# part that types goes through: start_private_xvfb, then XTest opened by window_input), each time
# with an Xvfb of its own first on PATH:
#   one that waits ten seconds before it starts (a busy machine): the part runs and passes;
#   one that exits at once with an error, and one started without XTest: the part fails (exit 1)
#   with CI=true, naming why, and is skipped (exit 77) without.
#   window_server_test.sh PROGRAM INPUT
set -uo pipefail
prog=$1
input_tool=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/private_xvfb.sh"
[[ -n $input_tool ]] || cannot_run "the window_input tool was not built"
real_xvfb=$(command -v Xvfb) || cannot_run "Xvfb is not installed (scripts/install-deps.sh installs it)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

with_xvfb() {  # name script-body: a bin folder with that Xvfb in it
  mkdir -p "$tmp/$1"
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$tmp/$1/Xvfb"
  chmod +x "$tmp/$1/Xvfb"
}
with_xvfb slow "sleep 10; exec '$real_xvfb' \"\$@\""
with_xvfb broken 'echo "Fatal server error: no screens found" >&2; exit 1'
with_xvfb no-xtest "exec '$real_xvfb' \"\$@\" -extension XTEST"

part() {  # bin ci; runs the server part, sets status and out
  if [[ $2 == true ]]; then
    out=$(PATH="$tmp/$1:$PATH" CI=true bash "$here/window_test.sh" server "$prog" "$input_tool" 2>&1)
  else
    out=$(PATH="$tmp/$1:$PATH" env -u CI bash "$here/window_test.sh" server "$prog" "$input_tool" 2>&1)
  fi
  status=$?
}

expect() {  # bin ci status words-of-the-output
  part "$1" "$2"
  if [[ $status != "$3" || $out != *"$4"* ]]; then
    fail "$1 Xvfb, CI=$2: exit status $status, expected $3 with \"$4\": $out"
  else
    echo "ok: $1 Xvfb, CI=$2: exit status $status: $(tail -n 1 <<<"$out")"
  fi
}

expect slow true 0 "ok: the server part took"
expect broken true 1 "no screens found"
expect broken unset 77 "no screens found"
expect no-xtest true 1 "no XTest to type with"
expect no-xtest unset 77 "no XTest to type with"
exit "$failed"
