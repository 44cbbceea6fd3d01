#!/usr/bin/env bash
# The performance guard: counts the instructions of each case in LIMITS
# under callgrind and fails, naming the case, its count and its limit, when
# a count exceeds its limit. Counts repeat exactly, so no case is timed.
#
#   check_performance.sh BUILD_DIR LIMITS NO_LTO_DIR
#
# BUILD_DIR holds the programs and bench/bench_tool (img2wm only where
# GdkPixbuf was found: its case is skipped, saying so, where it was not);
# BUILD_DIR/portable the programs built with PBM2WM_SIMD=OFF;
# BUILD_DIR/aarch64 the 64-bit Arm programs, counted under qemu. NO_LTO_DIR
# holds the same three builds made without link-time optimisation: a case
# with a limit for them is counted there too, so that a rise shows whether
# it came from what the linker inlined.
set -euo pipefail
build=$1
limits=$2
no_lto=$3
tool=$build/bench/bench_tool
work=$build/performance
mkdir -p "$work"

# shellcheck source=callgrind.sh
source "$(dirname "$0")/callgrind.sh"
# shellcheck source=qemu_count.sh
source "$(dirname "$0")/qemu_count.sh"
if ! command -v "$valgrind" > /dev/null; then
    echo "check-performance: valgrind is needed to count instructions (Debian: apt-get install valgrind)" >&2
    exit 1
fi

failed=0
# Counts PROGRAM on INPUT (one OPTION or none) as its variant is counted.
count_of() {  # variant, program, option, input
    local count
    # shellcheck disable=SC2086 # no option, or one word
    case $1 in
        aarch64 | s390x) count=$(qemu_instructions "$1" "$2" $3 "$4") ;;
        *) count=$(instructions "$2" $3 "$4") ;;
    esac
    if [ -z "$count" ]; then
        echo "check-performance: $name: nothing was counted for $2" >&2
        exit 1
    fi
    echo "$count"
}
# Fails the run, at its end, where COUNT exceeds LIMIT.
check_limit() {  # what, count, limit
    if [ "$2" -gt "$3" ]; then
        echo "check-performance: $1: $2 instructions, over its limit of $3" >&2
        failed=1
    fi
}

printf '%-24s %12s %12s %15s %12s %12s\n' case instructions limit 'per input byte' 'without LTO' limit
while read -r name program variant layout width height option limit no_lto_limit; do
    case $name in '' | '#'*) continue ;; esac
    if [ "$program" = img2wm ] && [ ! -x "$build/$variant/img2wm" ]; then
        echo "check-performance: $name: skipped, img2wm is not built here: it needs GdkPixbuf (Debian: apt-get install pkg-config libgdk-pixbuf-2.0-dev)" >&2
        continue
    fi
    input="$work/${layout}_${width}x${height}.pbm"
    [ "$layout" = png ] && input="$work/${layout}_${width}x${height}.png"
    if [ "$layout" = tiny ]; then
        printf 'P1\n3 2\n010\n101\n' > "$input"
    else
        [ -s "$input" ] || "$tool" generate "$layout" "$width" "$height" 7 > "$input"
    fi
    if [ "$program" = wm2pbm ]; then
        bitmap="$work/${width}x${height}.wm"
        "$build/pbm2wm" "$input" > "$bitmap"
        input=$bitmap
    fi
    [ "$option" = - ] && option=
    count=$(count_of "$variant" "$build/$variant/$program" "$option" "$input")
    per_byte=$(awk -v c="$count" -v b="$(wc -c < "$input")" 'BEGIN { printf "%.2f", c / b }')
    no_lto_count=-
    if [ "$no_lto_limit" != - ]; then
        no_lto_count=$(count_of "$variant" "$no_lto/$variant/$program" "$option" "$input")
    fi
    printf '%-24s %12d %12d %15s %12s %12s\n' "$name" "$count" "$limit" "$per_byte" "$no_lto_count" "$no_lto_limit"
    check_limit "$name" "$count" "$limit"
    [ "$no_lto_count" = - ] || check_limit "$name without LTO" "$no_lto_count" "$no_lto_limit"
done < "$limits"
exit "$failed"
