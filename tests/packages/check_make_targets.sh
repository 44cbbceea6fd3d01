#!/usr/bin/env bash
# Checks what the Makefile promises its users, in build folders of its own
# under BUILD_DIR/make-checks:
#   - make install and make uninstall by PREFIX and DESTDIR, uninstall
#     without the build folder, and never a system package's file;
#   - a machine without cmake or a C++ compiler is told what to install;
#   - the user's CXXFLAGS win, take effect on an existing build, stay with
#     it, and CXXFLAGS= clears them;
#   - builds with common user flags print no warning (they are errors here);
#   - make deb, make bench and make check-performance say what they
#     skip or need when lintian or valgrind is not there, and the packages
#     and make web what they need when emscripten is not there;
#   - make test without GoogleTest ends with what to install;
#   - make help lists every target a user calls, a line each.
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
# img2wm and its man page where the build found GdkPixbuf.
files=14
[ -x "$stage/a/bin/img2wm" ] && files=16
check "install writes $files files" test "$(find "$stage/a" -type f | wc -l)" -eq "$files"
check "install puts the README beside the licence" cmp -s README.md "$stage/a/share/doc/pbm2wm/README.md"
check "the installed README's links lead to files" sh tests/packages/check_links.sh README.md "$stage/a/share/doc/pbm2wm"
# Without the build folder: after make clean, and from another folder.
quiet make clean BUILD="$build"
quiet make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/a
check "uninstall after make clean removes what went under its PREFIX" test -z "$(find "$stage/a" -type f)"
check "uninstall removes its own empty folder" test ! -e "$stage/a/share/doc/pbm2wm"
check "uninstall leaves another PREFIX alone" test "$(find "$stage/b" -type f | wc -l)" -eq "$files"
if make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/a > "$root/again.log" 2>&1; then
    check "a second uninstall of the same PREFIX is refused" false
else
    check "a second uninstall says nothing is installed there" \
        grep -q "pbm2wm is not installed under '$stage/a' (give the PREFIX and DESTDIR" "$root/again.log"
fi
make -C "$PWD" -f "$PWD/Makefile" uninstall BUILD="$root/other-build" DESTDIR="$stage" PREFIX=/b > "$root/other.log" 2>&1
check "uninstall from another build folder removes its files" test -z "$(find "$stage/b" -type f)"
# A file that a system package owns stays, named with the way to remove
# the package; the others go. The stand-in for dpkg, as the real one does,
# knows each file under the one spelling it recorded: the program as
# /usr/bin/pbm2wm, the other as /bin/wm2pbm (a merged /usr: /bin is a link
# to usr/bin, and packages record /bin/ls).
owned() {  # a PREFIX, spelled as a user may; then what must be left
    local prefix=$1 stage=$root/owned-stage
    rm -rf "$stage"
    mkdir -p "$stage/usr/bin"
    ln -s usr/bin "$stage/bin"
    quiet make install BUILD="$build" DESTDIR="$stage" PREFIX=/usr
    printf '#!/bin/sh\ncase "$2" in "%s/usr/bin/pbm2wm"|"%s/bin/wm2pbm") echo "pbm2wm: $2"; exit 0 ;; esac\nexit 1\n' \
        "$stage" "$stage" > "$root/dpkg"
    chmod +x "$root/dpkg"
    make uninstall BUILD="$build" DESTDIR="$stage" PREFIX="$prefix" DPKG="$root/dpkg" > "$root/owned.log" 2>&1
    check "uninstall PREFIX=$prefix leaves the package's files" \
        test -x "$stage/usr/bin/pbm2wm" -a -x "$stage/usr/bin/wm2pbm" -a ! -e "$stage/usr/share/man/man1/pbm2wm.1.gz"
}
quiet make BUILD="$build"
owned /usr
owned /usr/
owned /usr//./bin/..
check "uninstall names the file it left, its package and how to remove it" \
    grep -q "left $root/owned-stage/usr//./bin/../bin/pbm2wm: it belongs to the system package pbm2wm (remove that with: apt-get remove pbm2wm)" "$root/owned.log"
check "uninstall ends with what it removed" \
    test "$(tail -n 1 "$root/owned.log")" = "make uninstall: removed $((files - 2)) of the $files files of pbm2wm under $root/owned-stage/usr//./bin/.."
# Through the link: PREFIX=/ reaches the same program as /bin/pbm2wm.
stage=$root/owned-stage
quiet make install BUILD="$build" DESTDIR="$stage" PREFIX=/
make uninstall BUILD="$build" DESTDIR="$stage" PREFIX=/ DPKG="$root/dpkg" > "$root/owned.log" 2>&1
check "uninstall PREFIX=/ on a merged /usr leaves the package's files" \
    test -x "$stage/usr/bin/pbm2wm" -a -x "$stage/usr/bin/wm2pbm" -a ! -e "$stage/share/man/man1/pbm2wm.1.gz"

# An empty PREFIX is refused, before anything is built or removed; quotes,
# blanks and dollars in PREFIX and DESTDIR are only characters (make
# expands nothing in them, nor does a shell).
for target in install uninstall; do
    make "$target" BUILD="$root/never" PREFIX= > "$root/empty.log" 2>&1
    check "make $target refuses an empty PREFIX" grep -q 'PREFIX is empty' "$root/empty.log"
    check "make $target builds nothing for an empty PREFIX" test ! -e "$root/never"
done
odd_stage="$root/it's a \$(stage)"
quiet make install BUILD="$build" DESTDIR="$odd_stage" PREFIX="/o'dd p\$xq"
check "install takes a PREFIX and DESTDIR with quotes, blanks and dollars as they are" \
    test -x "$odd_stage/o'dd p\$xq/bin/pbm2wm"
quiet make uninstall BUILD="$build" DESTDIR="$odd_stage" PREFIX="/o'dd p\$xq"
check "uninstall takes them as they are" test -z "$(find "$odd_stage" -type f)"
env PREFIX="/e\$xq" make install BUILD="$build" DESTDIR="$odd_stage" > "$root/last.log" 2>&1
check "install takes a PREFIX from the environment as it is" test -x "$odd_stage/e\$xq/bin/pbm2wm"

# Building without the tools: one line naming the packages, the last before
# make's own.
tools_hint='apt-get install cmake make g++'
last_words() { tail -n 2 "$1" | head -n 1; }
make demo BUILD="$root/no-tools" CMAKE=no-such-cmake > /dev/null 2> "$root/no-cmake.err"
check "without cmake, the packages to install" bash -c "tail -n 2 '$root/no-cmake.err' | head -n 1 | grep -q '$tools_hint'"
check "without cmake, nothing else runs first" test "$(wc -l < "$root/no-cmake.err")" -eq 2
make test BUILD="$root/no-tools" CXX=no-such-c++ > /dev/null 2> "$root/no-cxx.err"
check "without the compiler CXX names, the packages" bash -c "tail -n 2 '$root/no-cxx.err' | head -n 1 | grep -q '$tools_hint'"
mkdir -p "$root/bin"
for tool in sh make "$(command -v cmake)"; do ln -sf "$(command -v "$tool")" "$root/bin/"; done
env PATH="$root/bin" make package-windows BUILD="$root/no-tools" > /dev/null 2> "$root/no-cc.err"
check "without c++ or g++, the packages" bash -c "tail -n 2 '$root/no-cc.err' | head -n 1 | grep -q 'no C++ compiler .*$tools_hint'"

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
DEB_BUILD_OPTIONS=nocheck make deb BUILD="$build" LINTIAN=no-such-lintian > "$root/package.log" 2>&1
check "deb without lintian says the package was not checked" \
    grep -q 'lintian is not installed, so the package was not checked' "$root/package.log"
# make deb refuses a debian/changelog whose version or date is not the
# release's (CMakeLists.txt), before anything is built.
for change in 's/^pbm2wm ([0-9.]*-/pbm2wm (9.9.9-/' 's/  [A-Z][a-z][a-z], [0-9]* [A-Z][a-z][a-z] [0-9]*/  Fri, 01 Jan 2100/'; do
    clone=$root/changelog-clone
    rm -rf "$clone"
    git clone -q . "$clone"
    sed -i "1,/^ -- /$change" "$clone/debian/changelog"
    git -C "$clone" -c user.name=check -c user.email=check@invalid commit -q -am "another changelog"
    make -C "$clone" deb BUILD="$root/changelog-build" > "$root/changelog.log" 2>&1
    check "deb refuses a changelog that is not the release's ($change)" \
        bash -c "grep -q 'is not of the release\|the release [0-9-]* (CMakeLists.txt)' '$root/changelog.log' && [ ! -e '$root/changelog-build/debian' ]"
done
# The zip holds the web page: without emscripten, it stops as make web
# does, before anything is built, naming the package. (make deb's build
# dependencies are dpkg-buildpackage's to check.)
for target in web package-windows; do
    make $target BUILD="$root/no-emscripten" EMCMAKE=no-such-emcmake > /dev/null 2> "$root/no-emscripten.err"
    check "$target without emscripten names the package, and builds nothing" \
        bash -c "tail -n 2 '$root/no-emscripten.err' | head -n 1 | grep -q 'needs emscripten (Debian: apt-get install --no-install-recommends emscripten)' && [ ! -e '$root/no-emscripten' ]"
done

# make test without GoogleTest: what to install, last before make's error.
no_gtest=$root/no-gtest
quiet make demo BUILD="$no_gtest" CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
if make test BUILD="$no_gtest" CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > /dev/null 2> "$root/no-gtest.err"; then
    check "make test without GoogleTest fails" false
else
    check "make test without GoogleTest names the packages last" \
        bash -c "tail -n 2 '$root/no-gtest.err' | head -n 1 | grep -q 'apt-get install googletest libgtest-dev'"
fi

# make help: each target of the Makefile's .PHONY list (but all, which
# its first line gives as plain make) on a line of its own.
phony=$(sed -n '/^\.PHONY:/,/[^\\]$/p' Makefile | tr -d '\\' | tr ' \t' '\n\n' |
    grep -v -e '^\.PHONY:' -e '^all$' -e '^$' | sort)
helped=$(make help | awk '$1 == "make" && $2 ~ /^[a-z]/ { print $2 }' | sort)
check "make help lists each target once (differences: $(comm -3 <(echo "$phony") <(echo "$helped") | tr -d '\t' | tr '\n' ' '))" \
    test "$helped" = "$phony"
check "make help's first line is plain make" test "$(make help | sed -n 1p | cut -c 1-8)" = "make    "

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
