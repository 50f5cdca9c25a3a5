# The two commands of the README: `make demo` and `make test`. Both install what is missing first.
# `make bench` runs the benchmarks (BENCH_IDLE_SECONDS for the idle figure, 120 unless given: 12 rounds of 10 s) and
# writes docs/performance.md; `make fuzz` runs the fuzz
# targets for FUZZ_SECONDS each (or FUZZ_RUNS executions) and keeps what they find.
JOBS ?= $(shell nproc)
HOST := build/host
WIN  := build/win32
WIN64 := build/win64
BENCH := build/bench
FUZZ := build/fuzz

.PHONY: all bootstrap host win32 win64 fuzz-tree test demo bench fuzz clean

all: host win32 win64

bootstrap:
	@bash scripts/bootstrap

host: bootstrap
	@cmake -S . -B $(HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST) -j $(JOBS)

win32: bootstrap
	@cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

win64: bootstrap
	@cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN64) -j $(JOBS)

# clang with libFuzzer: the fuzz targets, whose short runs are part of the tests.
fuzz-tree: bootstrap
	@cmake -S . -B $(FUZZ) -DNATIVE_TREE=fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

test: host win32 win64 fuzz-tree
	@bash scripts/run-tests

bench:
	@bash scripts/bootstrap --bench
	@cmake -S . -B $(BENCH) -DNATIVE_TREE=bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@# The service object's CPU under Wine: the x86_64 library and its benchmark, the simulated printer.
	@cmake -S . -B $(HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(HOST) -j $(JOBS) --target escpos-sim modemshim
	@cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WIN64) -j $(JOBS) --target so_cpu_bench network_bench parallel_bench usb_bench
	@bash scripts/bench

fuzz: fuzz-tree
	@bash scripts/fuzz

demo: host win32 win64
	@bash scripts/demo

clean:
	rm -rf build
