# Front door: make demo | make test | make bench | make dist | make build | make clean
SHELL := /bin/bash
JOBS ?= $(shell nproc)
PRESETS := windows windows-x86 native

.PHONY: setup build test demo bench dist clean $(addprefix build-,$(PRESETS))

setup:
	@bash scripts/setup

build: setup $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)): build-%: setup
	@test -f build/$*/CMakeCache.txt || cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

# One ctest run over both tested trees, so the summary at the end covers all.
build/CTestTestfile.cmake:
	@mkdir -p build
	@printf 'subdirs("native" "windows")\n' > $@

# Every test runs once: a test that fails or hangs is a fault to find, never
# retried away (a transfer that could wait for ever now ends within its
# limits, so none hangs).
test: build build/CTestTestfile.cmake
	@status=0; ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 900 || status=$$?; \
	  scripts/wine-stop build/windows; exit $$status

# The main job end to end (scripts/demo); scripts/demo-chain shows one page
# visit on its own. `make demo INSTALL_FROM=msi` installs the client from
# make dist's x64 MSI instead of the build tree.
demo: build-native build-windows
	@bash scripts/demo

bench: setup build-windows
	@test -f build/native-bench/CMakeCache.txt || cmake --preset native-bench >/dev/null
	cmake --build --preset native-bench -j $(JOBS)
	@TESS_BENCH_SKIP_PUBLISH=1 bash scripts/bench
	@echo
	@bash scripts/bench-engine build/windows build/native-bench/bin/nqpack

# What an administrator deploys (scripts/dist): MSIs, the control's CAB,
# signed binaries, policy templates, SHA256SUMS. SIGN_CERT and SIGN_KEY (PEM)
# sign them; without them a throwaway test certificate does. ROOT=root.json
# builds the publisher's root into the engine as its trusted root.
dist: setup
	@SIGN_CERT=$(SIGN_CERT) SIGN_KEY=$(SIGN_KEY) ROOT=$(ROOT) JOBS=$(JOBS) bash scripts/dist

clean:
	-@scripts/wine-stop build/windows
	rm -rf build
