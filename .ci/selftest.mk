# Legs with faults planted, for CI's selftest (.ci/selftest), which runs
# them by .ci/run with CI_LEGS=.ci/selftest.mk, on CI's engine as
# .ci/legs.mk's legs run on it.
include .ci/engine.mk
legs := planted-pass planted-fail planted-pipe planted-killed \
  planted-mount planted-scratch planted-proc planted-first
.PHONY: $(legs)

about.planted-pass := passes
planted-pass:
	$(call leg)
	true

about.planted-fail := fails
planted-fail:
	$(call leg)
	false

about.planted-pipe := its pipe's first command fails
planted-pipe:
	$(call leg)
	false | cat

about.planted-killed := killed before its end
planted-killed:
	$(call leg)
	kill -KILL $$$$

# Cleanups left out: a mount in a root in CI's folder for roots, a scratch
# folder beside the legs' own.
about.planted-mount := leaves a mount
planted-mount:
	$(call leg)
	mkdir -p "$$CI_ROOTS/planted-mount/proc"
	mount -t proc proc "$$CI_ROOTS/planted-mount/proc"

about.planted-scratch := leaves a scratch folder
planted-scratch:
	$(call leg)
	mktemp -d "$$(dirname "$$TMPDIR")/planted-scratch.XXXXXX"

about.planted-proc := a process in its root that ignores TERM holds the root's /proc
planted-proc:
	$(call leg)
	bash .ci/selftest hold

about.planted-first := nothing of a killed run is left when it begins
planted-first:
	$(call leg)
	bash .ci/selftest first
