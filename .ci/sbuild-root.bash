# Sourced by .ci/package-deb and .ci/static-tarball for the clean root they
# build in. It fills the gap sbuild and schroot leave: they use a root that
# someone made and registered. sbuild_root makes it once with mmdebstrap,
# from this machine's archive (read at run time, never written here), keeps
# it in /var/cache/quorvane-sbuild and registers it with schroot, whose
# sessions lay an overlay on it, thrown away at their end, so that every
# build starts clean. The packages apt fetches for one target architecture
# are kept between runs, in a cache of that architecture's that one script
# uses at a time (apt does not wait for its lock): holding that lock, every
# session of the chroot is the script's, and none outlives it, however it
# ends. Needs root.
# Usage: sbuild_root ARCH [SOURCES]: sets $chroot, schroot's name of the
#   root for target architecture ARCH ($chroot-plain: without the cache),
#   and $suite. SOURCES: "release" (the
#   default), the release's own archive alone, so that every architecture's
#   C library has one version; "updated", this machine's apt sources, its
#   updates and security fixes too. QUORVANE_SUITE: another suite than this
#   machine's.
# Then packed_root NAME DEPENDS [APT_OPTION...]: sets $packed, the name of a
#   root like $chroot's that also holds what apt-get satisfy installs for
#   DEPENDS, with APT_OPTIONs (-a ARCH: its architecture added too). It is
#   kept, as the base root is, and made again whenever the archive's
#   InRelease files, fetched now, or the arguments differ from those it was
#   made with: what a fresh root would hold is then what it holds, without
#   every build unpacking the same packages into its overlay again. It is
#   the architecture's, made and used under its lock.

read -r archive native_suite < <(apt-get indextargets \
  --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 'Label: Debian')
suite=${QUORVANE_SUITE:-$native_suite}
build_arch=$(dpkg --print-architecture)
sbuild_cache=/var/cache/quorvane-sbuild

# Ends every session of $chroot.
end_sessions() {
  local session
  for session in $(schroot --list --all-sessions 2>/dev/null |
    sed -n "s/^session:\($chroot-.*\)/\1/p"); do
    schroot --end-session --force --chroot="session:$session" ||
      echo "cleanup: could not end schroot session $session" >&2
  done
}

sbuild_root() {
  local arch=$1 sources=${2:-release} name root profile
  local mirrors=("$archive")
  name=$suite-$build_arch
  if [ "$sources" = updated ]; then
    name+=-updated
    mapfile -t mirrors < <(apt-get indextargets \
      --format 'deb $(REPO_URI) $(RELEASE) $(COMPONENT)' \
      'Identifier: Packages' | sort -u)
  fi
  root=$sbuild_cache/$name
  chroot=quorvane-$name-for-$arch
  profile=/etc/schroot/$chroot
  mkdir -p "$sbuild_cache/archives-$arch/partial"
  packed_dir=$root-for-$arch
  base_sources=("${mirrors[@]}")
  (
    flock 9
    if [ ! -d "$root" ]; then
      rm -rf --one-file-system "$root.new"
      # An archive's sid may be served past the date its Release file gives.
      mmdebstrap --variant=buildd --mode=root --format=directory \
        --aptopt='Acquire::Check-Valid-Until "false"' \
        --skip=cleanup/apt/lists "$suite" "$root.new" "${mirrors[@]}" >/dev/null
      mv "$root.new" "$root"
    fi
    # sbuild's profile, with the cache mounted and a build folder of this
    # chroot's own: sbuild's one, shared, shows piuparts other builds' files.
    rm -rf "$profile"
    cp -a /etc/schroot/sbuild "$profile"
    install -d -o sbuild -g sbuild -m 2770 "$sbuild_cache/build-$arch"
    sed -i "s|^/var/lib/sbuild/build |$sbuild_cache/build-$arch |" \
      "$profile/fstab"
    echo "$sbuild_cache/archives-$arch /var/cache/apt/archives none rw,bind 0 0" \
      >>"$profile/fstab"
    # And for piuparts, which empties apt's cache, the root with sbuild's
    # own profile.
    printf '%s\n' "[$chroot]" type=directory "directory=$root" \
      union-type=overlay "profile=${profile##*/}" root-users=root \
      groups=root,sbuild "[$chroot-plain]" type=directory "directory=$root" \
      union-type=overlay profile=sbuild root-users=root groups=root,sbuild \
      >"/etc/schroot/chroot.d/$chroot"
  ) 9>"$sbuild_cache/lock"
  exec 8>"$sbuild_cache/archives-$arch.lock"
  flock 8
  # The end ignores signals, and so does a signal's own trap: a second
  # signal would cut the end short.
  trap 'trap "" HUP INT TERM; end_sessions; cleanup' EXIT
  trap 'trap "" HUP INT TERM; exit 129' HUP
  trap 'trap "" HUP INT TERM; exit 130' INT
  trap 'trap "" HUP INT TERM; exit 143' TERM
}

packed_root() {
  local depends=$2 key root=$packed_dir-$1 new release uri dist
  packed=$chroot-$1
  shift 2
  local options=("$@") architectures=$build_arch
  # -a ARCH among the options: that architecture's packages too.
  while [ $# -gt 0 ]; do
    if [ "$1" = -a ]; then architectures+=,$2; fi
    shift
  done
  new=$work/root-key  # The script's scratch folder.
  {
    printf '%s\n' "$depends" "${options[@]}" "${base_sources[@]}"
    for release in "${base_sources[@]}"; do
      read -r uri dist _ <<<"${release#deb }"
      [ -n "$dist" ] || dist=$suite
      # Into the script's folder, which apt's own user cannot reach.
      /usr/lib/apt/apt-helper -q -o APT::Sandbox::User=root download-file \
        "${uri%/}/dists/$dist/InRelease" "$new.release" >/dev/null
      cat "$new.release"
    done
  } >"$new"
  rm -f "$new.release"
  key=$(sha256sum <"$new" | cut -d ' ' -f 1)
  rm -f "$new"
  if [ "$(cat "$root.key" 2>/dev/null)" != "$key" ]; then
    echo "making the root of $packed for $depends"
    rm -rf --one-file-system "$root" "$root.key" "$root.new"
    mmdebstrap --variant=buildd --mode=root --format=directory \
      --architectures="$architectures" \
      --aptopt='Acquire::Check-Valid-Until "false"' \
      --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive \
        apt-get satisfy -q -y --no-install-recommends ${options[*]} \
        '$depends'" \
      --skip=cleanup/apt/lists "$suite" "$root.new" "${base_sources[@]}" \
      >"$new.log" 2>&1 || { cat "$new.log" >&2; exit 1; }
    mv "$root.new" "$root"
    echo "$key" >"$root.key"
  fi
  printf '%s\n' "[$packed]" type=directory "directory=$root" \
    union-type=overlay "profile=${chroot}" root-users=root groups=root,sbuild \
    >"/etc/schroot/chroot.d/$packed"
}
