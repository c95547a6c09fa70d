# Entry points: `make test` (all C++ and Python tests), `make bench` (`BENCH=name` runs bench/bench_name only),
# `make demo`. Each runs the set-up script first.
SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

BUILD_TYPE ?= $(if $(CI),Release,RelWithDebInfo)
BUILD ?= build/$(BUILD_TYPE)
JOBS ?= $(shell nproc)
EXTRA_CMAKE ?=

.PHONY: deps configure build test test-cpp test-python check-includes bench demo strict strict-python tsan clean

deps:
	@mkdir -p $(BUILD)
	@bash scripts/install-deps.sh | tail -n 1 > $(BUILD)/python-path.txt

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DPython_EXECUTABLE="$$(cat $(BUILD)/python-path.txt)" $(EXTRA_CMAKE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-cpp: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-python: build
	PYTHONPATH="$(CURDIR)/$(BUILD)" "$$(cat $(BUILD)/python-path.txt)" -m pytest -q -p no:cacheprovider tests/python

# Every include between src/ folders points down the folder order written in the script.
check-includes:
	python3 scripts/check_includes.py

test: check-includes test-cpp test-python

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BENCH=ON -DVELLORA_TESTS=OFF \
	  -DVELLORA_PYTHON=OFF
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_$(or $(BENCH),*); do echo "== $$b"; "$$b" --benchmark_min_time=0.2; done

# Renders examples/ to PDF under out/.
demo: build
	PYTHONPATH="$(CURDIR)/$(BUILD)" "$$(cat $(BUILD)/python-path.txt)" scripts/demo.py out

# Maintainer build: warnings as errors, sanitizers; the extension module is built under them too.
STRICT := BUILD=build/strict BUILD_TYPE=Debug EXTRA_CMAKE="-DVELLORA_WERROR=ON -DVELLORA_SANITIZE=ON"
strict:
	$(MAKE) test-cpp $(STRICT)

# The Python tests against the sanitized module. The interpreter is not built with the sanitizers, so their
# runtime is preloaded (with the C++ runtime, whose exceptions it intercepts), and leak reports (the interpreter's
# own allocations at exit) are off.
strict-python:
	$(MAKE) build $(STRICT)
	LD_PRELOAD="$$($(CXX) -print-file-name=libasan.so) $$($(CXX) -print-file-name=libstdc++.so)" \
	  ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 PYTHONPATH="$(CURDIR)/build/strict" \
	  "$$(cat build/strict/python-path.txt)" -m pytest -q -p no:cacheprovider tests/python

# The batch, channel and spill tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_TSAN=ON -DVELLORA_PYTHON=OFF
	cmake --build build/tsan -j $(JOBS) --target test_base test_spill test_lib
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" build/tsan/tests/test_base --gtest_filter='Channel*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" build/tsan/tests/test_spill
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" build/tsan/tests/test_lib \
	  --gtest_filter='Batches*:Streaming*:RenderVariants*'

clean:
	rm -rf build
