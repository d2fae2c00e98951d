#!/usr/bin/env bash
# Wine as the Windows build's emulator, for a gap of Wine's: under load it
# now and then ends a program as it starts, silently, or cannot start the
# program that one starts. A run that failed having printed nothing at all,
# or saying that it could not start a program for an internal error, never
# ran: it runs once more, named on standard error. A hang, which its
# timeout ends, and every other failure are the run's own. Wine's "wine
# client error" line, printed when the program's exit loses its server
# connection, is dropped: it is Wine's, not the program's.
# Usage: wine-once-more.sh WINE PROGRAM [ARGUMENT...]
set -uo pipefail
wine=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A timeout's signal, too, ends the run by that trap.
trap 'exit 143' TERM

# Both streams pass through as they come, each kept to be judged.
run() {
  {
    "$wine" "$@" 2> >(tee "$scratch/err" | grep -v '^wine client error:' >&2)
    echo $? >"$scratch/status"
    wait  # Until the copy of standard error has ended too.
  } | tee "$scratch/out"
  read -r status <"$scratch/status"
}

run "$@"
if [ "$status" -ne 0 ]; then
  if [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ]; then
    reason="ended $1 with status $status before it printed anything"
  # Wine's internal error, ERROR_INTERNAL_ERROR (1359), by its code where
  # the system's words are in another language.
  elif grep -q 'cannot start .*\(: Internal error\|(error 1359)\)' \
    "$scratch/out" "$scratch/err"; then
    reason="could not start a program that $1 started"
  fi
  if [ -n "${reason:-}" ]; then
    echo "wine-once-more.sh: Wine $reason; running it once more" >&2
    # Standard input from its start again, where it is a file.
    if [ -f /dev/stdin ]; then exec </dev/stdin; fi
    run "$@"
  fi
fi
exit "$status"
