# Thin wrapper over CMake: the targets a user calls.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60
# Where an allocation the size of a header's claim fails, the program says
# "out of memory"; the sanitizer must let malloc return null for that.
SANITIZER_ENV = ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

WINE ?= /usr/lib/wine/wine64
# Wine keeps its prefix inside the build, so a fresh clone needs no home.
WINE_ENV = WINEDEBUG=-all WINEPREFIX=$(abspath $(BUILD))/wine-prefix
GTEST_SOURCE ?= /usr/src/googletest

.PHONY: all build demo test install clean test-sanitize fuzz bench test-windows test-i386 package package-windows

all: build

# CMAKE_FLAGS passes more settings to the configuration, as in
# CMAKE_FLAGS=-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF.
CMAKE_FLAGS ?=

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/pbm2wm examples/sample.pbm > $(BUILD)/sample.wm
	@sh examples/summary.sh examples/sample.pbm $(BUILD)/sample.wm
	@sh examples/round_trip.sh $(BUILD) $(BUILD)/sample.wm

# Stops a test target whose build found no GoogleTest, saying what to install.
require_tests = @grep -q '^PBM2WM_TESTS:INTERNAL=ON$$' $(1)/CMakeCache.txt || \
	  { echo "make $@: GoogleTest was not found; install it (Debian: apt-get install googletest libgtest-dev) and run make $@ again" >&2; exit 1; }

test: build
	$(call require_tests,$(BUILD))
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPBM2WM_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	$(call require_tests,$(BUILD)/asan)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)

# Each libFuzzer target runs FUZZ_SECONDS from the committed seed corpus; any
# finding fails the target and leaves its input in $(BUILD)/fuzzing/findings/.
fuzz:
	cmake -S . -B $(BUILD)/fuzzing -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPBM2WM_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)/fuzzing -j $(JOBS)
	mkdir -p $(BUILD)/fuzzing/findings
	for target in convert:pbm header:pbm wm2pbm:wm; do \
	  name=$${target%%:*}; seeds=$${target#*:}; \
	  mkdir -p $(BUILD)/fuzzing/corpus_$$name && \
	  $(SANITIZER_ENV) $(BUILD)/fuzzing/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=4096 \
	    -print_final_stats=1 -artifact_prefix=$(BUILD)/fuzzing/findings/$$name- \
	    $(BUILD)/fuzzing/corpus_$$name fuzz/corpus/$$seeds fuzz/regressions || exit 1; \
	done

# Throughput against cat in the same pipe; BENCH_QUICK=1 is a seconds-long
# smoke run. The table lands in $(BUILD)/bench/results.md.
bench: build
	bash bench/run_bench.sh $(BUILD) $(BUILD)/bench $(if $(BENCH_QUICK),quick)

# The 32-bit program (the shipping target) is built and its header checked:
# this machine cannot run 32-bit code. The 64-bit build runs the whole suite
# under Wine.
test-windows:
	cmake -S . -B $(BUILD)/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE)
	cmake --build $(BUILD)/win32 -j $(JOBS)
	bash tests/windows/check_pe.sh i686 $(BUILD)/win32/pbm2wm.exe $(BUILD)/win32/wm2pbm.exe
	cmake -S . -B $(BUILD)/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE)
	cmake --build $(BUILD)/win64 -j $(JOBS)
	bash tests/windows/check_pe.sh x86_64 $(BUILD)/win64/pbm2wm.exe $(BUILD)/win64/wm2pbm.exe
	@# One run first: Wine's first start makes its prefix, which parallel tests must not race to do.
	$(call require_tests,$(BUILD)/win64)
	$(WINE_ENV) $(WINE) $(BUILD)/win64/pbm2wm.exe --version
	$(WINE_ENV) ctest --test-dir $(BUILD)/win64 --output-on-failure -j $(JOBS)

# The whole suite on a 32-bit x86 Linux build, run under qemu-i386-static:
# the program's arithmetic at the 32-bit Windows program's sizes.
test-i386:
	cmake -S . -B $(BUILD)/i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE)
	cmake --build $(BUILD)/i386 -j $(JOBS)
	for program in pbm2wm wm2pbm; do \
	  file -b $(BUILD)/i386/$$program | grep -q 'ELF 32-bit LSB executable, Intel 80386' || exit 1; \
	done
	$(call require_tests,$(BUILD)/i386)
	ctest --test-dir $(BUILD)/i386 --output-on-failure -j $(JOBS)

# A Debian package of the native build, and a zip of the 32-bit Windows
# build, both in $(BUILD)/package.
package: build
	cd $(BUILD) && cpack -G DEB -B $(abspath $(BUILD))/package
	rm -rf $(BUILD)/package/_CPack_Packages

package-windows:
	cmake -S . -B $(BUILD)/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE)
	cmake --build $(BUILD)/win32 -j $(JOBS)
	cd $(BUILD)/win32 && cpack -G ZIP -B $(abspath $(BUILD))/package
	rm -rf $(BUILD)/package/_CPack_Packages

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
