#!/usr/bin/env bash
# Checks what the Makefile promises its users, in build folders of its own
# under BUILD_DIR/make-checks:
#   - make install and make uninstall by PREFIX and DESTDIR;
#   - the user's CXXFLAGS win, take effect on an existing build, stay with
#     it, and CXXFLAGS= clears them;
#   - builds with common user flags print no warning (they are errors here);
#   - make package, make bench and make check-performance say what they
#     skip or need when lintian or valgrind is not there;
#   - make test without GoogleTest ends with what to install.
#   check_make_targets.sh BUILD_DIR
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$1/make-checks
rm -rf "$root"
mkdir -p "$root"
failed=0
passed=0
check() {  # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}
quiet() { "$@" > "$root/last.log" 2>&1; }
flags_of() { sed -n 's/^CXX_FLAGS = //p' "$1/CMakeFiles/pbm2wm.dir/flags.make"; }

# Install by prefix.
build=$root/build
stage=$root/stage
quiet make BUILD="$build"
quiet make install BUILD="$build" DESTDIR="$stage" PREFIX=/a
quiet make install BUILD="$build" DESTDIR="$stage" PREFIX=/b
check "install honours DESTDIR and PREFIX" test -x "$stage/a/bin/pbm2wm" -a -x "$stage/b/bin/wm2pbm"
quiet make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/a
check "uninstall removes what went under its PREFIX" test -z "$(find "$stage/a" -type f)"
check "uninstall removes its own empty folder" test ! -e "$stage/a/share/doc/pbm2wm"
check "uninstall leaves another PREFIX alone" test "$(find "$stage/b" -type f | wc -l)" -eq 5
if make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/a > "$root/again.log" 2>&1; then
    check "a second uninstall of the same PREFIX is refused" false
else
    check "a second uninstall names what it does not know" grep -q "nothing was installed under '$stage/a'" "$root/again.log"
fi
quiet make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/b
check "uninstall of the other PREFIX removes its files" test -z "$(find "$stage/b" -type f)"

# The user's compiler flags.
quiet make BUILD="$build" CXXFLAGS='-O1 -g'
check "the user's optimisation level wins" test "$(flags_of "$build" | grep -o -- '-O[0-9s]' | tr '\n' ' ')" = "-O1 "
quiet make BUILD="$build"
check "a later plain make keeps the user's flags" test "$(flags_of "$build" | grep -c -- '-O1 -g')" = 1
quiet make BUILD="$build" CXXFLAGS=
check "CXXFLAGS= goes back to the default flags" test "$(flags_of "$build" | grep -o -- '-O[0-9s]' | tr '\n' ' ')" = "-O3 "
fresh=$root/fresh
quiet make demo BUILD="$fresh"
make BUILD="$fresh" CXXFLAGS='-O0 -g' > "$root/rebuild.log" 2>&1
check "flags given after a build rebuild it" grep -q 'Building CXX' "$root/rebuild.log"

# Common user flags build without a warning.
for flags in "-O2" "-Os" "-O3 -march=x86-64-v3" "-O3 -march=x86-64-v4"; do
    folder=$root/flags-$(printf '%s' "$flags" | tr -c 'A-Za-z0-9' '-')
    if ! make BUILD="$folder" CXXFLAGS="$flags" PBM2WM_WERROR=ON > "$folder.log" 2>&1; then
        check "no warning with $flags" false
        grep -E 'warning|error' "$folder.log" | head -5
    else
        check "no warning with $flags" true
    fi
done
if command -v clang++ > /dev/null; then
    check "no warning with clang's defaults" \
        make BUILD="$root/clang" CMAKE_FLAGS=-DCMAKE_CXX_COMPILER=clang++ PBM2WM_WERROR=ON > "$root/clang.log" 2>&1
fi

# What is skipped or needed, said.
make check-performance BUILD="$build" VALGRIND=no-such-valgrind > "$root/perf.log" 2>&1
check "check-performance without valgrind fails and says what to install" \
    grep -q 'valgrind is needed .*apt-get install valgrind' "$root/perf.log"
make bench BUILD="$build" BENCH_QUICK=1 VALGRIND=no-such-valgrind > "$root/bench.log" 2>&1
check "bench without valgrind says it skipped the counts" \
    grep -q 'instruction counts are skipped' "$root/bench.log"
make package BUILD="$build" LINTIAN=no-such-lintian > "$root/package.log" 2>&1
check "package without lintian says the package was not checked" \
    grep -q 'lintian is not installed, so the package was not checked' "$root/package.log"

# make test without GoogleTest: what to install, last before make's error.
no_gtest=$root/no-gtest
quiet make demo BUILD="$no_gtest" CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
if make test BUILD="$no_gtest" CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > /dev/null 2> "$root/no-gtest.err"; then
    check "make test without GoogleTest fails" false
else
    check "make test without GoogleTest names the packages last" \
        bash -c "tail -n 2 '$root/no-gtest.err' | head -n 1 | grep -q 'apt-get install googletest libgtest-dev'"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
