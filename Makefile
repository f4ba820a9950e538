# The front door: `make run` runs the main job, `make test` checks the formatting
# and which folder includes which, then runs the tests. Each target first installs
# missing Debian packages (scripts/setup-deps).
JOBS ?= 2
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test test-long package format format-check include-check asan bench fuzz clean

all: build

deps:
	@scripts/setup-deps

build/default/build.ninja: | deps
	cmake -S . -B build/default -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps build/default/build.ninja
	cmake --build build/default -j $(JOBS)

# The desktop program with an emulated recorder when a display is there, else the
# command-line demo; builds only the programs it runs. RUN_ARGS go to
# scripts/run-desktop, e.g. RUN_ARGS="--recorder command --delay 3".
RUN_ARGS ?=
run: deps build/default/build.ninja
	@JOBS=$(JOBS) scripts/run build/default $(RUN_ARGS)

test: format-check include-check build
	cd build/default && ctest --output-on-failure -j $(JOBS) -LE long

# The long tests (labelled long): the smoothness-priors sweep over every lambda.
test-long: build
	cd build/default && ctest --output-on-failure -j $(JOBS) -L long

# The Debian package vireon_<version>_<arch>.deb in build/default (CPack).
package: build
	cd build/default && cpack -G DEB
	@ls build/default/*.deb

# clang-format 14 over every C++ file of the project (.clang-format).
format: deps
	@scripts/check-format --fix

format-check: deps
	@scripts/check-format

# The include rules of docs/CONVENTIONS.md (core without Qt, storage without device, ...).
include-check:
	@scripts/check-includes

# The GUI-free tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIREON_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE nosan

# Every fuzz target for FUZZ_SECONDS over a scratch copy of its seed corpus
# (fuzz/README.md). Needs clang and libFuzzer, which setup-deps installs.
fuzz:
	@scripts/setup-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVIREON_FUZZ=ON -DVIREON_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build/fuzz --target vireon_fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzzers build/fuzz

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIREON_BUILD_BENCH=ON -DVIREON_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; done

clean:
	rm -rf build
