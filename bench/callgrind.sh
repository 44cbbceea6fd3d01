# Instruction counts under callgrind, for run_bench.sh and
# check_performance.sh (sourced). The count of one binary on one input
# repeats exactly; glibc's choice of memcpy, memset and the string
# functions, made by processor, is pinned to the SSE2 versions without
# "rep movsb", which every x86-64 processor has, so that the counts hold on
# any x86-64 machine. memcpy is then counted per byte, not as one
# instruction.
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX,-AVX2,-AVX512F,-AVX512VL,-AVX512BW,-ERMS,-FSRM,-AVX_Fast_Unaligned_Load,-SSSE3,-SSE4_1,-SSE4_2,-BMI2:glibc.cpu.x86_rep_movsb_threshold=0xffffffffffffffff:glibc.cpu.x86_rep_stosb_threshold=0xffffffffffffffff

# VALGRIND names the program (a check of the scripts' messages sets it to
# one that is not there).
valgrind=${VALGRIND:-valgrind}

# Instructions that COMMAND... runs, its output thrown away. The start-up
# reads the environment, so the count runs in one of its own, the same
# wherever it runs.
instructions() {
    env -i PATH="$PATH" GLIBC_TUNABLES="$GLIBC_TUNABLES" \
        "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null | sed -n 's/.*Collected : //p'
}
