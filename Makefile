# Brunora till: one entry point for set-up, build, run and tests.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# What `make run` starts: the host window and the local back-end (the
# interface is packed into the host). Tests, benchmarks and their helpers are
# built by `make build`, which `make test` and `make bench` use.
RUN_TARGETS := brunora-till till-backend

.PHONY: all setup interface configure host build run test bench clean

all: build

setup:
	@scripts/setup.sh

# The interface, built by Vite into dist/.
interface: setup
	npm run build

# The host packs dist/, so the interface comes first.
configure: interface
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Only the programs that `make run` starts.
host: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)

# All C++: the programs, the test suites, the Windows spooler program (when
# mingw-w64 is installed) and the benchmarks.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: host
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@bench/run.sh

clean:
	rm -rf $(BUILD_DIR) dist
