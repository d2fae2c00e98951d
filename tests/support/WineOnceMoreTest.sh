#!/usr/bin/env bash
# The Windows emulator's rule (wine-once-more.sh), on planted programs that
# bash runs in Wine's place: which runs go once more, and which fail.
# Usage: WineOnceMoreTest.sh WRAPPER
set -euo pipefail
wrapper=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo "Dawn Heron" >deck.txt
failures=0

# check NAME STATUS RUNS RERUN-NAMED STDOUT BODY: a program of BODY, which
# knows its run's number as $run, ends with STATUS after RUNS runs and
# prints STDOUT (its last run's, or all), and the wrapper names it on
# standard error when RERUN-NAMED is yes.
check() {
  local name=$1 status=$2 runs=$3 named=$4 stdout=$5 body=$6 got=0
  printf 'run=$(($(cat %s.runs 2>/dev/null || echo 0) + 1))\necho $run >%s.runs\n%s\n' \
    "$name" "$name" "$body" >"$name.sh"
  mkdir "$name.tmp"
  TMPDIR=$dir/$name.tmp timeout 5 bash "$wrapper" bash "$name.sh" \
    <deck.txt >"$name.out" 2>"$name.err" || got=$?
  local problems=()
  [ -z "$(ls -A "$name.tmp")" ] || problems+=("its scratch files left behind")
  [ "$got" -eq "$status" ] || problems+=("status $got, not $status")
  [ "$(cat "$name.runs")" -eq "$runs" ] ||
    problems+=("$(cat "$name.runs") runs, not $runs")
  [ "$(cat "$name.out")" = "$stdout" ] ||
    problems+=("printed \"$(cat "$name.out")\", not \"$stdout\"")
  if grep -q "running it once more" "$name.err"; then
    [ "$named" = yes ] || problems+=("named as run once more")
    grep -q "$name.sh" "$name.err" || problems+=("the note lacks its name")
  else
    [ "$named" = no ] || problems+=("not named as run once more")
  fi
  if grep -q 'wine client error' "$name.err"; then
    problems+=("Wine's client error line passed")
  fi
  if [ "${#problems[@]}" -gt 0 ]; then
    echo "$name: ${problems[*]}; standard error:" >&2
    cat "$name.err" >&2
    failures=$((failures + 1))
  fi
}

cannot='cannot start Z:\play\quorvane.exe: Internal error.'
check SilentFailureRunsOnceMore 0 2 yes "Dawn Heron" \
  'read -r card; [ $run -gt 1 ] || exit 3; echo "$card"'
check SilentTwiceFails 3 2 yes "" 'exit 3'
check SilentSuccessRunsOnce 0 1 no "" 'exit 0'
check OutputThenFailureFails 3 1 no "half" 'echo half; exit 3'
check ErrorLineThenFailureFails 3 1 no "" 'echo half >&2; exit 3'
check CannotStartRunsOnceMore 0 2 yes "$(printf '[ RUN ]\n%s\nok' "$cannot")" \
  "[ \$run -gt 1 ] || { echo '[ RUN ]'; echo '$cannot'; exit 1; }; echo ok"
coded='cannot start Z:\play\quorvane.exe (error 1359): 内部エラーです。'
check CodedCannotStartRunsOnceMore 0 2 yes "$(printf '[ RUN ]\n%s\nok' "$coded")" \
  "[ \$run -gt 1 ] || { echo '[ RUN ]'; echo '$coded'; exit 1; }; echo ok"
check OtherCannotStartFails 1 1 no "cannot start Z:\\q.exe: Access is denied." \
  'echo "cannot start Z:\\q.exe: Access is denied."; exit 1'
check ClientErrorLineDropped 0 1 no "ok" \
  'echo ok; echo "wine client error:6c: write: Bad file descriptor" >&2'
check HangFails 124 1 no "" 'exec sleep 30'

if [ "$failures" -gt 0 ]; then
  echo "$failures of the wrapper's cases failed" >&2
  exit 1
fi
echo "wine-once-more.sh: every case held"
