# The two commands of the README: `make demo` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
HOST := build/host
WIN  := build/win32
WIN64 := build/win64

.PHONY: all bootstrap host win32 win64 test demo clean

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

test: host win32 win64
	@bash scripts/run-tests

demo: host win32 win64
	@bash scripts/demo

clean:
	rm -rf build
