# Sourced by the CI legs that check in a minimal Debian of their own
# (.ci/fresh-debian, .ci/cmake4), for what debootstrap leaves to its user:
# the cleanup at any end. debootstrap makes the system and the committed
# tree goes in as git archive exports it; when the leg ends, however it
# ends, what still runs there is ended, what is mounted there unmounted and
# the root removed. A cleanup that cannot finish says so, and the leg's
# status stays what its checks made it. Needs root, and the network for apt.
# Usage: new_chroot SUITE ARCHIVE; in_chroot COMMAND

chroot_env=()  # More NAME=value settings for in_chroot, if a leg needs them.
root=$(realpath "$(mktemp -d "/var/tmp/$(basename "$0").XXXXXX")")
chmod 755 "$root"  # apt downloads as its own user, _apt.

# The processes whose root is the chroot: a daemon a suite started, or one
# that has not yet left.
chroot_pids() {
  local link
  for link in /proc/[0-9]*/root; do
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      link=${link#/proc/}
      echo "${link%/root}"
    fi
  done
}
# What is mounted in the chroot, the deepest first.
chroot_mounts() {
  findmnt -rn -o TARGET | grep "^$root/" | sort -r || true
}
remove_chroot() {
  local signal pids mounts try
  # A second to leave by itself, then asked to, then made to.
  for signal in 0 TERM KILL KILL; do
    pids=$(chroot_pids)
    [ -n "$pids" ] || break
    echo "cleanup: still running in the chroot: $(echo $pids)" >&2
    [ "$signal" = 0 ] || kill -"$signal" $pids 2>/dev/null || true
    sleep 1
  done
  for try in 1 2 3 4 5; do
    mounts=$(chroot_mounts)
    [ -n "$mounts" ] || break
    umount $mounts 2>/dev/null || sleep 1
  done
  # Still busy: detached now, released when the last user ends.
  mounts=$(chroot_mounts)
  if [ -n "$mounts" ]; then
    echo "cleanup: still busy, so detached: $(echo $mounts)" >&2
    umount -l $mounts || true
  fi
  # Never follow a mount that outlived the umount into the host.
  if [ -n "$(chroot_mounts)" ] || ! rm -rf --one-file-system "$root"; then
    echo "cleanup: could not remove $root" >&2
  fi
}
trap remove_chroot EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

new_chroot() {
  debootstrap --variant=minbase "$1" "$root" "$2"
  # dpkg unpacks without syncing each file to disk, as in CI's own installs
  # (.ci/legs.mk): the packages installed are the same.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/90unsafe-io"
  mount -t proc proc "$root/proc"
  git archive --prefix=quorvane/ HEAD | tar -x -C "$root/root"
}

# Runs a command in the chroot, in the source tree, with a clean environment.
in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true \
    DEBIAN_FRONTEND=noninteractive "${chroot_env[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "cd /root/quorvane && $1"
}
