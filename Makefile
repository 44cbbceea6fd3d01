# Thin wrapper over CMake: the targets a user calls. "make" builds the
# programs alone (img2wm where GdkPixbuf is found); each target that tests,
# fuzzes or measures builds what it runs.
BUILD ?= build
# The version, as CMakeLists.txt's project line sets it.
VERSION := $(shell grep -m 1 -o 'pbm2wm VERSION [0-9.]*' CMakeLists.txt | cut -d ' ' -f 3)
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ON makes compiler warnings errors (CI and developers); a user's build only
# warns.
PBM2WM_WERROR ?= OFF
# CMAKE_FLAGS passes more settings to the native configuration, as in
# CMAKE_FLAGS=-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF; compiler flags go in
# CXXFLAGS. Both take effect on an existing build folder, and stay with it
# until given again (CXXFLAGS= clears the flags).
CMAKE_FLAGS ?=
user_flags = $(if $(filter command line environment,$(origin CXXFLAGS)),"-DCMAKE_CXX_FLAGS=$(CXXFLAGS)")
MAKEFLAGS += --no-print-directory

FUZZ_SECONDS ?= 60
# Where an allocation the size of a header's claim fails, the program says
# "out of memory"; the sanitizer must let malloc return null for that.
# GLib's slice allocator (GdkPixbuf's objects) carves objects out of blocks
# it keeps for the process's life, where LeakSanitizer cannot see one that
# is never freed: G_SLICE=always-malloc gives each its own allocation.
SANITIZER_ENV = ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 G_SLICE=always-malloc

# Debian's Wine loaders, 64-bit (wine64) and 32-bit (wine32:i386), and the
# server that serves both.
WINE ?= /usr/lib/wine/wine64
WINE32 ?= /usr/lib/wine/wine
WINESERVER ?= /usr/lib/wine/wineserver64
# Whether the kernel runs 32-bit x86 programs (see the script); its probe
# is written in the build folder, where programs run, not in a temporary
# folder that may be mounted noexec.
KERNEL_RUNS_I386 = bash tests/platform/kernel_runs_i386.sh --in $(BUILD)
GTEST_SOURCE ?= /usr/src/googletest

# Reproducible packages: their files are dated by their commit, from a clone
# or a release tarball alike (see the script).
PACKAGE_ENV = SOURCE_DATE_EPOCH=$$(sh $(abspath cmake/source_date.sh) $(abspath .) $(abspath $(1)))
# make deb checks the package with lintian, where it is installed.
LINTIAN ?= lintian

.PHONY: all help tools build demo test install uninstall clean test-portable test-sanitize fuzz bench check-performance portable \
	test-windows test-win32 test-i386 test-s390x test-aarch64 deb deb-chroot package-windows dist check-recipes web test-web \
	bench-methods

all: build

# Every target a user calls, a line each (the README's table says what each
# needs).
help:
	@echo 'make                    build pbm2wm, wm2pbm and img2wm into $(BUILD)/ (nothing else; img2wm needs libgdk-pixbuf-2.0-dev)'
	@echo 'make demo               build, convert examples/sample.pbm and back, and compare'
	@echo 'make test               build and run the test suite (needs googletest libgtest-dev)'
	@echo 'make install            install the programs, man pages and docs under PREFIX (/usr/local)'
	@echo 'make uninstall          remove what make install wrote under PREFIX (and DESTDIR)'
	@echo 'make clean              remove the build folder, $(BUILD)/'
	@echo 'make deb                the Debian package from the release tarball, in $(BUILD)/package/, checked with lintian'
	@echo 'make deb-chroot         the same in a clean Debian chroot with only its build dependencies (as root)'
	@echo 'make package-windows    the 32-bit Windows zip, in $(BUILD)/package/'
	@echo 'make dist               the release tarball, from the last commit'
	@echo 'make bench-methods      the methods on Debian'"'"'s icon themes: blank, all black, similarity (docs/methods.md)'
	@echo 'make check-recipes      run the README'"'"'s image-conversion recipes as printed, and check them'
	@echo 'make web                the web page, in $(BUILD)/web/site/ (needs emscripten)'
	@echo 'make test-web           the web page in headless Chromium, against the programs'
	@echo 'make test-portable      the suite with the portable classifier (no SSE2 or NEON)'
	@echo 'make test-sanitize      the suite under AddressSanitizer and UndefinedBehaviorSanitizer'
	@echo 'make fuzz               run each fuzzer for FUZZ_SECONDS (60)'
	@echo 'make bench              speed and memory against cat, and instructions per byte'
	@echo 'make check-performance  fail when an instruction count exceeds its limit'
	@echo 'make portable           build the programs with the portable classifier, beside the others'
	@echo 'make test-windows       Windows builds; the 64-bit suite under Wine'
	@echo 'make test-win32         the 32-bit Windows suite under 32-bit Wine'
	@echo 'make test-i386          the suite on 32-bit x86 Linux (natively or under qemu)'
	@echo 'make test-s390x         the suite on big-endian IBM Z Linux, under qemu'
	@echo 'make test-aarch64       the suite on 64-bit Arm Linux, under qemu'
	@echo 'make tools              check that cmake and a C++ compiler are there'
	@echo 'make help               this list'

# Every target that builds needs cmake and a C++ compiler (CXX, else c++ or
# g++, as CMake looks for one): without them it stops before anything else,
# naming the packages.
CMAKE ?= cmake
build_tools_hint = (Debian: apt-get install cmake make g++)
tools:
	@command -v $(CMAKE) > /dev/null 2>&1 || { echo "make: $(CMAKE) was not found: building needs cmake and a C++ compiler $(build_tools_hint)" >&2; exit 1; }
	@$(if $(filter environment command line,$(origin CXX)),command -v $(firstword $(CXX)) > /dev/null 2>&1 || { echo "make: the C++ compiler $(firstword $(CXX)) was not found $(build_tools_hint)" >&2; exit 1; },command -v c++ > /dev/null 2>&1 || command -v g++ > /dev/null 2>&1 || { echo "make: no C++ compiler (c++ or g++) was found $(build_tools_hint)" >&2; exit 1; })

configure = $(CMAKE) -S . -B $(1) -DPBM2WM_WERROR=$(PBM2WM_WERROR) $(2)
# A cross build: folder, toolchain file, more settings.
configure_cross = $(call configure,$(BUILD)/$(1),-DCMAKE_TOOLCHAIN_FILE=cmake/$(2).cmake -DCMAKE_BUILD_TYPE=Release \
	-DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE) $(3))
# The portable build, with the user's settings like the others.
configure_portable = $(call configure,$(BUILD)/portable,-DCMAKE_BUILD_TYPE=Release -DPBM2WM_SIMD=OFF $(user_flags) $(CMAKE_FLAGS))
# Builds the programs of a build folder, and with a second word its tests too.
compile = $(CMAKE) --build $(1) -j $(JOBS) $(if $(2),--target all test_programs)
# A build that found no GoogleTest has no tests: that stops a test target,
# with what to install as the last word before make's own.
no_tests_hint = GoogleTest was not found; install it (Debian: apt-get install googletest libgtest-dev) and run make test again
require_tests = @[ -f $(1)/CTestTestfile.cmake ] || { echo "make: no tests were built in $(1): $(no_tests_hint)" >&2; exit 1; }
ctest_in = ctest --test-dir $(1) --output-on-failure --no-tests=error -j $(JOBS)
# Runs a build's tests: folder, what goes before the command (an
# environment), and more ctest arguments.
define run_tests
	$(call require_tests,$(1))
	$(2) $(call ctest_in,$(1)) $(3)
endef
# The large-file test (files past 2 GiB) runs where a build's file offsets
# could fall short: native, 32-bit Linux and 32-bit Windows. The others
# leave it out, and say so.
leave_out_large_files = -LE large_file
say_large_files_left_out = @echo "make $@: the large-file test is left out here (make test, make test-i386 and make test-win32 run it)"

build: tools
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(user_flags) $(CMAKE_FLAGS))
	$(call compile,$(BUILD))

demo: build
	$(BUILD)/pbm2wm examples/sample.pbm > $(BUILD)/sample.wm
	@sh examples/summary.sh examples/sample.pbm $(BUILD)/sample.wm
	@sh examples/round_trip.sh $(BUILD) $(BUILD)/sample.wm

test: build
	$(call compile,$(BUILD),tests)
	$(call run_tests,$(BUILD))

# The whole suite on the portable paths (the classifier in 64-bit words, no
# SSE2 or NEON), as the s390x build takes them.
test-portable: tools
	$(call configure_portable)
	$(call compile,$(BUILD)/portable,tests)
	$(say_large_files_left_out)
	$(call run_tests,$(BUILD)/portable,,$(leave_out_large_files))

test-sanitize: tools
	$(call configure,$(BUILD)/asan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPBM2WM_SANITIZE=ON)
	$(call compile,$(BUILD)/asan,tests)
	$(say_large_files_left_out)
	$(call run_tests,$(BUILD)/asan,$(SANITIZER_ENV),$(leave_out_large_files))

# Each libFuzzer target runs FUZZ_SECONDS from its seed folder (the list is
# the fuzz folder's, in fuzz_targets.txt); any finding fails the target and
# leaves its input in $(BUILD)/fuzzing/findings/.
fuzz: tools
	$(call configure,$(BUILD)/fuzzing,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPBM2WM_FUZZ=ON -DBUILD_TESTING=OFF)
	$(call compile,$(BUILD)/fuzzing,tests)
	mkdir -p $(BUILD)/fuzzing/findings
	while read -r name seeds; do \
	  mkdir -p $(BUILD)/fuzzing/corpus_$$name && \
	  $(SANITIZER_ENV) $(BUILD)/fuzzing/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=4096 \
	    -print_final_stats=1 -artifact_prefix=$(BUILD)/fuzzing/findings/$$name- \
	    $(BUILD)/fuzzing/corpus_$$name $$seeds fuzz/regressions < /dev/null || exit 1; \
	done < $(BUILD)/fuzzing/fuzz_targets.txt

# The programs for another processor, counted under qemu: processor, what
# is said where its cross compiler or qemu is missing, and the status that
# ends the line then (0 goes on).
# A fourth and a fifth word put them in another folder under BUILD, built
# with more settings.
cross_programs = if command -v $(1)-linux-gnu-g++ > /dev/null && command -v qemu-$(1)-static > /dev/null; then \
	  $(call configure_cross,$(or $(4),$(1)),$(1)-linux,-DPBM2WM_CROSS_NATIVE=OFF $(5)) > /dev/null && $(call compile,$(BUILD)/$(or $(4),$(1))); \
	else echo "make $@: $(2) (Debian: apt-get install g++-$(1)-linux-gnu qemu-user-static)" >&2; exit $(3); fi

# Throughput against cat in the same pipe; BENCH_QUICK=1 is a seconds-long
# smoke run. The table lands in $(BUILD)/bench/results.md. It counts the
# aarch64 and s390x programs too, where their cross compilers and qemu are
# there.
bench: build portable
	@$(call cross_programs,aarch64,no aarch64 counts without the aarch64 cross compiler and qemu,0)
	@$(call cross_programs,s390x,no s390x counts without the s390x cross compiler and qemu,0)
	bash bench/run_bench.sh $(BUILD) $(BUILD)/bench $(if $(BENCH_QUICK),quick)

# The methods on real icon themes, installed from Debian's packages where
# missing (as root): the table of docs/methods.md. BENCH_SAMPLE=N takes at
# most N icons a theme.
bench-methods: build
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target method_probe
	/usr/bin/python3 bench/themes_bench.py $(BUILD) --install $(if $(BENCH_SAMPLE),--sample $(BENCH_SAMPLE))

# Fails when a case's instruction count, under callgrind (or qemu, for the
# aarch64 cases), exceeds its limit in bench/performance_limits.txt. The
# plain cases are counted on builds without link-time optimisation too
# (in $(BUILD)/no-lto), against limits of their own.
no_lto = -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF
check-performance: build portable
	@$(call cross_programs,aarch64,the aarch64 cases need the aarch64 cross compiler and qemu,1)
	$(call configure,$(BUILD)/no-lto,-DCMAKE_BUILD_TYPE=Release $(user_flags) $(CMAKE_FLAGS) $(no_lto)) > /dev/null
	$(call compile,$(BUILD)/no-lto)
	$(call configure,$(BUILD)/no-lto/portable,-DCMAKE_BUILD_TYPE=Release -DPBM2WM_SIMD=OFF $(user_flags) $(CMAKE_FLAGS) $(no_lto)) > /dev/null
	$(call compile,$(BUILD)/no-lto/portable)
	@$(call cross_programs,aarch64,the aarch64 cases need the aarch64 cross compiler and qemu,1,no-lto/aarch64,$(no_lto))
	bash bench/check_performance.sh $(BUILD) bench/performance_limits.txt $(BUILD)/no-lto

# The programs with the portable plain packer, beside the native build, and
# the benchmark's helper, for the two targets above.
portable: build
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target bench_tool
	$(call configure_portable)
	$(call compile,$(BUILD)/portable)

# A Windows build's whole suite under Wine: folder, loader, more ctest
# arguments. Wine keeps a prefix of its own inside the build, so a fresh
# clone needs no home. One wineserver is kept running from before the first
# test to after the last, and one program runs before ctest: otherwise
# Wine's background services, started by the first test, inherit its
# output pipe and hang it (see the developers' guide).
define run_wine_suite
	$(call require_tests,$(BUILD)/$(1))
	mkdir -p $(BUILD)/$(1)/wine-prefix
	$(call wine_env,$(1)) $(WINESERVER) --persistent
	$(call wine_env,$(1)) $(2) $(BUILD)/$(1)/pbm2wm.exe --version; \
	  status=$$?; \
	  [ $$status -ne 0 ] || $(call wine_env,$(1)) $(call ctest_in,$(BUILD)/$(1)) $(3) || status=$$?; \
	  $(call wine_env,$(1)) $(WINESERVER) --kill; \
	  exit $$status
endef
wine_env = WINEDEBUG=-all WINEPREFIX=$(abspath $(BUILD))/$(1)/wine-prefix

# The 32-bit build (the shipping target) has its header checked here, and
# its SSE confined to what is chosen at start; the 64-bit build runs the
# whole suite under 64-bit Wine.
test-windows: tools
	$(call configure_cross,win32,mingw-i686)
	$(call compile,$(BUILD)/win32)
	bash tests/windows/check_pe.sh i686 $(BUILD)/win32/pbm2wm.exe $(BUILD)/win32/wm2pbm.exe $(BUILD)/win32/img2wm.exe
	bash tests/platform/check_simd_confined.sh $(BUILD)/win32/pbm2wm.exe $(BUILD)/win32/wm2pbm.exe $(BUILD)/win32/img2wm.exe
	$(call configure_cross,win64,mingw-x86_64,-DPBM2WM_WINE=$(WINE))
	$(call compile,$(BUILD)/win64,tests)
	bash tests/windows/check_pe.sh x86_64 $(BUILD)/win64/pbm2wm.exe $(BUILD)/win64/wm2pbm.exe $(BUILD)/win64/img2wm.exe
	$(say_large_files_left_out)
	$(call run_wine_suite,win64,$(WINE),$(leave_out_large_files))

# The 32-bit Windows programs, as users run them: the whole suite under
# 32-bit Wine, which needs a kernel that runs 32-bit x86 programs (asked
# first, with a probe of its own: no package can help a kernel that
# refuses them).
test-win32: tools
	@reason=$$($(KERNEL_RUNS_I386)) || { echo "make test-win32: the 32-bit Windows suite cannot run on this machine: $$reason" >&2; exit 1; }
	@[ -e $(WINE32) ] || { echo "make test-win32: $(WINE32) is not installed (Debian: dpkg --add-architecture i386; apt-get update; apt-get install --no-install-recommends wine wine64 wine32:i386)" >&2; exit 1; }
	@reason=$$($(KERNEL_RUNS_I386) $(WINE32) --version) || { echo "make test-win32: 32-bit Wine does not start: $$reason" >&2; exit 1; }
	$(call configure_cross,win32,mingw-i686,-DPBM2WM_WINE=$(WINE32))
	$(call compile,$(BUILD)/win32,tests)
	bash tests/windows/check_pe.sh i686 $(BUILD)/win32/pbm2wm.exe $(BUILD)/win32/wm2pbm.exe $(BUILD)/win32/img2wm.exe
	$(call run_wine_suite,win32,$(WINE32))

# The whole suite on a Linux build for another processor, run under qemu
# user emulation or natively: folder, toolchain file, what file(1) must
# call the programs, whether it runs natively (ON or OFF), more ctest
# arguments.
define test_linux_cross
	$(call configure_cross,$(1),$(2),-DPBM2WM_CROSS_NATIVE=$(4))
	$(call compile,$(BUILD)/$(1),tests)
	for program in pbm2wm wm2pbm; do \
	  file -b $(BUILD)/$(1)/$$program | grep -q '$(3)' || { echo "$(BUILD)/$(1)/$$program is not $(3)" >&2; exit 1; }; \
	done
	$(call run_tests,$(BUILD)/$(1),,$(5))
endef

# 32-bit x86: the programs' arithmetic at the 32-bit Windows program's
# sizes, natively where the kernel runs 32-bit programs, and otherwise under
# qemu-i386-static; decided at every run. Their SSE is confined to what is
# chosen at start, so that they run on any x86 processor.
test-i386: tools
	@mkdir -p $(BUILD)
	@if reason=$$($(KERNEL_RUNS_I386)); then \
	  echo ON > $(BUILD)/i386-native; echo "make test-i386: the kernel runs 32-bit x86 programs: the suite runs natively"; \
	else \
	  echo OFF > $(BUILD)/i386-native; echo "make test-i386: the suite runs under qemu-i386-static: $$reason"; \
	fi
	$(call test_linux_cross,i386,i686-linux,ELF 32-bit LSB executable.* Intel 80386,$$(cat $(BUILD)/i386-native))
	bash tests/platform/check_simd_confined.sh $(BUILD)/i386/pbm2wm $(BUILD)/i386/wm2pbm

# Big-endian IBM Z: the other byte order, and the portable paths.
test-s390x: tools
	$(say_large_files_left_out)
	$(call test_linux_cross,s390x,s390x-linux,ELF 64-bit MSB executable.* IBM S/390,OFF,$(leave_out_large_files))

# 64-bit Arm: the NEON classifier, and a plain char that is unsigned.
test-aarch64: tools
	$(say_large_files_left_out)
	$(call test_linux_cross,aarch64,aarch64-linux,ELF 64-bit LSB executable.* ARM aarch64,OFF,$(leave_out_large_files))

# The Debian package, made the Debian way (debian/, dpkg-buildpackage) from
# make dist's tarball, in $(BUILD)/debian, checked with lintian, the .deb
# copied into $(BUILD)/package; make deb-chroot makes it in a clean chroot
# that holds only the build dependencies (see the script).
deb: dist
	LINTIAN=$(LINTIAN) bash cmake/deb.sh $(BUILD)
deb-chroot: dist
	LINTIAN=$(LINTIAN) bash cmake/deb.sh --chroot $(BUILD)

# The zip of the 32-bit Windows build, in $(BUILD)/package, staged in a
# folder of its own.
package-windows: web
	$(call configure_cross,win32,mingw-i686,-DPBM2WM_WEB_SITE=$(web_site))
	$(call compile,$(BUILD)/win32)
	rm -rf $(BUILD)/staging/win32
	cd $(BUILD)/win32 && $(call PACKAGE_ENV,$(BUILD)/win32) cpack -G ZIP -B $(abspath $(BUILD))/staging/win32
	mkdir -p $(BUILD)/package
	mv $(BUILD)/staging/win32/*.zip $(BUILD)/package/
	rm -rf $(BUILD)/staging/win32
# PREFIX and DESTDIR reach the commands through the environment, so that
# no shell parses their characters, and as they were given, so that make
# expands nothing in them either ($ is a character like the others: the
# override wins over the command line's value, which make would expand as
# it exported it). An empty PREFIX is refused before anything is built
# (cmake would take it for /usr/local, and uninstall for the root).
ifneq ($(filter install uninstall,$(MAKECMDGOALS)),)
ifeq ($(strip $(value PREFIX)),)
$(error PREFIX is empty; give the folder to install under, or that make install was given, such as PREFIX=/usr/local)
endif
endif
install uninstall: override export PREFIX := $(value PREFIX)
install uninstall: override export DESTDIR := $(value DESTDIR)
install: build
	$(CMAKE) --install $(BUILD) --prefix "$$PREFIX"

# Removes exactly the files that "make install" writes under this PREFIX
# (and DESTDIR), from the install layout alone: no build folder is needed.
# Files that a system package owns stay (DPKG names the tool that knows).
DPKG ?= dpkg
uninstall: export DPKG := $(DPKG)
uninstall:
	sh cmake/uninstall.sh

# The release tarball, from the last commit (what is not committed is not
# in it): the same bytes whenever it is made, its tree dated by the commit.
# Every step's failure fails it: the archive goes to a temporary file, is
# compressed to another, and only then takes the tarball's name. Its version
# is the commit's, whatever the work tree holds; it warns of changes left
# out, after refreshing the index (a file only touched is no change).
dist:
	@command -v git > /dev/null 2>&1 && git rev-parse --verify -q HEAD > /dev/null || { echo "make dist: it is made from a git checkout's last commit (Debian: apt-get install git)" >&2; exit 1; }
	@mkdir -p $(BUILD)
	@version=$$(git show HEAD:CMakeLists.txt | grep -m 1 -o 'pbm2wm VERSION [0-9.]*' | cut -d ' ' -f 3) && [ -n "$$version" ] || { echo "make dist: the last commit's CMakeLists.txt gives no version" >&2; exit 1; }; \
	tarball=$(BUILD)/pbm2wm-$$version.tar.gz; \
	git update-index -q --refresh > /dev/null 2>&1; \
	git diff-index --quiet HEAD -- || echo "make dist: warning: tracked files have changes that are not committed; the tarball holds the last commit without them" >&2; \
	rm -f "$$tarball" "$$tarball.tar" "$$tarball.part"; \
	git archive --format=tar --prefix=pbm2wm-$$version/ HEAD > "$$tarball.tar" && \
	gzip -9 -n -c "$$tarball.tar" > "$$tarball.part" && \
	mv "$$tarball.part" "$$tarball" || { rm -f "$$tarball.tar" "$$tarball.part"; echo "make dist: the tarball could not be made" >&2; exit 1; }; \
	rm -f "$$tarball.tar"; \
	echo "make dist: $$tarball, from commit $$(git rev-parse --short HEAD)"

# The web page (src/web/): the library's C++ compiled by Debian's
# emscripten, in a build folder of its own, into $(BUILD)/web/site/, a
# folder that works opened as a file. Debian's emscripten wants Debian's
# python3 first on the PATH, and the JavaScript modules Debian keeps in
# /usr/share/nodejs where another node is first. The packages hold the page,
# so they need emscripten too: without it, each stops here, naming it.
EMCMAKE ?= emcmake
emscripten_env = PATH=/usr/bin:$$PATH NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
web_site = $(abspath $(BUILD))/web/site
web: tools
	@command -v $(EMCMAKE) > /dev/null 2>&1 || { echo "make $@: $(EMCMAKE) was not found: the web page needs emscripten (Debian: apt-get install --no-install-recommends emscripten)" >&2; exit 1; }
	$(emscripten_env) $(EMCMAKE) $(call configure,$(BUILD)/web,-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPBM2WM_GTEST_SOURCE_DIR=$(GTEST_SOURCE)) > /dev/null
	$(emscripten_env) $(CMAKE) --build $(BUILD)/web -j $(JOBS) --target web
	@echo "make web: the page is $(BUILD)/web/site/index.html; open it in a browser"

# The page in Debian's Chromium, headless, driven through chromium-driver
# by Selenium, on images the check makes, against the native programs.
web_test_hint = (Debian: apt-get install --no-install-recommends chromium chromium-driver python3-selenium python3-pil)
test-web: build web
	@[ -x /usr/bin/chromium ] && [ -x /usr/bin/chromedriver ] && /usr/bin/python3 -c 'import selenium, PIL' 2> /dev/null || \
	  { echo "make test-web: Chromium, its driver, Selenium or Pillow is missing $(web_test_hint)" >&2; exit 1; }
	$(call require_tests,$(BUILD))
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target rgba_to_wm
	@[ -f $(GTEST_SOURCE)/CMakeLists.txt ] || { echo "make test-web: no GoogleTest source in $(GTEST_SOURCE) for the module's tests (Debian: apt-get install googletest)" >&2; exit 1; }
	$(emscripten_env) $(CMAKE) --build $(BUILD)/web -j $(JOBS) --target module_tests
	$(emscripten_env) node $(BUILD)/web/module_tests.js
	/usr/bin/python3 tests/web/check_web.py $(BUILD)/web/site/index.html $(BUILD)

# The README's recipes for other images, run as printed on images of the
# script's own, their pictures checked by pixel; and the man pages' and the
# Windows guide's recipes held to the README's.
check-recipes: build
	bash tests/recipes/check_recipes.sh $(BUILD)

clean:
	rm -rf $(BUILD)
