// The run: the plan's jobs shared among worker threads, one image a thread
// at a time, each bitmap written to NAME.wm.part and renamed once whole;
// a progress line on a terminal; the summary in the same order whatever
// the number of threads.
#include "folder_run.h"

#include "decode.h"
#include "folder_plan.h"
#include "part_files.h"
#include "pm_files.h"
#include "pm_setup.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Carries out a folder_plan on several threads and reports the result. folder_run makes the plan
// and the destination, then starts workers that draw job indices from one atomic counter, call
// convert_job and store each outcome at its job's index. Meanwhile the main thread waits on the
// shared progress counts and redraws the progress line. Once the workers are joined, it reads the
// outcomes in plan order, prints the summary and lists, and returns 1 if anything failed, in the
// plan or in a job.
enum class job_result { converted, skipped, failed };
struct job_outcome {
    // Starts as failed, so the early returns in convert_job only fill in the reason; success and
    // skipping must be set outright.
    job_result result = job_result::failed;
    image_outcome image;
};

std::string shown(const std::string& name) {
    char text[pm_shown_size];
    pm_printable(name.c_str(), text, sizeof text);
    return text;
}

// Whether the bitmap is at least as new as its source: a rerun passes it by.
bool up_to_date(const folder_job& job) {
    std::error_code error;
    fs::file_time_type bitmap_time = fs::last_write_time(job.bitmap, error);
    // No bitmap yet, most often: the job must run.
    if (error) return false;
    fs::file_time_type source_time = fs::last_write_time(job.source, error);
    // Equal times count as up to date. If the source's time cannot be read the answer is no, so
    // that the conversion goes on and reports what is wrong with the source.
    return !error && bitmap_time >= source_time;
}

// Writes one bitmap under its .part name, on the calling thread's writer.
job_outcome convert_job(const folder_job& job, const image_settings& settings, unsigned slot) {
    job_outcome outcome;
    // Must come before up_to_date: the bitmap written by the other source could make this job look
    // up to date, and it would be counted as skipped instead of failed. It also keeps two threads
    // from writing the same .part file.
    if (!job.clash.empty()) {
        outcome.image.failure = "its bitmap would be the same as that of " + shown(job.clash);
        return outcome;
    }
    if (up_to_date(job)) {
        outcome.result = job_result::skipped;
        return outcome;
    }
    std::vector<unsigned char> bytes;
    // The library takes names in UTF-8, on every system.
    std::string problem = image_read_file(job.source.u8string().c_str(), &bytes);
    if (!problem.empty()) {
        outcome.image.failure = problem;
        return outcome;
    }
    std::error_code error;
    // Made only after the source was read, so an unreadable one leaves no empty folder. Several
    // workers may ask for the same folder; one that already exists is no error.
    fs::create_directories(job.bitmap.parent_path(), error);
    if (error) {
        outcome.image.failure = "its bitmap's folder cannot be made: " + error.message();
        return outcome;
    }
    std::string bitmap = job.bitmap.u8string(), part = bitmap + ".part";
    FILE* output = part_files_create(slot, part);
    if (output == nullptr) {
        outcome.image.failure = std::string("its bitmap cannot be written: ") + strerror(errno);
        return outcome;
    }
    // From here to the end there is no early return: a failure is recorded and runs on, so that
    // the file is closed, the .part removed and the slot released.
    wm_set_output(output);
    outcome.image = image_convert(job.shown_source.c_str(), bytes.data(), bytes.size(), settings);
    wm_set_output(nullptr);
    // Closing writes out what is still buffered, so a full disk may show only here; hence the
    // rename waits for its result. A failure from image_convert is kept over one from closing.
    bool closed = fclose(output) == 0;
    if (outcome.image.failure.empty() && !closed) outcome.image.failure = std::string("its bitmap cannot be written: ") + strerror(errno);
    if (outcome.image.failure.empty()) {
        if (!pm_replace_file(part.c_str(), bitmap.c_str())) outcome.image.failure = std::string("its bitmap cannot be renamed into place: ") + strerror(errno);
    }
    // Also reached when the rename fails. A bitmap from an earlier run is left in place, and
    // folder_run lists it as stale.
    if (!outcome.image.failure.empty()) pm_remove_file(part.c_str());
    part_files_release(slot);
    if (outcome.image.failure.empty()) outcome.result = job_result::converted;
    return outcome;
}

// "12 s", "3 min 20 s".
std::string duration(double seconds) {
    // Rounded before it is split, so 59.6 seconds gives "1 min 0 s" and not "60 s"; 200 gives "3
    // min 20 s".
    auto whole = static_cast<long>(seconds + 0.5);
    if (whole < 60) return std::to_string(whole) + " s";
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

// The lock guards both counts: done is jobs, finished_workers is threads that have left their
// loop.
struct progress {
    std::mutex lock;
    std::condition_variable changed;
    size_t done = 0;
    size_t finished_workers = 0;
};

void show_progress(size_t done, size_t total, std::chrono::steady_clock::time_point start) {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string line = std::to_string(done) + " of " + std::to_string(total);
    // Without a finished job or elapsed time there is no rate to divide by. With 50 of 200 done in
    // 10 s, the rate is 5 a second and 150 / 5 gives "30 s left".
    if (done > 0 && elapsed > 0) {
        double rate = static_cast<double>(done) / elapsed;
        line += ", " + std::to_string(static_cast<long>(rate + 0.5)) + " a second, " +
                duration(static_cast<double>(total - done) / rate) + " left";
    }
    // Padded, so that a shorter line covers a longer one.
    fprintf(stderr, "\r%s: %-60s", pm_program_name(), line.c_str());
    fflush(stderr);
}

}  // namespace

int folder_run(const img2wm_command& command) {
    decode_prepare_for_many();
    // Planned before the destination is made, so the check for one inside a source folder comes
    // before anything is created.
    folder_plan plan = folder_make_plan(command.sources, command.destination);
    std::error_code error;
    fs::create_directories(command.destination, error);
    if (error) pm_error("%s: the folder cannot be made: %s", shown(command.destination).c_str(), error.message().c_str());

    size_t total = plan.jobs.size();
    // Sized once, before the threads start: each worker writes only the elements whose index it
    // drew, so these writes need no lock.
    std::vector<job_outcome> outcomes(total);
    unsigned workers = command.jobs != 0 ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    // No more workers than part-file slots or jobs, but at least one even for an empty plan. With
    // 8 processors and 3 jobs, 3 start.
    workers = static_cast<unsigned>(std::min<size_t>({workers, part_files_most, std::max<size_t>(total, 1)}));
    std::atomic<size_t> next{0};
    progress shared;
    auto work = [&](unsigned slot) {
        // Each index is handed out once. Every worker draws one index past the end before it
        // stops, so 10 jobs and 4 workers leave the counter at 14.
        for (size_t i = next++; i < total; i = next++) {
            outcomes[i] = convert_job(plan.jobs[i], command.settings, slot);
            // Counted without waking the main thread: it redraws the
            // progress every 250 ms, and a wake for each image cost a
            // folder of icons a tenth of its processor time.
            std::lock_guard<std::mutex> held(shared.lock);
            ++shared.done;
        }
        std::lock_guard<std::mutex> held(shared.lock);
        // Raised under the lock, so the wake cannot fall between the main thread's test of the
        // count and its wait.
        ++shared.finished_workers;
        shared.changed.notify_one();
    };
    std::vector<std::thread> threads;
    for (unsigned slot = 0; slot < workers; ++slot) threads.emplace_back(work, slot);
    bool on_terminal = pm_is_terminal(stderr);
    auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::mutex> held(shared.lock);
        while (shared.finished_workers < workers) {
            // Returns on a wake, after 250 ms or for no reason at all, so the loop tests the count
            // again. Workers can take the lock while this waits.
            shared.changed.wait_for(held, std::chrono::milliseconds(250));
            if (on_terminal && total > 0) show_progress(shared.done, total, start);
        }
    }
    // Joining also makes all that the workers wrote to outcomes visible to this thread.
    for (std::thread& thread : threads) thread.join();
    if (on_terminal && total > 0) fprintf(stderr, "\n");

    size_t converted = 0, skipped = 0;
    std::vector<std::string> failed = plan.failed, stale, blank, all_black;
    for (size_t i = 0; i < total; ++i) {
        const folder_job& job = plan.jobs[i];
        const job_outcome& outcome = outcomes[i];
        if (outcome.result == job_result::converted) ++converted;
        if (outcome.result == job_result::skipped) ++skipped;
        if (outcome.result == job_result::failed) {
            failed.push_back(shown(job.shown_source) + ": " + outcome.image.failure);
            // A clashing job is left out because the bitmap there belongs to the other source.
            if (job.clash.empty() && fs::exists(job.bitmap, error)) stale.push_back(shown(job.shown_bitmap));
        }
        if (outcome.image.blank) blank.push_back(shown(job.shown_source));
        if (outcome.image.all_black) all_black.push_back(shown(job.shown_source));
    }
    // Of 10 jobs with 3 skipped, 5 converted and 2 failed, this prints "5 of 7". The failed count
    // below may be higher, as it includes the plan's own failures.
    printf("%s: %zu of %zu files converted into %s", pm_program_name(), converted, total - skipped,
           shown(command.destination).c_str());
    if (skipped > 0) printf("; %zu up to date, skipped", skipped);
    printf("; %zu failed; symbolic links not followed: %llu\n", failed.size(), static_cast<unsigned long long>(plan.links));
    auto list = [](const char* heading, std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines) printf("%s: %s\n", heading, line.c_str());
    };
    list("failed", failed);
    list("stale (its source failed; the bitmap is an earlier run's)", stale);
    list("no source (the bitmap's source is gone)", plan.orphans);
    list(("blank (" + std::string(image_blank_advice(command.settings.method)) + ")").c_str(), blank);
    list(("all black (" + std::string(image_all_black_advice(command.settings.method)) + ")").c_str(), all_black);
    list("not read (not an image)", plan.not_read);
    pm_close_output(stdout);
    // Clashes count as failures; skipped, blank, stale, orphaned and unread files alone leave the
    // result at 0.
    return failed.empty() ? 0 : 1;
}
