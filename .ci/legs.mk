# CI's legs for GNU make, one target each; .ci/run is the entry point. make
# runs a leg's prerequisites first (the package checks wait for the trees
# they check), -j legs at once, each one's output whole (--output-sync) and
# the rest past a failure (-k). Each leg begins with $(call leg,...) of
# .ci/engine.mk, which records its end, however it ends, for .ci/run's
# table. A new leg is its rule below, its name in `legs` and its row in
# docs/building.md's table.
include .ci/engine.mk
# Before the install step there is no cmake yet, and no cross leg to name.
processors := $(shell cmake -D NAMES=ON -P cmake/CrossPresets.cmake 2>/dev/null)
cross := $(filter-out arm64 armel,$(processors))
# Every processor's .deb, by Debian's name (amd64 is this machine's), and
# the static tarballs: every processor's but armhf's, which the static armel
# program serves.
debs := amd64 arm64 armhf i386 ppc64el s390x
static_processors := $(filter-out armhf,$(processors))
static := $(addprefix static-,$(static_processors))
# The legs that run a script of .ci/ named as the leg: a new one is its
# name here (its prerequisites, if any, a line of their own, as `packages`
# has) and its row in the builder's guide.
scripts := selftest reproducible fresh-debian cmake4 readme
# The order they start in: the short ones, then the longest, those that
# mostly wait, and those the package checks wait for, so that two cores
# stay busy to the end.
legs := no-emulator format $(scripts) sanitizer gxx windows arm64 armel \
  source-package packages $(addprefix deb-,$(debs)) static-amd64 $(static) \
  libcxx fuzz $(cross) debug release
.PHONY: all install $(legs)
all: $(legs)

# Another install on the machine holds dpkg's lock for a while: wait for it.
# On a new machine dpkg spends a third of CI's install syncing each file it
# unpacks to disk (108 s in all, 68 s without); that guards against a power
# cut during the install, which CI can do without.
apt_get := apt-get -o DPkg::Lock::Timeout=600 \
  -o Dpkg::Options::=--force-unsafe-io
install:
	$(call leg,what CI needs on a new Debian machine)
	export DEBIAN_FRONTEND=noninteractive
	$(apt_get) update
	$(apt_get) install -y --no-install-recommends g++ cmake make \
	  libgtest-dev libbenchmark-dev groff-base clang libclang-rt-14-dev \
	  clang-tidy clang-format-14 libc++-14-dev libc++abi-14-dev \
	  g++-mingw-w64-x86-64-posix wine wine64 tmux locales \
	  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu \
	  g++-arm-linux-gnueabihf g++-arm-linux-gnueabi \
	  g++-powerpc64le-linux-gnu g++-riscv64-linux-gnu qemu-user-static \
	  dpkg-dev debhelper zip unzip ccache debootstrap mmdebstrap sbuild \
	  schroot piuparts autopkgtest lintian devscripts blhc mandoc file

# Configure finds no emulator where PATH holds only the cross compiler and
# the tools configure needs: it must stop, naming what it looked for, and
# qemu's name for ppc64le among them. (No compiler cache: it is not on that
# PATH. Not static: the static notice asks dpkg about the compiler.)
no-emulator:
	$(call leg,configure of a cross build without its emulator stops and names it)
	nowhere=$$(mktemp -d)
	cleanup() { rm -rf "$$nowhere"; }
	for tool in powerpc64le-linux-gnu-gcc powerpc64le-linux-gnu-g++ \
	  dpkg-architecture gzip; do
	  ln -s "$$(command -v "$$tool")" "$$nowhere/"
	done
	if "$$(command -v env)" -u CMAKE_C_COMPILER_LAUNCHER \
	  -u CMAKE_CXX_COMPILER_LAUNCHER PATH="$$nowhere" "$$(command -v cmake)" \
	  --preset ppc64el -B "$$nowhere/tree" -DQUORVANE_STATIC=OFF \
	  -DCMAKE_MAKE_PROGRAM="$$(command -v make)" \
	  "-DCMAKE_IGNORE_PATH=/usr/local/bin;/usr/bin;/bin;/usr/sbin;/sbin" \
	  >"$$nowhere/log" 2>&1; then
	  echo "configure went on without an emulator" >&2
	  exit 1
	fi
	tr -s ' \n' ' ' <"$$nowhere/log" >"$$nowhere/message"
	if ! grep -q 'qemu-powerpc64le-static or qemu-ppc64le-static' \
	  "$$nowhere/message"; then
	  cat "$$nowhere/log" >&2
	  echo "configure did not say which emulator it looked for" >&2
	  exit 1
	fi
	grep -o 'The tests run [^.]*\.' "$$nowhere/message"

format:
	$(call leg,clang-format; the cross presets are what their list writes; the guide names every leg)
	find . \( -path ./.git -o -path './build*' -o -path ./out \) -prune -o \
	  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
	  xargs -0 clang-format-14 --dry-run --Werror
	presets=$$(mktemp)
	cleanup() { rm -f "$$presets" "$$presets.named"; }
	cmake -D OUTPUT="$$presets" -P cmake/CrossPresets.cmake
	if ! cmp cmake/CrossPresets.json "$$presets"; then
	  echo "cmake/CrossPresets.json is not what cmake/CrossPresets.cmake" \
	    "writes: run cmake -P cmake/CrossPresets.cmake" >&2
	  exit 1
	fi
	# The builder's guide names each leg in its row's first cell; the cross
	# legs share one.
	for name in install $(filter-out $(processors),$(legs)); do
	  if ! grep -q "^| \([^|]*, \)\?\`$$name\`\(,\| |\)" docs/building.md; then
	    echo "docs/building.md's table of legs lacks $$name" >&2
	    exit 1
	  fi
	done
	# and names no leg that is not one.
	sed -n '/^| leg | checks |$$/,/^$$/s/^| \([^|]*\) |.*/\1/p' docs/building.md |
	  { grep -o '`[^`]*`' || true; } | tr -d '`' >"$$presets.named"
	while read -r name; do
	  if [[ " install $(legs) " != *" $$name "* ]]; then
	    echo "docs/building.md's table of legs names $$name, no leg" >&2
	    exit 1
	  fi
	done <"$$presets.named"

# The README's test command, one step a line, with CI's strictness in its
# configure: warnings as errors, and the tests and benchmarks asked for, so
# they cannot go missing. The benchmarks build with everything, so they
# must also run; the figures are in docs/performance.md.
gxx:
	$(call leg,g++ build and every test; benchmarks smoke run)
	cmake -S . -B build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	  -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON \
	  -DCMAKE_REQUIRE_FIND_PACKAGE_benchmark=ON
	cmake --build build --parallel 4
	ctest --test-dir build --output-on-failure --parallel 4 --no-tests=error
	# groff is installed, so the install test must have rendered the man page.
	if grep -q 'SKIPPED: no groff' build/Testing/Temporary/LastTest.log; then
	  echo "the install test skipped the man page" >&2
	  exit 1
	fi
	echo "benchmarks smoke run:"
	build/bench/quorvane_bench --benchmark_filter='/1000$$|/40$$' \
	  --benchmark_min_time=0.01
	build/bench/quorvane_memory_bench --benchmark_filter='cards:60/'

# clang-tidy with the committed .clang-tidy on the units of a tree's
# compile_commands.json (whose paths match the extended regular expression
# given), two at a time; the Windows units have no compile command in a
# Linux tree. A unit found clean before, unchanged with all it read, is not
# checked again (.ci/clang-tidy-cached).
tidy = awk -F'"' '/^  "file": /{ print $$4 }' $(1)/compile_commands.json | \
	  sed 's|^$(CURDIR)/||' | grep -E '$(or $(2),.)' | \
	  xargs -r -P 2 -n 1 bash .ci/clang-tidy-cached $(1)

# The whole suite, end-to-end runs included, with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer. The runs cover every ending
# of the program, and any report on standard error or a non-zero exit fails
# its test, so a leak fails CI here.
sanitizer:
	$(call leg,clang sanitizer build and every test; clang-tidy)
	cmake --workflow --preset sanitizer
	$(call tidy,build-sanitizer)

fuzz:
	$(call leg,fuzz targets 30 s each side by side; clang-tidy)
	bash fuzz/run.sh 30
	$(call tidy,build-fuzz,^fuzz/)

# libc++ differs from libstdc++ where files fail to read, so every test
# runs on it too, GoogleTest built from its sources for it.
libcxx:
	$(call leg,clang libc++ build and every test)
	cmake --workflow --preset libcxx

# Optimised builds turn a tail-recursive release back into a loop; only an
# unoptimised one shows it, on the million-card deck.
debug:
	$(call leg,debug build and every test)
	cmake --workflow --preset debug

# Every processor of cmake/CrossPresets.cmake. qemu's user-mode emulation
# runs the tests of the others, started as CMake's emulator, so no
# binfmt_misc handler is needed; an x86-64 kernel runs i386 itself.
$(processors):
	$(call leg,cross build and every test)
	cmake --workflow --preset $@

# Wine in a scratch prefix. A cold Wine keeps CTest's output pipe open:
# started before, stopped after.
define wine
export WINEDEBUG=-all WINEPREFIX=$$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$$WINEPREFIX"; }
wineserver -p
wineboot -i
endef

windows:
	$(call leg,Windows cross build and every test under Wine)
	$(wine)
	# In a UTF-8 locale, whatever CI's own: in any other Wine makes no file
	# whose name is outside ASCII, and the rows that need one skip.
	export LC_ALL=C.UTF-8
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows
	# tmux is installed, so the console tests must have typed into a console.
	log=build-windows/Testing/Temporary/LastTest.log
	if grep -q 'SKIPPED: no tmux' "$$log"; then
	  echo "the Wine console tests skipped" >&2
	  exit 1
	fi
	# Again on a Japanese system, whose ANSI and OEM code pages are one
	# (932): the tests must pass in any locale. Not the console cases, which
	# set their own. The locale is made in the scratch prefix.
	localedef -i ja_JP -f UTF-8 "$$WINEPREFIX/ja_JP.UTF-8"
	LOCPATH=$$WINEPREFIX LC_ALL=ja_JP.UTF-8 ctest --preset windows \
	  -E 'WineConsoleTest|WineOnceMoreTest'
	# Wine took the locale: the row that needs two code pages found one.
	if ! grep -q 'ANSI 932, OEM 932' "$$log"; then
	  echo "the Japanese run had other code pages than 932" >&2
	  exit 1
	fi

# The tarball and the zip, as soon as their trees are built.
packages: gxx windows
	$(call leg,the tarball and the zip: their files; checksums; the zip under Wine)
	$(wine)
	bash .ci/package build build-windows

# Debian's source package of the source release, with CI's maintainer of
# record (.ci/run); every .deb leg builds from it.
source-package:
	$(call leg,the source release and its Debian source package; lintian -I -E --pedantic)
	cmake -S . -B build-source -DBUILD_TESTING=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	  "-DQUORVANE_MAINTAINER=$${QUORVANE_MAINTAINER:?}"
	cmake --build build-source --target source-package
	lintian -I -E --pedantic --fail-on none --show-overrides \
	  build-source/source-package/quorvane_*.dsc | tee "$$TMPDIR/lintian"
	if grep -E '^(E|W): |(unused|mismatched)-override' "$$TMPDIR/lintian"; then
	  echo "lintian found errors, warnings or unused overrides" >&2
	  exit 1
	fi

# Each .deb built by sbuild in a clean root and checked (.ci/package-deb);
# another processor's played by the runs of its tree, once that tree's
# own tests have passed.
deb-amd64: source-package
	$(call leg,sbuild in a clean root; lintian; blhc; hardening-check; its files; piuparts; autopkgtest)
	bash .ci/package-deb build-source/source-package amd64 build-debs/amd64

$(addprefix deb-,$(filter-out amd64,$(debs))): deb-%: source-package %
	$(call leg,sbuild --host $* in a clean root; lintian; blhc; hardening-check; its files; installed with apt in a clean root; played by the runs of build-$*; purged)
	bash .ci/package-deb build-source/source-package $* build-debs/$* build-$*

# The oldest 64-bit Raspberry Pi's core (Pi 3) and the newest, and the
# 32-bit ARM from ARMv6 (Raspberry Pi Zero and 1) to ARMv7 (Raspberry Pi
# 2): the CPUs the static tarballs are played as, besides qemu's default.
cpus_arm64 := cortex-a53 max
cpus_armel := arm1176 cortex-a7

# The x86_64 download: the release preset's static tree, its every test run
# on the static program (no cross tree serves it), then its tarball's
# (readme plays it on Debian 11, where the .deb's program cannot start).
# The source packages its notice names are gathered with their checksums,
# and a version the archive does not serve stops the gathering, leaving
# nothing.
static-amd64: source-package
	$(call leg,release preset and every test; its static tarball: licences; relinked; judged by the runs; the same from a clean root; its C library's sources gathered)
	cmake --workflow --preset release
	bash .ci/package-static build-release
	bash .ci/static-tarball build-source/quorvane-*[0-9].tar.gz release \
	  build-static/amd64 build-release
	cmake --build build-release --target sources
	(cd build-release/sources && sha256sum -c SHA256SUMS)
	tar -xzOf build-release/quorvane-*-static.tar.gz --wildcards \
	  '*/share/doc/quorvane/LIBRARIES' |
	  sed -n 's/^    apt-get source //p' >"$$TMPDIR/named"
	grep -q . "$$TMPDIR/named"
	for source in $$(cat "$$TMPDIR/named"); do
	  ls build-release/sources/"$${source%%=*}_$${source#*=}.dsc"
	done
	if cmake -D SOURCES=glibc=0.0-0 -D DIR="$$TMPDIR/none" \
	  -P cmake/Sources.cmake >"$$TMPDIR/log" 2>&1 || [ -e "$$TMPDIR/none" ]; then
	  cat "$$TMPDIR/log" >&2
	  echo "a source package the archive lacks did not stop the gathering" >&2
	  exit 1
	fi

# The other processors' static tarballs, from their cross trees.
$(static): static-%: source-package %
	$(call leg,the $* static tarball: licences; relinked; its program judged by the runs of build-$*$(if $(cpus_$*), as $(cpus_$*)); the same from a clean root)
	bash .ci/package-static build-$* $(cpus_$*)
	bash .ci/static-tarball build-source/quorvane-*[0-9].tar.gz $* \
	  build-static/$* build-$*

# Every file of a release, made by the legs above, in release/ at the top
# of the clone with one SHA256SUMS: the source release and its Debian
# source package, each architecture's .deb and .buildinfo, each static
# tarball from its clean root with that root's package list and the exact
# source packages its notice names (each tree's sources target), and the
# Windows zip. (.ci/run stops a release asked for
# without the maintainer of record.)
release_trees := build-release $(addprefix build-,$(static_processors))
release: source-package packages $(addprefix deb-,$(debs)) static-amd64 $(static)
	$(call leg,every file of the release in release/; SHA256SUMS)
	rm -rf release
	mkdir release
	cp build-source/quorvane-*.tar.gz build-source/source-package/* release/
	for arch in $(debs); do
	  cp build-debs/$$arch/quorvane_*_$$arch.{deb,buildinfo} release/
	done
	cp build-windows/quorvane-*-win64.zip release/
	cp build-static/*/quorvane-*-static.tar.gz{,.packages} release/
	for tree in $(release_trees); do
	  cmake --build "$$tree" --target sources >/dev/null
	  cp -n "$$tree"/sources/*.dsc "$$tree"/sources/*.tar.* release/
	done
	(
	  cd release
	  # The orig tarball is the source release, byte for byte.
	  cmp quorvane-*[0-9].tar.gz quorvane_*.orig.tar.gz
	  for file in *; do sha256sum "$$file" >"$$file.sha256"; done
	  sha256sum -- $$(ls | grep -v '\.sha256$$') >SHA256SUMS
	  cat SHA256SUMS
	)

# The legs that are a script of .ci/ each (`scripts`, above), which says
# what it checks. selftest: CI's own engine, on faults planted in legs of
# .ci/selftest.mk; reproducible: two builds from nothing each, so no compiler
# cache; fresh-debian: README's three lines on a system that holds nothing
# else; cmake4: the packages as CMake 4 in sid makes them, the .deb from the
# source package; readme: README's download section, as a user runs it, on
# the amd64 .deb and tarball, given what release makes a .deb and a tarball
# of.
cmake4: source-package
args_cmake4 := build-source/source-package
readme: deb-amd64 static-amd64
args_readme := "$(debs)" "amd64 $(static_processors)" build-debs/amd64 \
  build-release
$(scripts):
	$(call leg,.ci/$@)
	bash .ci/$@ $(args_$@)
