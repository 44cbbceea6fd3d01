#!/usr/bin/env bash
# The performance guard: counts the instructions of each case in LIMITS
# under callgrind and fails, naming the case, its count and its limit, when
# a count exceeds its limit. Counts repeat exactly, so no case is timed.
#
#   check_performance.sh BUILD_DIR LIMITS
#
# BUILD_DIR holds the programs and bench/bench_tool; BUILD_DIR/portable the
# programs built with PBM2WM_SIMD=OFF; BUILD_DIR/aarch64 the 64-bit Arm
# programs, counted under qemu.
set -euo pipefail
build=$1
limits=$2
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
printf '%-24s %12s %12s %15s\n' case instructions limit 'per input byte'
while read -r name program variant layout width height option limit; do
    case $name in '' | '#'*) continue ;; esac
    input="$work/${layout}_${width}x${height}.pbm"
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
    # shellcheck disable=SC2086 # no option, or one word
    case $variant in
        aarch64 | s390x) count=$(qemu_instructions "$variant" "$build/$variant/$program" $option "$input") ;;
        *) count=$(instructions "$build/$variant/$program" $option "$input") ;;
    esac
    if [ -z "$count" ]; then
        echo "check-performance: $name: callgrind counted nothing" >&2
        exit 1
    fi
    per_byte=$(awk -v c="$count" -v b="$(wc -c < "$input")" 'BEGIN { printf "%.2f", c / b }')
    printf '%-24s %12d %12d %15s\n' "$name" "$count" "$limit" "$per_byte"
    if [ "$count" -gt "$limit" ]; then
        echo "check-performance: $name: $count instructions, over its limit of $limit" >&2
        failed=1
    fi
done < "$limits"
exit "$failed"
