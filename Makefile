# Set-up, build and tests in two commands: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PACKAGES := cmake g++ make libmrpt-expr-dev libboost-iostreams-dev libgtest-dev clang libclang-rt-14-dev
SAMPLE := examples/sales.txt

.PHONY: all deps build run test check-release check-asan test-large bench install clean

all: build

deps:
	@bash scripts/install-packages.sh $(PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tabsift $(SAMPLE)

# The release build and the sanitizer build compile side by side from one
# pool of $(JOBS) jobs (cmake --build without -j joins it), and each runs its
# tests as soon as it is built. Each part's output is printed whole when
# that part ends.
test: deps
	+@$(MAKE) --no-print-directory -j$(JOBS) --output-sync=target check-release check-asan

check-release:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	+cmake --build $(BUILD_DIR)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE large

# Every test of the suite again, on programs and tests built with
# AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer, and the
# libFuzzer targets, each for $(FUZZ_SECONDS) seconds (label fuzz). Built with
# clang, which libFuzzer needs; with GCC's UndefinedBehaviorSanitizer the
# exprtk unit alone would take over 20 minutes to compile.
check-asan:
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DTABSIFT_SANITIZE=ON -DTABSIFT_FUZZ=ON -DTABSIFT_FUZZ_SECONDS=$(FUZZ_SECONDS)
	+cmake --build $(ASAN_DIR)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -LE large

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
