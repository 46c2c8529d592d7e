# Brunora till: one entry point for set-up, build, run and tests.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup interface host build run test bench clean

all: build

setup:
	@scripts/setup.sh

# The interface, built by Vite into dist/.
interface: setup
	npm run build

# All C++ (host and local back-end); the host packs dist/, so the interface comes first.
host: interface
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: host

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@bench/run.sh

clean:
	rm -rf $(BUILD_DIR) dist
