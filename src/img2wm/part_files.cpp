// What a signal handler may do is little: the names are kept in fixed
// buffers, each behind a flag, and removed with the C library's remove,
// a single system call here.
#include "part_files.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t longest_name = 4096;
struct part_slot {
    std::atomic<bool> held{false};
    char name[longest_name];
};
part_slot slots[part_files_most];

extern "C" void remove_parts_and_end(int signal_number) {
    for (part_slot& slot : slots) {
        if (slot.held.load()) std::remove(slot.name);
    }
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
}

void part_files_hold(unsigned slot, const std::string& name) {
    // A name too long for the slot is too long for the system to make.
    if (slot >= part_files_most || name.size() >= longest_name) return;
    memcpy(slots[slot].name, name.c_str(), name.size() + 1);
    slots[slot].held.store(true);
}

void part_files_release(unsigned slot) {
    if (slot < part_files_most) slots[slot].held.store(false);
}
