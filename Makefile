# The two everyday commands: `make run` (the program's main job) and `make test` (the tests).
JOBS ?= $(shell nproc)
BUILD ?= build/release
CMAKE_FLAGS ?=

.PHONY: setup configure program build run test test-sanitize debug bench fuzz fuzz-corpus clean

setup:
	@scripts/setup

build/release/CMakeCache.txt: | setup
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build/debug/CMakeCache.txt: | setup
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null

build/sanitize/CMakeCache.txt: | setup
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTEMBREL_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

# The program alone, for `make run`; `build` adds the tests.
program: setup build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target tembrel

build: setup build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target tembrel all_tests

debug: setup build/debug/CMakeCache.txt
	cmake --build build/debug -j $(JOBS) --target tembrel all_tests

run: program
	@scripts/run-sample build/release/tembrel

test: build
	cd build/release && ctest -j $(JOBS) --output-on-failure

test-sanitize: setup build/sanitize/CMakeCache.txt
	cmake --build build/sanitize -j $(JOBS) --target tembrel all_tests
	cd build/sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest -j $(JOBS) --output-on-failure

# The fuzz build: clang with libFuzzer, every fuzz/*_fuzz.cpp target run for FUZZ_SECONDS from its seeds.
FUZZ_SECONDS ?= 60
build/fuzz/CMakeCache.txt:
	@scripts/setup fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release -DTEMBREL_FUZZ=ON $(CMAKE_FLAGS) >/dev/null

fuzz: setup build/fuzz/CMakeCache.txt
	@scripts/setup fuzz
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz build/fuzz

# The seed files, written again by our own writers (the builder documents, streams, pictures ...).
fuzz-corpus: setup build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target fuzz_write_seeds
	build/release/fuzz/fuzz_write_seeds fuzz/corpus

bench: setup build/release/CMakeCache.txt
	@scripts/setup bench
	cmake --build build/release -j $(JOBS) --target bench_programs
	@scripts/run-benchmarks build/release/bench

clean:
	rm -rf build
