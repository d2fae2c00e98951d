# Legs with faults planted, for CI's selftest (.ci/selftest), which runs
# them by .ci/run with CI_LEGS=.ci/selftest.mk, on CI's engine as
# .ci/legs.mk's legs run on it.
include .ci/engine.mk
legs := planted-pass planted-fail planted-pipe planted-killed \
  planted-mount planted-scratch planted-proc planted-first
.PHONY: $(legs)

planted-pass:
	$(call leg,passes)
	true

planted-fail:
	$(call leg,fails)
	false

planted-pipe:
	$(call leg,its pipe's first command fails)
	false | cat

planted-killed:
	$(call leg,killed before its end)
	kill -KILL $$$$

# Cleanups left out: a mount in a root in CI's folder for roots, a scratch
# folder beside the legs' own.
planted-mount:
	$(call leg,leaves a mount)
	mkdir -p "$$CI_ROOTS/planted-mount/proc"
	mount -t proc proc "$$CI_ROOTS/planted-mount/proc"

planted-scratch:
	$(call leg,leaves a scratch folder)
	mktemp -d "$$(dirname "$$TMPDIR")/planted-scratch.XXXXXX"

planted-proc:
	$(call leg,a process in its root that ignores TERM holds the root's /proc)
	bash .ci/selftest hold

planted-first:
	$(call leg,nothing of a killed run is left when it begins)
	bash .ci/selftest first
