#!/usr/bin/env bash
# Runs the built program as a user would, on two generated 60-card decks with
# standard output to a file, and reports
#   1. wall time against the sum of the shuffle's pauses (120 x 301 ms) and CPU
#      time (user + system) against wall time, for the whole run;
#   2. the CPU the program uses during 2 s of waiting for the quit line.
# Takes about 75 s. Linux only (the second part reads /proc).
# Usage: bench/pace.sh [path/to/quorvane]    (default: build/quorvane)
set -euo pipefail

exe=${1:-build/quorvane}
[[ -x $exe ]] || { echo "no program at $exe; build it first" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

readonly cards=60 steps=120 pause_ms=301
first=(Tide Ember Moss Ash Gale Brine Cinder Thorn Frost Dusk Quill Marrow)
second=(Golem Wisp Drake Veil Sprite Warden Lanternfly Colossus Tusk Hollowmaker)
# Writes 60 invented names, one a line; offset makes the two decks differ.
write_deck() {
  local i
  for ((i = 0; i < cards; i++)); do
    printf '%s %s\n' "${first[(i + $2) % 12]}" "${second[(i / 12 + $2) % 10]}"
  done >"$1"
}
write_deck first.txt 0
write_deck second.txt 5

# Prints seconds from a `times` field such as 0m1.250s.
seconds() { awk -v t="$1" 'BEGIN { split(t, p, /[ms]/); print p[1] * 60 + p[2] }'; }

# 1. The whole run. The subshell's `times` counts its children only, which is
#    the program alone.
printf 'first.txt\nsecond.txt\nq\n' >input.txt
start=$EPOCHREALTIME
children=$({ "$exe" <input.txt >run.txt; times; } | tail -n 1)
end=$EPOCHREALTIME
read -r user sys <<<"$children"
user=$(seconds "$user")
sys=$(seconds "$sys")
shuffled=$(grep -c '^dst2$' run.txt || true)
[[ $shuffled == "$steps" ]] ||
  { echo "expected $steps shuffle steps, the run made $shuffled" >&2; exit 1; }
awk -v start="$start" -v end="$end" -v user="$user" -v sys="$sys" \
  -v steps="$steps" -v pause="$pause_ms" -v lines="$(wc -l <run.txt)" 'BEGIN {
  wall = end - start; cpu = user + sys; pauses = steps * pause / 1000
  printf "paced run: %d lines of output\n", lines
  printf "  wall %.3f s, pauses %.3f s, wall / pauses %.5f (%+.1f ms)\n",
         wall, pauses, wall / pauses, (wall - pauses) * 1000
  printf "  cpu %.3f s (user %.3f, sys %.3f), cpu / wall %.4f%%\n",
         cpu, user, sys, cpu / wall * 100
}'

# 2. The quit wait. Standard input stays open after the two names, so the
#    program blocks in the wait until it is sent "q".
mkfifo input.fifo
"$exe" <input.fifo >wait.txt &
pid=$!
exec 3>input.fifo
printf 'first.txt\nsecond.txt\n' >&3
for ((tries = 0; tries < 600; tries++)); do
  [[ $(grep -c '^dst2$' wait.txt || true) == "$steps" ]] && break
  sleep 0.2
done
((tries < 600)) || { echo "the run did not finish its shuffles" >&2; exit 1; }
sleep 1  # Past the last step's pause: the program is now in the wait.

# Prints the process's time on a CPU in ns (schedstat), its user + system
# clock ticks (stat), and its voluntary + involuntary context switches.
sample() {
  local ns ticks switches
  read -r ns _ </proc/"$pid"/schedstat
  ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' /proc/"$pid"/stat)
  switches=$(awk '/ctxt_switches/ { n += $2 } END { print n }' \
    /proc/"$pid"/status)
  echo "$ns $ticks $switches"
}
read -r ns0 ticks0 switches0 < <(sample)
before=$EPOCHREALTIME
sleep 2
read -r ns1 ticks1 switches1 < <(sample)
after=$EPOCHREALTIME
echo q >&3
exec 3>&-
wait "$pid"
status=$?
pid=
awk -v w="$(awk -v a="$before" -v b="$after" 'BEGIN { print b - a }')" \
  -v ns=$((ns1 - ns0)) -v ticks=$((ticks1 - ticks0)) \
  -v sw=$((switches1 - switches0)) -v status="$status" 'BEGIN {
  printf "quit wait: %.3f s sampled\n", w
  printf "  cpu %d ns (%d clock ticks), %d context switches; exit status %d\n",
         ns, ticks, sw, status
}'
