# Thin wrapper over CMake: the targets a user calls.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60
# Where an allocation the size of a header's claim fails, the program says
# "out of memory"; the sanitizer must let malloc return null for that.
SANITIZER_ENV = ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: all build demo test install clean test-sanitize fuzz bench

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/pbm2wm examples/sample.pbm > $(BUILD)/sample.wm
	@sh examples/summary.sh examples/sample.pbm $(BUILD)/sample.wm

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPBM2WM_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)

# Each libFuzzer target runs FUZZ_SECONDS from the committed seed corpus; any
# finding fails the target and leaves its input in $(BUILD)/fuzz/findings/.
fuzz:
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPBM2WM_FUZZ=ON -DPBM2WM_BUILD_TESTS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	mkdir -p $(BUILD)/fuzz/findings
	for target in convert header; do \
	  mkdir -p $(BUILD)/fuzz/corpus_$$target && \
	  $(SANITIZER_ENV) $(BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=4096 \
	    -print_final_stats=1 -artifact_prefix=$(BUILD)/fuzz/findings/$$target- \
	    $(BUILD)/fuzz/corpus_$$target fuzz/corpus fuzz/regressions || exit 1; \
	done

# Throughput against cat in the same pipe; BENCH_QUICK=1 is a seconds-long
# smoke run. The table lands in $(BUILD)/bench/results.md.
bench: build
	bash bench/run_bench.sh $(BUILD)/pbm2wm $(BUILD)/bench/bench_tool $(BUILD)/bench $(if $(BENCH_QUICK),quick)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
