# Set-up, build and tests in two commands: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PACKAGES := cmake g++ make libmrpt-expr-dev libboost-iostreams-dev libgtest-dev
SAMPLE := examples/sales.txt

.PHONY: all deps build run test test-large bench install clean

all: build

deps:
	@bash scripts/install-packages.sh $(PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tabsift $(SAMPLE)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE large

# A file over 4 GiB on both programs (written to $$TMPDIR or /tmp; skipped
# when the disk is too small).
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
	rm -rf $(BUILD_DIR)
