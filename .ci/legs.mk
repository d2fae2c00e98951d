# CI's legs for GNU make, one target each; .ci/run is the entry point. make
# runs a leg's prerequisites first (the package checks wait for the trees
# they check), -j legs at once, each one's output whole (--output-sync) and
# the rest past a failure (-k). Each leg is its rule, its name in `legs` and
# its line `about.LEG`, what it checks, which its heading prints and
# `make -s -f .ci/legs.mk about` lists; it begins with $(call leg) of
# .ci/engine.mk, which records its end, however it ends, for .ci/run's table.
include .ci/engine.mk

# cmake/Processors.txt, every package's processors: Debian's names of the
# rows that hold WORD (or WORD=...), of every row, and a row's triple and
# CPUs. make reads it itself: the install step's compilers come from it.
rows = $(shell awk '/^[a-z]/ { sub(/ *:.*/, ""); for (i = 3; i <= NF; i++) \
  if ($$i ~ /^$(1)(=|$$)/) { print $$1; next } }' cmake/Processors.txt)
all_rows := $(shell awk '/^[a-z]/ { print $$1 }' cmake/Processors.txt)
row = $(shell awk '$$1 == "$(1)" { sub(/ *:.*/, ""); print }' \
  cmake/Processors.txt)
triple = $(word 2,$(call row,$(1)))
comma := ,
space := $() $()
cpus = $(subst $(comma), ,$(patsubst cpus=%,%,$(filter cpus=%,$(call \
  row,$(1)))))

host := $(call rows,host)
processors := $(filter-out $(host),$(all_rows))
debs := $(call rows,deb)
static_processors := $(filter-out $(host),$(call rows,static))
static := $(addprefix static-,$(static_processors))
# The legs that run a script of .ci/ named as the leg: a new one is its
# name here (its prerequisites, if any, a line of their own, as `readme`
# has) and its about line.
scripts := selftest reproducible fresh-debian cmake4 readme
# The order they start in: the short ones, then the longest (the cross
# trees whose static programs play as more CPUs first), those that mostly
# wait, and those the package checks wait for, so that two cores stay busy
# to the end.
played_more := $(call rows,cpus)
legs := no-emulator format $(scripts) sanitizer gxx windows $(played_more) \
  source-package packages $(addprefix deb-,$(debs)) static-$(host) $(static) \
  libcxx fuzz $(filter-out $(played_more),$(processors)) debug release
.PHONY: all install $(legs)
all: $(legs)

# Another install on the machine holds dpkg's lock for a while: wait for it.
# On a new machine dpkg spends a third of CI's install syncing each file it
# unpacks to disk (108 s in all, 68 s without); that guards against a power
# cut during the install, which CI can do without.
apt_get := apt-get -o DPkg::Lock::Timeout=600 \
  -o Dpkg::Options::=--force-unsafe-io
about.install := what CI needs on a new Debian machine (apt's installs; no \
  foreign architecture)
install:
	$(call leg)
	export DEBIAN_FRONTEND=noninteractive
	$(apt_get) update
	$(apt_get) install -y --no-install-recommends g++ cmake make \
	  libgtest-dev libbenchmark-dev groff-base clang libclang-rt-14-dev \
	  clang-tidy clang-format-14 libc++-14-dev libc++abi-14-dev \
	  g++-mingw-w64-x86-64-posix wine wine64 tmux locales \
	  $(foreach name,$(processors),g++-$(call triple,$(name))) qemu-user-static \
	  dpkg-dev debhelper zip unzip ccache debootstrap mmdebstrap sbuild \
	  schroot piuparts autopkgtest lintian devscripts blhc mandoc file

# Configure finds no emulator where PATH holds only the cross compiler and
# the tools configure needs: it must stop, naming what it looked for, and
# qemu's name for ppc64le among them. (No compiler cache: it is not on that
# PATH. Not static: the static notice asks dpkg about the compiler.)
about.no-emulator := configure of a cross build without its emulator stops \
  and names it
no-emulator:
	$(call leg)
	nowhere=$$(mktemp -d)
	cleanup() { rm -rf "$$nowhere"; }
	for tool in powerpc64le-linux-gnu-gcc powerpc64le-linux-gnu-g++ \
	  dpkg-architecture dpkg-buildflags gzip; do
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

# The legs whose about line is missing or empty.
unsaid = $(strip $(foreach leg_name,install $(legs),$(if $(strip \
  $(about.$(leg_name))),,$(leg_name))))
about.format := clang-format; cmake/CrossPresets.json is what \
  cmake/Processors.txt writes; every leg says what it checks
format:
	$(call leg)
	find . \( -path ./.git -o -path './build*' -o -path ./out \) -prune -o \
	  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
	  xargs -0 clang-format-14 --dry-run --Werror
	presets=$$(mktemp)
	cleanup() { rm -f "$$presets"; }
	cmake -D OUTPUT="$$presets" -P cmake/CrossPresets.cmake
	if ! cmp cmake/CrossPresets.json "$$presets"; then
	  echo "cmake/CrossPresets.json is not what cmake/CrossPresets.cmake" \
	    "writes: run cmake -P cmake/CrossPresets.cmake" >&2
	  exit 1
	fi
	if [ -n "$(unsaid)" ]; then
	  echo "no about line says what these legs check: $(unsaid)" >&2
	  exit 1
	fi

# README's test command, one step a line, with CI's strictness in its
# configure: the tests and benchmarks asked for, so they cannot go missing.
# The benchmarks build with everything, so they must also run; the figures
# are in docs/performance.md.
about.gxx := README's test command with warnings as errors; benchmarks smoke \
  run
gxx:
	$(call leg)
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

# The runs cover every ending of the program, and any report on standard
# error or a non-zero exit fails its test, so a leak fails CI here.
about.sanitizer := every test with AddressSanitizer, \
  UndefinedBehaviorSanitizer and LeakSanitizer; clang-tidy on that tree
sanitizer:
	$(call leg)
	cmake --workflow --preset sanitizer
	$(call tidy,build-sanitizer)

about.fuzz := the fuzz targets side by side, 30 s each; clang-tidy on their \
  units
fuzz:
	$(call leg)
	bash fuzz/run.sh 30
	$(call tidy,build-fuzz,^fuzz/)

# libc++ differs from libstdc++ where files fail to read; GoogleTest is
# built from its sources for it.
about.libcxx := every test on clang's libc++
libcxx:
	$(call leg)
	cmake --workflow --preset libcxx

# Optimised builds turn a tail-recursive release back into a loop; only an
# unoptimised one shows it, on the million-card deck.
about.debug := every test in a debug build
debug:
	$(call leg)
	cmake --workflow --preset debug

# qemu's user-mode emulation runs the tests, started as CMake's emulator,
# so no binfmt_misc handler is needed.
$(foreach name,$(processors),$(eval about.$(name) := every test of the \
  $(name) cross tree under its emulator))
$(processors):
	$(call leg)
	cmake --workflow --preset $@

# Wine in a scratch prefix. A cold Wine keeps CTest's output pipe open:
# started before, stopped after.
define wine
export WINEDEBUG=-all WINEPREFIX=$$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$$WINEPREFIX"; }
wineserver -p
wineboot -i
endef

about.windows := every test of the Windows cross tree under Wine, in C.UTF-8 \
  and on a Japanese system
windows:
	$(call leg)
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

# As soon as their trees are built.
about.packages := the tarball and the zip: their files; checksums; the zip \
  under Wine
packages: gxx windows
	$(call leg)
	$(wine)
	bash .ci/package build build-windows

# With CI's maintainer of record (.ci/run); every .deb leg builds from it.
about.source-package := the source release and its Debian source package; \
  lintian -I -E --pedantic on the .dsc
source-package:
	$(call leg)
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

# Another processor's .deb is played by the runs of its tree, once that
# tree's own tests have passed.
about.deb-$(host) := the $(host) .deb by sbuild in a clean root; lintian, \
  blhc, hardening-check, its files; piuparts; autopkgtest
deb-$(host): source-package
	$(call leg)
	bash .ci/package-deb build-source/source-package $(host) build-debs/$(host)

cross_debs := $(filter-out $(host),$(debs))
$(foreach name,$(cross_debs),$(eval about.deb-$(name) := the $(name) .deb by \
  sbuild --host in a clean root; lintian, blhc, hardening-check, its files; \
  installed with apt in a clean root, played by the runs of build-$(name), \
  purged))
$(addprefix deb-,$(cross_debs)): deb-%: source-package %
	$(call leg)
	bash .ci/package-deb build-source/source-package $* build-debs/$* build-$*

# The host's download: the release preset's static tree, every test run on
# the static program (no cross tree serves it). A source package version the
# archive does not serve stops the gathering, leaving nothing.
about.static-$(host) := the release preset and every test; its static \
  tarball: licences, relinked, judged by the runs, the same bytes from a \
  clean root; the C library's sources its notice names gathered
static-$(host): source-package
	$(call leg)
	cmake --workflow --preset release
	bash .ci/package-static build-release
	bash .ci/static-tarball build-source/quorvane-*[0-9].tar.gz release \
	  build-static/$(host) build-release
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

$(foreach name,$(static_processors),$(eval about.static-$(name) := the \
  $(name) static tarball: licences, relinked, its program judged by the runs \
  of build-$(name)$(if $(call cpus,$(name)), as qemu's default$(comma) \
  $(subst $(space), and ,$(call cpus,$(name)))), the same bytes from a clean \
  root))
$(static): static-%: source-package %
	$(call leg)
	bash .ci/package-static build-$* $(call cpus,$*)
	bash .ci/static-tarball build-source/quorvane-*[0-9].tar.gz $* \
	  build-static/$* build-$*

# Made by the legs above; each static tarball from its clean root, with that
# root's package list and the exact source packages its notice names (each
# tree's sources target). .ci/run stops a release asked for without the
# maintainer of record.
about.release := every file of a release in release/, with SHA256SUMS
release_trees := build-release $(addprefix build-,$(static_processors))
release: source-package packages $(addprefix deb-,$(debs)) static-$(host) \
  $(static)
	$(call leg)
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

# The legs that are a script of .ci/ each (`scripts`, above), whose header
# says how; readme is given what release makes a .deb and a tarball of, and
# the Raspberry Pis' .debs with their processors' trees, whose runs judge
# them.
about.selftest := CI's own engine, on faults planted in the legs of \
  .ci/selftest.mk
about.reproducible := the same packages from two builds from nothing each, \
  whoever builds them, wherever and from whichever of their sources
about.fresh-debian := README's three commands on a Debian that holds nothing \
  else
about.cmake4 := the packages as CMake 4 in sid makes them; the .deb by sbuild \
  in a clean sid root
about.readme := README's download section as a user with sudo runs it, read \
  from README.md, in clean bookworm and bullseye roots: the chooser, the \
  $(host) .deb and tarball and each Raspberry Pi's .deb played as its CPUs; \
  the release guide's command
pi_debs := arm64 armhf
cmake4: source-package
args_cmake4 := build-source/source-package
readme: deb-$(host) static-$(host) $(addprefix deb-,$(pi_debs))
args_readme := "$(debs)" "$(host) $(static_processors)" build-debs \
  build-release $(addprefix build-,$(pi_debs))
$(scripts):
	$(call leg)
	bash .ci/$@ $(args_$@)
