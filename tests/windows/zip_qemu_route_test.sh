#!/usr/bin/env bash
# The qemu route of zip_under_qemu.sh always goes away, and only its own:
# the script runs against a stand-in binfmt_misc folder (whose register, a
# FIFO, makes the entry's file when a line is written to it; an entry
# written -1 is removed) and stand-ins for Wine, wineserver and qemu. Wine's
# stand-in runs the native program a zipped .exe stands for. No row touches
# the machine's routes.
#   zip_qemu_route_test.sh PROGRAM_DIR    (the native pbm2wm and wm2pbm)
set -u
script=$(cd "$(dirname "$0")" && pwd)/zip_under_qemu.sh
programs=$(cd "$1" && pwd)
work=$(mktemp -d)
server=
finish() {
    [ -n "$server" ] && kill "$server" 2> /dev/null
    rm -rf "$work"
}
trap finish EXIT
passed=0
failed=0
check() {  # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}

# A build folder as the script reads it: the version, the native
# programs, and the zip (its .exe files only names here).
make_build() {  # folder
    mkdir -p "$1/package" "$work/zip/pbm2wm-9.9.9-win32"
    echo 'CMAKE_PROJECT_VERSION:STATIC=9.9.9' > "$1/CMakeCache.txt"
    ln -sf "$programs/pbm2wm" "$programs/wm2pbm" "$1/"
    touch "$work/zip/pbm2wm-9.9.9-win32/pbm2wm.exe" "$work/zip/pbm2wm-9.9.9-win32/wm2pbm.exe"
    # img2wm where this build made it (the native one has GdkPixbuf).
    if [ -x "$programs/img2wm" ]; then
        ln -sf "$programs/img2wm" "$1/"
        touch "$work/zip/pbm2wm-9.9.9-win32/img2wm.exe"
    fi
    (cd "$work/zip" && cmake -E tar cf "$1/package/pbm2wm-9.9.9-win32.zip" --format=zip pbm2wm-9.9.9-win32)
}
build=$work/build
make_build "$build"

# The stand-ins. Wine's: WINE_MODE=hang starts a service in the background
# and waits (their process ids in hanging.pids), silent writes nothing,
# fails writes what the program writes and then exits 1.
mkdir "$work/bin" "$work/tmp"
cat > "$work/bin/wine" << EOF
#!/bin/sh
echo "\$*" >> "$work/wine.log"
case "\${WINE_MODE:-}" in
    hang) sleep 300 & echo "\$\$ \$!" > "$work/hanging.pids"; wait; exit 0 ;;
    silent) exit 0 ;;
esac
exe=\$1
shift
[ "\${WINE_MODE:-}" != fails ] || { "$programs/\$(basename "\$exe" .exe)" "\$@"; exit 1; }
exec "$programs/\$(basename "\$exe" .exe)" "\$@"
EOF
# The server's, with SERVER_MODE=hang, hangs as it starts (after the
# route is registered, before any case).
cat > "$work/bin/wineserver" << EOF
#!/bin/sh
echo "\$*" >> "$work/wineserver.log"
[ "\${SERVER_MODE:-}:\$1" != hang:--persistent ] || exec sleep 300
EOF
# 64-bit Wine's notes the routes of the script's own there are, and
# whether a case has run.
cat > "$work/bin/wine64" << EOF
#!/bin/sh
echo "\$* (own routes: \$(ls "\$ZIP_QEMU_BINFMT" | grep -c '^pbm2wm-ci-i386-'), cases run: \$(cat "$work/wine.log" 2> /dev/null | wc -l))" >> "$work/wine64.log"
EOF
printf '#!/bin/sh\nexit 99\n' > "$work/bin/qemu"
chmod +x "$work/bin/"*
export ZIP_QEMU_QEMU=$work/bin/qemu ZIP_QEMU_WINE=$work/bin/wine ZIP_QEMU_WINE64=$work/bin/wine64
export ZIP_QEMU_WINESERVER=$work/bin/wineserver
export ZIP_QEMU_TIMEOUT=60 TMPDIR=$work/tmp

i386_magic=7f454c4601010100000000000000000002000300
# An entry as binfmt_misc shows it.
write_entry() {  # file, interpreter, state (enabled)
    printf '%s\ninterpreter %s\nflags: F\noffset 0\nmagic %s\nmask ffffffffffffffffffffffff\n' \
        "${3:-enabled}" "$2" "$i386_magic" > "$1"
}
# A fresh stand-in folder, served in the background: each line written to
# its register is kept in register.lines and makes the entry it names.
new_binfmt() {
    [ -n "$server" ] && kill "$server" 2> /dev/null
    binfmt=$work/binfmt-$((++folders))
    mkdir "$binfmt"
    mkfifo "$binfmt/register"
    echo enabled > "$binfmt/status"
    export ZIP_QEMU_BINFMT=$binfmt
    (
        while :; do
            line=
            IFS= read -r line < "$binfmt/register" || [ -n "$line" ] || continue
            echo "$line" >> "$work/register.lines-$folders"
            fields=${line#:}
            write_entry "$binfmt/${fields%%:*}" "$(echo "$line" | cut -d : -f 7)"
        done
    ) &
    server=$!
    disown "$server"
    rm -f "$work/wine.log" "$work/wine64.log" "$work/wineserver.log" "$work/hanging.pids"
}
folders=0
registered() { cat "$work/register.lines-$folders" 2> /dev/null; }
gone() {  # entry file: absent, or removed by writing -1
    [ ! -e "$1" ] || [ "$(cat "$1")" = -1 ]
}
# The one entry of the script's own that the run registered is gone.
own_entry_gone() {
    local lines
    lines=$(registered)
    [ "$(printf '%s\n' "$lines" | grep -c '^:pbm2wm-ci-i386-[0-9]*-[0-9]*:M::')" = 1 ] &&
        gone "$binfmt/$(printf '%s' "$lines" | cut -d : -f 2)"
}
run() {  # the script on a build folder; its output in run.log
    bash "$script" "$1" > "$work/run.log" 2>&1
}
cases=4
[ -x "$programs/img2wm" ] && cases=5
passes() { grep -q ": $cases passed, 0 failed" "$work/run.log"; }
scratch_gone() { [ -z "$(ls -A "$work/tmp")" ]; }
# A process in the background that holds a lock on the file, as a live run
# holds its entry; its process id is $!.
hold() {  # file
    (exec 9< "$1" && flock -n 9 && exec sleep 300) > /dev/null 2>&1 &
}
# A process that has ended may stay a zombie until its new parent reaps it.
alive() { [ -r "/proc/$1/stat" ] && [ "$(cut -d ' ' -f 3 "/proc/$1/stat")" != Z ]; }

namespace=$(readlink /proc/self/ns/pid | tr -cd 0-9)
# A clean run: its own entry, named by its pid namespace and process id,
# registered once and
# removed after; the server started and killed; the prefix made through
# the route, before any case.
new_binfmt
run "$build"
check "a clean run passes (status $?)" passes
check "a clean run registers an entry of its own and removes it" own_entry_gone
check "a clean run names its entry by its pid namespace" grep -q "^:pbm2wm-ci-i386-$namespace-[0-9]*:M::" "$work/register.lines-$folders"
check "a clean run routes to the given qemu" grep -q ":$work/bin/qemu:F\$" "$work/register.lines-$folders"
check "a clean run starts a Wine server and kills it" test "$(cat "$work/wineserver.log")" = "--persistent
--kill"
check "a clean run leaves no scratch folder" scratch_gone
check "a clean run makes the prefix through its route before any case" \
    test "$(cat "$work/wine64.log")" = "wineboot --init (own routes: 1, cases run: 0)"

# Dead runs' entries are removed, live runs' left as they are, and the run
# still registers and removes its own. A run holds its entry locked: one
# that nobody holds is a dead run's, when its process has ended (in this
# pid namespace) or it is over a minute old (in another, where process
# ids say nothing); older scripts' entries (a process id alone, or none)
# go by the process id. An entry of a name not of this kind is left.
new_binfmt
sleep 0 &
dead=$!
wait "$dead"
sleep 300 > /dev/null 2>&1 &
live=$!
write_entry "$binfmt/pbm2wm-ci-i386-$dead" "$work/bin/qemu"
write_entry "$binfmt/pbm2wm-ci-i386" "$work/bin/qemu"
write_entry "$binfmt/pbm2wm-ci-i386-$live" "$work/bin/qemu"
write_entry "$binfmt/pbm2wm-ci-i386-$namespace-$dead" "$work/bin/qemu"
write_entry "$binfmt/pbm2wm-ci-i386-1-$live" "$work/bin/qemu"
touch -d '-2 minutes' "$binfmt/pbm2wm-ci-i386-1-$live"
write_entry "$binfmt/pbm2wm-ci-i386-2-$dead" "$work/bin/qemu"
holders=
for held in "$namespace-$live" "3-$dead"; do
    write_entry "$binfmt/pbm2wm-ci-i386-$held" "$work/bin/qemu"
    touch -d '-2 minutes' "$binfmt/pbm2wm-ci-i386-$held"
    hold "$binfmt/pbm2wm-ci-i386-$held"
    holders="$holders $!"
done
write_entry "$binfmt/pbm2wm-ci-i386-x$dead" "$work/bin/qemu"
for left in "$live" "2-$dead" "$namespace-$live" "3-$dead" "x$dead"; do
    cp "$binfmt/pbm2wm-ci-i386-$left" "$work/left-$left"
done
sleep 0.2
run "$build"
check "with dead runs' and live runs' entries, the run passes" passes
check "a dead run's entry is removed" gone "$binfmt/pbm2wm-ci-i386-$dead"
check "an older script's entry is removed" gone "$binfmt/pbm2wm-ci-i386"
check "a live run's entry is left as it is" cmp -s "$work/left-$live" "$binfmt/pbm2wm-ci-i386-$live"
check "a dead run's entry in this pid namespace, not held, is removed" \
    gone "$binfmt/pbm2wm-ci-i386-$namespace-$dead"
check "an entry of another pid namespace, not held and over a minute old, is removed" \
    gone "$binfmt/pbm2wm-ci-i386-1-$live"
for left in "2-$dead" "$namespace-$live" "3-$dead" "x$dead"; do
    case $left in
        2-*) why="not held but just made in another pid namespace" ;;
        x*) why="of a name not of the script's kind" ;;
        *) why="held by its run" ;;
    esac
    check "an entry $why is left as it is ($left)" cmp -s "$work/left-$left" "$binfmt/pbm2wm-ci-i386-$left"
done
check "beside others' entries, the run registers and removes its own" own_entry_gone
kill "$live" $holders 2> /dev/null

# In a pid namespace of its own (a container's), where process ids repeat
# those outside: a live run outside, holding its entry, keeps it, although
# its process id is no process in there; and the run's own entry is not
# that run's name. binfmt_misc is the host's, whatever the namespace.
new_binfmt
outside=pbm2wm-ci-i386-$namespace-1
write_entry "$binfmt/$outside" "$work/bin/qemu"
touch -d '-2 minutes' "$binfmt/$outside"
cp "$binfmt/$outside" "$work/outside-entry"
hold "$binfmt/$outside"
holder=$!
sleep 0.2
in_namespace=
for unshare in "unshare --pid --fork --mount-proc" "unshare --user --map-root-user --pid --fork --mount-proc"; do
    $unshare true 2> /dev/null && in_namespace=$unshare && break
done
if [ -z "$in_namespace" ]; then
    echo "no pid namespace can be made here (unshare is refused): the rows of a run inside one are not run"
else
    $in_namespace bash "$script" "$build" > "$work/run.log" 2>&1
    check "in a pid namespace of its own, the run passes" passes
    check "in a pid namespace of its own, a live run's entry outside is left as it is" \
        cmp -s "$work/outside-entry" "$binfmt/$outside"
    check "in a pid namespace of its own, the run registers and removes an entry of another name" \
        bash -c "own=\$(cut -d : -f 2 '$work/register.lines-$folders'); [ -n \"\$own\" ] && [ \"\$own\" != '$outside' ] && [ ! -e '$binfmt/'\"\$own\" -o \"\$(cat '$binfmt/'\"\$own\" 2> /dev/null)\" = -1 ]"
fi
kill "$holder" 2> /dev/null

# Anyone else's route is used: nothing registered, and the route stays.
new_binfmt
write_entry "$binfmt/qemu-i386" /usr/libexec/qemu-binfmt/i386-binfmt-P
cp "$binfmt/qemu-i386" "$work/foreign-entry"
run "$build"
check "with a foreign route, the run passes" passes
check "with a foreign route, nothing is registered" test -z "$(registered)"
check "a foreign route is left as it is" cmp -s "$work/foreign-entry" "$binfmt/qemu-i386"
check "the run says it used the foreign route" grep -q 'routed by qemu-i386, used as it is and left' "$work/run.log"

# A disabled one routes nothing: the run registers its own, and leaves it.
new_binfmt
write_entry "$binfmt/qemu-i386" /usr/libexec/qemu-binfmt/i386-binfmt-P disabled
cp "$binfmt/qemu-i386" "$work/foreign-entry"
run "$build"
check "beside a disabled foreign route, the run registers and removes its own" own_entry_gone
check "a disabled foreign route is left as it is" cmp -s "$work/foreign-entry" "$binfmt/qemu-i386"

# A case that fails still removes the route.
new_binfmt
WINE_MODE=silent run "$build"
check "a program that writes nothing fails the run" test $? = 1
check "a failed run removes its route" own_entry_gone

# Wine's status counts, not only what the program wrote.
new_binfmt
WINE_MODE=fails run "$build"
check "a Wine that exits 1 with the right output fails the run (status $?)" test $? = 1
check "a case whose Wine exits 1 is named with its status" \
    grep -q '^FAIL pbm2wm.exe with a file argument (status 1)$' "$work/run.log"

# A signal during a case (Ctrl-C reaches the script's process group, as a
# terminal sends it): the run ends at once with 128 and the signal's
# number, the case's whole process group is ended, the route removed, the
# server killed, the scratch folder removed.
set -m
# Runs the script in the background until the file appears (a minute at
# most), then sends the signal to its process group; the run must end
# within 20 s (at once, but for a busy machine), with the status.
interrupt() {  # signal, status, file, what is happening
    local runner
    bash "$script" "$build" > "$work/run.log" 2>&1 &
    runner=$!
    for _ in $(seq 600); do [ -s "$3" ] && break; sleep 0.1; done
    # Meanwhile the run holds its entry's lock.
    own=$(registered | cut -d : -f 2)
    check "SIG$1 $4: the running run holds its entry" bash -c "[ -n '$own' ] && ! flock -n '$binfmt/$own' true"
    kill -"$1" -- "-$runner"
    for _ in $(seq 200); do kill -0 "$runner" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$runner" 2> /dev/null; then
        check "SIG$1 $4 ends the run within 20 s" false
        kill -KILL -- "-$runner" 2> /dev/null
    fi
    wait "$runner"
    check "SIG$1 $4 ends the run with status $2 (got $?)" test $? = "$2"
}
for signal in INT:130 TERM:143 HUP:129; do
    new_binfmt
    WINE_MODE=hang interrupt "${signal%:*}" "${signal#*:}" "$work/hanging.pids" "during a case"
    read -r wine_pid service_pid < "$work/hanging.pids"
    check "SIG${signal%:*} ends the case's Wine and the service it started" \
        eval "! alive $wine_pid && ! alive $service_pid"
    check "SIG${signal%:*} removes the route" own_entry_gone
    check "SIG${signal%:*} kills the Wine server" grep -q -- --kill "$work/wineserver.log"
    check "SIG${signal%:*} leaves no scratch folder" scratch_gone
    kill -KILL "$wine_pid" "$service_pid" 2> /dev/null
done
# Between the route's registering and the first case.
new_binfmt
SERVER_MODE=hang interrupt INT 130 "$work/wineserver.log" "as the Wine server starts"
check "SIGINT as the Wine server starts removes the route" own_entry_gone
set +m

# The native reference, checked before any route or case: missing, or
# writing nothing (a zipped program that wrote nothing would match it).
for reference in missing empty; do
    new_binfmt
    other=$work/build-$reference
    make_build "$other"
    rm "$other/pbm2wm"
    [ $reference = empty ] && printf '#!/bin/sh\nexit 0\n' > "$other/pbm2wm" && chmod +x "$other/pbm2wm"
    run "$other"
    check "with its reference $reference, the run fails (status $?)" test $? = 1
    check "with its reference $reference, the reference is named" grep -q "native reference .*pbm2wm" "$work/run.log"
    check "with its reference $reference, no case runs and no route is registered" \
        test ! -e "$work/wine.log" -a -z "$(registered)"
done

echo "qemu route: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
