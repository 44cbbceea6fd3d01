#!/usr/bin/env bash
# The 32-bit x86 programs run on any x86 processor: no SSE instruction (one
# that names an %xmm register) outside the functions that are chosen at
# start by what the processor has:
#
#   check_simd_confined.sh PBM2WM [PROGRAM...]
#
# ours, the plain reader's SSE2 classifier and the functions compiled for it
# (sse2_classifier, pack_rows_simd), the bitmap inversions in SSE2
# (wm_invert_bytes_sse2, invert_with_fill_sse2), and the C library's variants of its
# string functions, which it chooses by cpuid (__memset_sse2,
# __strcmp_ssse3...); the exception tables, data that MinGW links into
# .text, are no code. Prints each other function that has one, and fails;
# fails too where the first program (pbm2wm) holds no SSE2 classifier, as a
# build without SIMD would.
set -u
tab=$'\t'
chosen_at_start="^[^$tab]*(sse2_classifier|pack_rows_simd|wm_invert_bytes_sse2|invert_with_fill_sse2|_(sse2|ssse3|sse4|sse42|sse4_1|sse4_2|avx|avx2|evex)(_|$tab))"
first=$1
failed=0
for program in "$@"; do
    if ! listing=$(objdump -d --no-show-raw-insn "$program" 2>&1); then
        echo "check_simd_confined: $program: $listing" >&2
        failed=1
        continue
    fi
    # Each function's name, and the first SSE instruction in it.
    found=$(awk '/^[0-9a-f]+ <.*>:$/ { name = substr($2, 2, length($2) - 3); seen = 0 }
                 /%xmm/ && !seen { print name "\t" $0; seen = 1 }' <<< "$listing")
    # MinGW's 32-bit linker puts the exception tables (.gcc_except_table)
    # in .text: data, whose bytes the listing shows as instructions.
    outside=$(grep -Ev "$chosen_at_start" <<< "$found" | grep -v "^\.gcc_except_table$tab")
    if [ -n "$outside" ]; then
        echo "check_simd_confined: $program: SSE instructions outside the functions chosen at start:" >&2
        echo "$outside" >&2
        failed=1
    elif [ "$program" = "$first" ] && ! grep -q "pack_rows_simd" <<< "$found"; then
        echo "check_simd_confined: $program: holds no SSE2 classifier" >&2
        failed=1
    else
        echo "check_simd_confined: $program: SSE only in the functions chosen at start"
    fi
done
exit "$failed"
