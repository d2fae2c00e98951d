#!/usr/bin/env bash
# The Windows program at a console: under Wine a tmux pane is a real Windows
# console, so keys are typed into it and the pane is read back.
# Usage: WineConsole.sh CASE PROGRAM WINE, CASE being one of those below.
set -euo pipefail
case_name=$1 program=$2 wine=$3

if ! command -v tmux >/dev/null; then
  echo "SKIPPED: no tmux"
  exit 0
fi
# Keys go in, and the pane comes out, as UTF-8.
export LC_ALL=C.UTF-8
dir=$(mktemp -d)
socket="quorvane-console-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cp "$program" "$dir/quorvane.exe"
printf 'Æther Spark\nJötun Brute\n' >"$dir/Jötun.txt"
printf '氷の巨人\r\n' >"$dir/炎の竜.txt"

start() {
  tmux -L "$socket" new-session -d -s run -x 100 -y 50 \
    "cd '$dir' && $*; echo \$? >status; sleep 600"
}
keys() { tmux -L "$socket" send-keys -t run "$@"; }
type_line() { keys -l "$1" && keys Enter; }
pane() { tmux -L "$socket" capture-pane -p -t run; }
fail() {
  echo "$1; the pane holds:"
  pane
  exit 1
}
# Waits up to 60 s, or until the program has ended, for a pane line that is
# exactly $1.
expect_line() {
  for _ in $(seq 600); do
    if pane | grep -qxF -- "$1"; then return 0; fi
    if [ -e "$dir/status" ]; then
      sleep 0.5  # The console may still be drawing.
      if pane | grep -qxF -- "$1"; then return 0; fi
      break
    fi
    sleep 0.1
  done
  fail "never shown: '$1'"
}
expect_no_line() {
  if pane | grep -qxF -- "$1"; then fail "shown: '$1'"; fi
}
expect_exit_zero() {
  for _ in $(seq 600); do
    if [ -e "$dir/status" ]; then
      [ "$(cat "$dir/status")" = 0 ] || fail "exit status $(cat "$dir/status")"
      sleep 0.5  # The last lines may still be drawn.
      return 0
    fi
    sleep 0.1
  done
  fail "still running"
}

case "$case_name" in
  # Typed Latin and Japanese names open, and the cards show as characters.
  TypedNamesOpenAndCardsShowAsCharacters)
    start "$wine" quorvane.exe
    expect_line "Quorvane 1.1"
    type_line "Jötun.txt"
    expect_line "Æther Spark"
    expect_line "Jötun Brute"
    type_line "炎の竜.txt"
    expect_line "氷の巨人"
    type_line q
    expect_exit_zero
    ;;
  # Alone on its console, as when double-clicked, a run that ends on a
  # missing deck asks for Enter. (Started by Wine from a Unix shell, it is
  # alone: the shell is no Windows process.)
  AloneOnItsConsoleWaitsForEnter)
    start "$wine" quorvane.exe
    expect_line "Quorvane 1.1"
    type_line Čaroděj-missing.txt
    expect_line "  --Deck not found"
    expect_line "Press Enter to close."
    sleep 1
    [ ! -e "$dir/status" ] || fail "ended without waiting"
    keys Enter
    expect_exit_zero
    ;;
  # Started from a Windows shell on the same console, it ends at once.
  FromAShellEndsAtOnce)
    start "$wine" cmd /c quorvane.exe
    expect_line "Quorvane 1.1"
    type_line missing.txt
    expect_exit_zero
    expect_line "  --Deck not found"
    expect_no_line "Press Enter to close."
    ;;
  *)
    echo "unknown case: $case_name"
    exit 2
    ;;
esac
