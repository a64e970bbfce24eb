# Set-up, build and tests in two commands: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PACKAGES := cmake g++ make libmrpt-expr-dev libboost-iostreams-dev libgtest-dev clang libclang-rt-14-dev
SAMPLE := examples/sales.txt
# A failing ctest must fail its recipe through the pipe that labels it.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

.PHONY: all deps configure build programs run test check-release check-asan test-large bench install clean

all: build

deps:
	@bash scripts/install-packages.sh $(PACKAGES)

configure_release = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

configure: deps
	$(configure_release)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the two programs, so that a first run builds no test.
programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tabsift tabsift_stream

run: programs
	./$(BUILD_DIR)/tabsift $(SAMPLE)

# ctest on build directory $(1), without the opt-in large test, with a line
# "== $(2)" right before its summary so that the two summaries of make test
# tell which variant they count.
labelled_ctest = ctest --test-dir $(1) --output-on-failure -j $(JOBS) -LE large | \
	awk -v label='== $(2)' '/^[0-9]+% tests passed/ { print label } { print; fflush() }'

# The release build and the sanitizer build compile side by side from one
# pool of $(JOBS) jobs (cmake --build without -j joins it), and each runs its
# tests as soon as it is built. Each part's output is printed whole when
# that part ends.
test: deps
	+@$(MAKE) --no-print-directory -j$(JOBS) --output-sync=target check-release check-asan

check-release:
	$(configure_release)
	+cmake --build $(BUILD_DIR)
	$(call labelled_ctest,$(BUILD_DIR),release: g++ Release build in $(BUILD_DIR))

# Every test of the suite again, on programs and tests built with
# AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer, and the
# libFuzzer targets, each for $(FUZZ_SECONDS) seconds (label fuzz). Built with
# clang, which libFuzzer needs; with GCC's UndefinedBehaviorSanitizer the
# exprtk unit alone would take over 20 minutes to compile.
check-asan:
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DTABSIFT_SANITIZE=ON -DTABSIFT_FUZZ=ON -DTABSIFT_FUZZ_SECONDS=$(FUZZ_SECONDS)
	+cmake --build $(ASAN_DIR)
	$(call labelled_ctest,$(ASAN_DIR),sanitizer: clang build with AddressSanitizer and UndefinedBehaviorSanitizer in $(ASAN_DIR) (fuzz targets included))

# A file over 4 GiB on both programs (written to $$TMPDIR or /tmp; skipped
# when the disk is too small), and a row over 4 GiB in the text layer.
test-large: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -L large

# Benchmarks: a release build with the micro-benchmarks, then the timed jobs.
bench: deps
	@bash scripts/install-packages.sh libbenchmark-dev
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTABSIFT_BUILD_BENCH=ON -DTABSIFT_BUILD_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
