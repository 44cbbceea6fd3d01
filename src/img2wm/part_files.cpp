// What a signal handler may do is little: the names are kept in fixed
// buffers, each behind a flag, and removed by pm_remove_file, a single
// system call off Windows. The other workers run on while the handler
// does: a file one of them makes meanwhile must not outlive the run, so
// the handler first stops new files, then waits for those being made.
#include "part_files.h"

#include "pm_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

constexpr size_t longest_name = 4096;
struct part_slot {
    std::atomic<bool> creating{false};
    std::atomic<bool> held{false};
    char name[longest_name];
};
part_slot slots[part_files_most];
std::atomic<bool> stopping{false};
// The slot of the calling thread: the handler may run on a worker in the
// middle of making its own file, which it must not wait for.
thread_local part_slot* own_slot = nullptr;

void remove_parts() {
    stopping.store(true);
    for (part_slot& slot : slots) {
        while (&slot != own_slot && slot.creating.load()) std::this_thread::yield();
        if (slot.held.load()) pm_remove_file(slot.name);
    }
}

extern "C" void remove_parts_and_end(int signal_number) {
    remove_parts();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void part_files_watch_signals() {
    for (int signal_number : {SIGINT, SIGTERM
#if defined(SIGHUP)
                              , SIGHUP
#endif
         }) {
        std::signal(signal_number, remove_parts_and_end);
    }
    // Windows tells a console program of Ctrl+C and of its window closing
    // through the console, which its C library's signals only partly cover.
    pm_on_console_stop(remove_parts);
}

FILE* part_files_create(unsigned slot, const std::string& name) {
    if (slot >= part_files_most || name.size() >= longest_name) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    part_slot& held = slots[slot];
    own_slot = &held;
    held.creating.store(true);
    // The run is ending: no file more.
    if (stopping.load()) {
        held.creating.store(false);
        errno = EINTR;
        return nullptr;
    }
    memcpy(held.name, name.c_str(), name.size() + 1);
    held.held.store(true);
    FILE* file = pm_create_file(name.c_str());
    if (file == nullptr) held.held.store(false);
    held.creating.store(false);
    return file;
}

void part_files_release(unsigned slot) {
    if (slot < part_files_most) slots[slot].held.store(false);
}
