// The programs as built, fed through a non-blocking pipe in small pieces:
// their reads fail with EAGAIN now and then, depending on the pace. Each
// run must give the whole conversion, or end with a read error after whole
// rows only. Timing decides which, so this guards what the in-process
// tests prove; native POSIX builds only.
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace test_support;

namespace {

struct program_run {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string read_everything(int descriptor) {
    std::string bytes;
    char buffer[4096];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(count));
    close(descriptor);
    return bytes;
}

// Input and output stay far below a pipe's capacity, so neither side can
// wait for the other.
program_run run_fed_slowly(const std::string& program, const std::string& input, size_t head_start, size_t piece,
                           useconds_t pause) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
    // A head start, so that the program reads some rows before it first
    // finds the pipe empty.
    size_t at = std::min(input.size(), head_start);
    if (write(in[1], input.data(), at) != static_cast<ssize_t>(at)) throw std::runtime_error("write");
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int descriptor : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(descriptor);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The program may stop reading early; its pipe then fails our writes.
    signal(SIGPIPE, SIG_IGN);
    for (; at < input.size(); at += piece) {
        size_t count = std::min(piece, input.size() - at);
        if (write(in[1], input.data() + at, count) != static_cast<ssize_t>(count)) break;
        usleep(pause);
    }
    close(in[1]);
    program_run run;
    run.output = read_everything(out[0]);
    run.errors = read_everything(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(SlowPipe, EveryRunIsWholeOrEndsInAReadErrorAfterWholeRows) {
    std::mt19937 random(64);
    image picture = random_image(64, 400, random);
    std::string raw = raw_pbm(picture);
    std::string bitmap = convert(raw);
    struct example {
        const char* program;
        std::string input, whole;
        size_t header;
    };
    const example examples[] = {
        {"pbm2wm", raw, bitmap, 14},
        {"pbm2wm", plain_pbm(picture), bitmap, 14},
        {"wm2pbm", bitmap, raw, std::string("P4\n64 400\n").size()},
    };
    int failed_runs = 0;
    for (const auto& each : examples) {
        for (int turn = 0; turn < 32; ++turn) {
            useconds_t pause = static_cast<useconds_t>(turn % 8) * 10;
            program_run run =
                run_fed_slowly(std::string(PBM2WM_PROGRAMS "/") + each.program, each.input, 1003, 5, pause);
            std::string what = std::string(each.program) + ", pause " + std::to_string(pause) + ": " + run.errors;
            if (run.status == 0) {
                EXPECT_TRUE(run.output == each.whole) << what;
                continue;
            }
            ++failed_runs;
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_NE(run.errors.find("standard input: read error: "), std::string::npos) << what;
            EXPECT_TRUE(is_whole_rows_of(run.output, each.whole, each.header, 8))
                << what << " (" << run.output.size() << " bytes)";
        }
    }
    RecordProperty("runs_ended_by_a_read_error", failed_runs);
}

}  // namespace
