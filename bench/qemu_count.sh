# Instruction counts of programs for other processors, under qemu user
# emulation (sourced by run_bench.sh and check_performance.sh). qemu runs
# one instruction a block and logs every block it executes, so the lines
# of the log that start with "Trace" are the instructions run. The count
# repeats exactly for one program, input and path; the processor is pinned,
# since qemu's default changes between versions (and with it the C
# library's choice of memcpy); the log goes through a pipe, not standard
# output, where the program's own output would mix in.

# The processor qemu emulates, for each of ours.
qemu_cpu() {
    case "$1" in
        aarch64) echo cortex-a57 ;;
        s390x) echo qemu ;;
        # A Core 2: SSE2 and the rest that the C library's choice looks for.
        i386) echo Conroe ;;
        *) return 1 ;;
    esac
}

# Instructions that PROGRAM ARGUMENTS... runs on processor ARCH, its output
# thrown away, in an empty environment.
qemu_instructions() {  # ARCH PROGRAM ARGUMENTS...
    local arch=$1 log
    shift
    log=$(mktemp -d)
    mkfifo "$log/trace"
    grep -c '^Trace' < "$log/trace" > "$log/count" &
    env -i "qemu-$arch-static" -cpu "$(qemu_cpu "$arch")" -singlestep -d exec,nochain -D "$log/trace" "$@" > /dev/null 2>&1
    wait
    cat "$log/count"
    rm -rf "$log"
}
