# CI's engine for GNU make, included by .ci/legs.mk (and .ci/selftest.mk,
# whose planted faults check it): the recipes' shell, each leg's first
# lines and the legs' names. make leaves to its user what a leg does when
# it ends (its record, its cleanup) and a table of how each ended.
SHELL := bash
.SHELLFLAGS := -euo pipefail -c
.ONESHELL:
.SILENT:

# Where each leg leaves its record; .ci/run gives a folder of its own.
ci ?= build-ci
$(shell mkdir -p $(ci))

# The first lines of every leg: its heading (the leg's name and its line
# about.LEG, what it checks), a record that it began (its
# end's replaces it: a leg killed before then shows as failed), and a
# scratch folder of its own for whatever it runs (Wine's server, lintian);
# at its end, by any way out, its cleanup (a function the leg may define
# again), that folder's removal and its record, which a second signal does
# not cut short: from the first on, the leg and its commands ignore them.
# A signal ends the leg once what it waits for has ended.
define leg
echo "=== $@: $(about.$@)"
echo "- 0" >$(ci)/$@
source .ci/chroot.bash
export TMPDIR=$$(mktemp -d "$${TMPDIR:-/tmp}/$@.XXXXXX")
chmod 1777 "$$TMPDIR"  # As /tmp is: .ci/reproducible works there as nobody.
cleanup() { :; }
trap 'status=$$?; trap "" HUP INT TERM; cleanup || echo "$@: its cleanup did not finish" >&2; remove_root "$$TMPDIR" || true; times >$(ci)/$@.times; echo "$$status $$SECONDS" >$(ci)/$@; exit "$$status"' EXIT
ignore='trap "" HUP INT TERM'
trap "$$ignore; exit 129" HUP; trap "$$ignore; exit 130" INT
trap "$$ignore; exit 143" TERM
endef

# The legs' names (`legs`, which the includer sets), one a line: for a CI
# service's job matrix, and in $(ci)/legs for .ci/run's table; and what
# each checks.
.PHONY: list legs-file about
list:
	printf '%s\n' $(legs)
about:
	$(foreach name,$(if $(about.install),install) $(legs),$(info $(name): $(about.$(name))))
legs-file:
	printf '%s\n' $(legs) >$(ci)/legs
