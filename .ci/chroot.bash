# Sourced by CI for its roots (minimal systems CI checks in, which
# debootstrap makes and leaves to its user to clean) and its scratch
# folders: one way to make them and one to remove them, at any end. Every
# root and scratch folder of a run is in one of the run's folders (CI's
# folders: quorvane-ci.XXXXXX, in /var/tmp for roots and in the scratch
# base), which name the run's process: .ci/run checks that its folders hold
# nothing at its end, and removes a killed run's folders at its start.
# Needs root.
#
# A script that checks in a root:
#   new_root             $root: an empty root of its own, in CI's folder for
#                        roots ($CI_ROOTS, or a folder of the script's own);
#                        the script's end, however it ends, then runs its
#                        function `cleanup` (if it has one) and removes the
#                        root, a second signal not cutting that short
#   new_chroot SUITE ARCHIVE  new_root with a minimal Debian, /proc and the
#                        committed tree in /root/quorvane
#   chroot_run COMMAND...     COMMAND in the root, ended at once by a signal
#   in_chroot SCRIPT     a shell script in the root's source tree
# Anyone: remove_root DIR, unmount_root DIR, remove_stale BASE...

chroot_env=()  # More NAME=value settings for in_chroot, if a leg needs them.
roots_made=()  # This script's roots, removed at its end.

# The processes whose root is DIR or in it: a daemon a suite started, or a
# command that has not yet left.
root_pids() {
  # find fails for each process that ends while it reads.
  { find /proc/[0-9]*/root -maxdepth 0 -printf '%p %l\n' 2>/dev/null ||
    true; } | awk -v dir="$1" '{ link = substr($0, index($0, " ") + 1)
    sub(/ \(deleted\)$/, "", link) }
    link == dir || index(link, dir "/") == 1 { split($1, part, "/")
    print part[3] }'
}
# What is mounted at DIR or in it, the deepest first.
root_mounts() {
  findmnt -rn -o TARGET | awk -v dir="$1" \
    '$0 == dir || index($0, dir "/") == 1' | sort -r
}
# Ends what runs in DIR (a second to leave by itself, then asked to, then
# made to) and unmounts what is mounted there; what stays busy is detached,
# released when its last user ends. Fails, saying so, if a mount remains.
unmount_root() {
  local signal pids mounts try
  # Never the host's own root or a folder of its top.
  [[ $1 == /?*/?* ]] || { echo "cleanup: not a root: $1" >&2; return 1; }
  for signal in 0 TERM KILL KILL; do
    pids=$(root_pids "$1")
    [ -n "$pids" ] || break
    [ "$signal" = 0 ] || kill -"$signal" $pids 2>/dev/null || true
    for try in 1 2 3 4 5; do
      sleep 0.2
      [ -n "$(root_pids "$1")" ] || break
    done
  done
  for try in 1 2 3 4 5; do
    mounts=$(root_mounts "$1")
    [ -n "$mounts" ] || return 0
    umount $mounts 2>/dev/null || sleep 0.2
  done
  echo "cleanup: still busy, so detached: $(echo $mounts)" >&2
  umount -l $mounts 2>/dev/null || true
  mounts=$(root_mounts "$1")
  if [ -n "$mounts" ]; then
    echo "cleanup: still mounted: $(echo $mounts)" >&2
    return 1
  fi
}
# unmount_root, then DIR removed; never while anything is mounted in it,
# so that rm cannot follow a mount into the host (a bind mount's files are
# on the host's own file system, which --one-file-system does not stop at).
remove_root() {
  [ -e "$1" ] || return 0
  if ! unmount_root "$1" || ! rm -rf --one-file-system "$1"; then
    echo "cleanup: could not remove $1" >&2
    return 1
  fi
}

# A process's start time, in clock ticks since boot: with its number, a
# name no later process has.
process_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}
# A new folder of CI's in BASE, owned by process OWNER ($$ unless given).
new_ci_folder() {
  local folder owner=${2:-$$}
  folder=$(realpath "$(mktemp -d "$1/quorvane-ci.XXXXXX")")
  chmod 755 "$folder"  # Reached by users of its own: _apt, nobody.
  echo "$owner $(process_start "$owner")" >"$folder/owner"
  echo "$folder"
}
# Removes the folders of CI in each BASE whose run has ended: killed, it
# could not remove them itself. A folder without its owner's name yet is
# being made, unless a minute old.
remove_stale() {
  local base folder pid start
  for base; do
    for folder in "$base"/quorvane-ci.*; do
      [ -d "$folder" ] || continue
      if [ -f "$folder/owner" ]; then
        read -r pid start <"$folder/owner" || true
        [ "$(process_start "$pid")" != "$start" ] || continue
      elif [ -z "$(find "$folder" -maxdepth 0 -mmin +1)" ]; then
        continue
      fi
      echo "removing what a stopped run of CI left: $folder"
      remove_root "$(realpath "$folder")" || true
    done
  done
}

# The script's end: its own cleanup and its roots', whatever signal comes.
# Commands started from here ignore the signals too.
root_exit() {
  local status=$? root
  trap '' HUP INT TERM
  cleanup || echo "$0: its cleanup did not finish" >&2
  for root in "${roots_made[@]}"; do remove_root "$root" || true; done
  [ -z "${own_ci_folder:-}" ] || remove_root "$own_ci_folder" || true
  exit "$status"
}
declare -F cleanup >/dev/null || cleanup() { :; }

new_root() {
  if [ ${#roots_made[@]} -eq 0 ]; then
    # A signal's own trap ignores the next one: a second signal that came
    # while the first one's trap ran would cut the end short.
    trap root_exit EXIT
    trap 'trap "" HUP INT TERM; exit 129' HUP
    trap 'trap "" HUP INT TERM; exit 130' INT
    trap 'trap "" HUP INT TERM; exit 143' TERM
  fi
  local folder=${CI_ROOTS:-}
  if [ -z "$folder" ]; then
    # Run by itself, not by .ci/run: a folder of CI's of its own.
    own_ci_folder=${own_ci_folder:-$(new_ci_folder /var/tmp)}
    folder=$own_ci_folder
  fi
  root=$(mktemp -d "$folder/$(basename "$0").XXXXXX")
  roots_made+=("$root")
  chmod 755 "$root"  # apt downloads as its own user, _apt.
}

new_chroot() {
  new_root
  debootstrap --variant=minbase "$1" "$root" "$2"
  # dpkg unpacks without syncing each file to disk, as in CI's own installs
  # (.ci/legs.mk): the packages installed are the same.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/90unsafe-io"
  mount -t proc proc "$root/proc"
  git archive --prefix=quorvane/ HEAD | tar -x -C "$root/root"
}

# In the background, waited for: a signal to the script is handled at once,
# not once the command has ended, which a command that ignores it never does.
chroot_run() {
  chroot "$root" "$@" <&0 &
  wait $!
}

# Runs a shell script in the chroot, in the source tree, with a clean
# environment.
in_chroot() {
  chroot_run /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true \
    DEBIAN_FRONTEND=noninteractive "${chroot_env[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "cd /root/quorvane && $1"
}
