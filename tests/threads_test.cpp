// Conversions on several threads at once, as a program that converts many
// images runs them: one image a thread at a time, each thread with streams
// of its own and one throwing error handler set before they start. Every
// output and every failure's message must be the one that the same
// conversion gives alone.
#include "convert_pbm.h"
#include "convert_wm.h"
#include "ravlin.h"
#include "test_support.h"
#include "wm_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace test_support;

namespace {

// How a job converts: pbm2wm's packed rows, pbm2wm pixel by pixel through
// wm_add_pixel, or wm2pbm to raw or plain PBM.
enum class way { packed, by_pixels, back_raw, back_plain };
const char* name_of(way how) {
    const char* names[] = {"packed", "pixel by pixel", "back to raw PBM", "back to plain PBM"};
    return names[static_cast<int>(how)];
}

struct job {
    std::string what;
    std::string input_path;
    way how;
    conversion alone;  // what it gives on one thread alone
};

// Converts the file at input_path into a fresh file at output_path, on the
// calling thread; a failure is its message, as the handler threw it.
conversion run(const std::string& input_path, way how, const std::string& output_path) {
    FILE* output = fopen(output_path.c_str(), "w+b");
    if (output == nullptr) throw std::runtime_error("cannot open " + output_path);
    conversion result;
    wm_set_output(output);
    try {
        FILE* input = pm_openr(input_path.c_str());
        switch (how) {
            case way::packed: convert_pbm_to_wm(input); break;
            case way::by_pixels: convert_stream_by_pixels(input, SIZE_MAX); break;
            case way::back_raw: convert_wm_to_pbm(input, output, false); break;
            case way::back_plain: convert_wm_to_pbm(input, output, true); break;
        }
    } catch (const pm_failure& failure) {
        result.failure = failure.what();
    }
    wm_set_output(nullptr);
    result.bytes = read_all(output);
    fclose(output);
    return result;
}

// Narrow rows (the writer's fill pattern) and wide ones, raw and plain in
// each layout, whole, cut inside a row and with a bad character, and
// bitmaps back to PBM; each converted alone first and held to what it must
// give (the tests' own encoders' bytes where it is whole), so that no
// comparison below is with a wrong one.
std::vector<job> mixed_jobs(const std::string& output_path) {
    std::mt19937 random(2024);
    std::vector<job> jobs;
    // expected: the bytes of a whole conversion, or "" for one that fails.
    auto add = [&](const std::string& what, const std::string& input, std::initializer_list<way> ways,
                   const std::function<std::string(way)>& expected) {
        std::string input_path = file_with(input);
        for (way how : ways) {
            job each{what + ", " + name_of(how), input_path, how, run(input_path, how, output_path)};
            std::string whole = expected(how);
            if (whole.empty()) {
                EXPECT_NE(each.alone.failure, "") << each.what;
                EXPECT_GT(each.alone.bytes.size(), 14u) << each.what;
            } else {
                EXPECT_EQ(each.alone.failure, "") << each.what;
                EXPECT_TRUE(each.alone.bytes == whole) << each.what;
            }
            jobs.push_back(each);
        }
    };
    auto fails = [](way) { return std::string(); };
    const auto pbm2wm = {way::packed, way::by_pixels};
    struct sized_layout {
        int width, height;
        pbm_layout::kind_of kind;
    };
    for (sized_layout each : {sized_layout{5, 300, pbm_layout::raw}, {13, 200, pbm_layout::spaced},
                              {100, 90, pbm_layout::lines}, {1003, 40, pbm_layout::raw_fill_set},
                              {3001, 20, pbm_layout::grouped}, {77, 150, pbm_layout::random}}) {
        image picture = random_image(each.width, each.height, random);
        std::string name = std::to_string(each.width) + " x " + std::to_string(each.height);
        std::string pbm = encode_pbm(picture, {each.kind, &random});
        std::string bitmap = encode_bitmap(picture, each.height);
        add(name, pbm, pbm2wm, [&](way) { return bitmap; });
        // Cut two thirds of the way, inside a row.
        add(name + ", cut", pbm.substr(0, pbm.size() * 2 / 3), pbm2wm, fails);
        add(name + ", as a bitmap", bitmap, {way::back_raw, way::back_plain},
            [&](way how) { return how == way::back_raw ? raw_pbm(picture) : encode_pbm(picture, {pbm_layout::lines}); });
        add(name + ", as a cut bitmap", bitmap.substr(0, bitmap.size() / 2 + 3), {way::back_raw}, fails);
    }
    // Many 64 KiB batches of packed rows, wide and narrow.
    for (auto [width, height] : {std::pair{8003, 300}, {20, 60000}, {9, 60000}, {100, 60000}}) {
        image picture = random_image(width, height, random);
        std::string bitmap = encode_bitmap(picture, height);
        add(std::to_string(width) + " x " + std::to_string(height), raw_pbm(picture), {way::packed},
            [&](way) { return bitmap; });
    }
    add("bad character", encode_pbm(random_image(40, 60, random), {pbm_layout::random, &random, 500}), pbm2wm, fails);
    return jobs;
}

// What a thread found that differs from the conversion alone.
struct mismatches {
    int count = 0;
    std::string first;
};

TEST(Threads, ConversionsSideBySideGiveWhatEachGivesAlone) {
    install_throwing_error_handler();
    std::vector<job> jobs = mixed_jobs(file_with(""));
    ASSERT_FALSE(HasFailure());
    // Each thread runs every job many times, each thread starting at
    // another, so that at any time they run different ones: narrow and wide
    // rows, pixels and packed rows, and failures among them.
    const int threads = 8;
    const int rounds = 12;
    std::vector<mismatches> found(threads);
    std::vector<std::string> outputs;
    for (int t = 0; t < threads; ++t) outputs.push_back(file_with(""));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (size_t i = 0; i < jobs.size(); ++i) {
                    const job& each = jobs[(i + static_cast<size_t>(t) * 5) % jobs.size()];
                    conversion got = run(each.input_path, each.how, outputs[static_cast<size_t>(t)]);
                    if (got.bytes == each.alone.bytes && got.failure == each.alone.failure) continue;
                    mismatches& mine = found[static_cast<size_t>(t)];
                    if (mine.count++ > 0) continue;
                    mine.first = each.what + ", round " + std::to_string(round) + ": " + std::to_string(got.bytes.size()) +
                                 " bytes (alone " + std::to_string(each.alone.bytes.size()) + "), failure \"" +
                                 got.failure + "\" (alone \"" + each.alone.failure + "\")";
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(found[static_cast<size_t>(t)].count, 0) << "thread " << t << ", first: " << found[static_cast<size_t>(t)].first;
    }
}

// Two threads taking turns, so that every step of one falls between two
// steps of the other, in the same order on every run; once one has ended,
// the other goes on alone.
class taking_turns {
public:
    // Hands the turn to the other thread and waits for it to come back.
    void pass(int me) {
        std::unique_lock<std::mutex> lock(mutex_);
        next_ = 1 - me;
        changed_.notify_all();
        changed_.wait(lock, [&] { return next_ == me || ended_[1 - me]; });
    }
    void start(int me) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return next_ == me; });
    }
    void end(int me) {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_[me] = true;
        next_ = 1 - me;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;
    bool ended_[2] = {false, false};
};

// pbm2wm's conversion in steps, calling pause(input's descriptor) between
// them: pixel by pixel through wm_add_pixel, five pixels a step, or in
// packed rows, a read a step. Every step reads from the library's record
// of its own stream and writes with the writer's state.
conversion convert_in_steps(const std::string& input_path, bool by_pixels, const std::string& output_path,
                            const std::function<void(int)>& pause) {
    FILE* output = fopen(output_path.c_str(), "w+b");
    if (output == nullptr) throw std::runtime_error("cannot open " + output_path);
    conversion result;
    try {
        FILE* input = pm_openr(input_path.c_str());
        int descriptor = fileno(input);
        wm_set_output(output);
        pause(descriptor);
        int width = 0, height = 0, format = 0;
        pbm_readpbminit(input, &width, &height, &format);
        wm_write_header(height, width);
        pm_set_failure_action(wm_finish_raster);
        pause(descriptor);
        pm_growing_row buffer;
        std::vector<unsigned char> row(static_cast<size_t>(width));
        for (int y = 0; y < height;) {
            if (!by_pixels) {
                int arrived = pbm_readpbmrows_packed(input, &buffer, width, height - y, format);
                wm_add_rows_packed(buffer.bytes, width, arrived);
                y += arrived;
                pause(descriptor);
                continue;
            }
            pbm_readpbmrow(input, row.data(), width, format);
            for (int x = 0; x < width; ++x) {
                wm_add_pixel(row[static_cast<size_t>(x)]);
                if (x % 5 == 4) pause(descriptor);
            }
            for (int fill = (8 - width % 8) % 8; fill > 0; --fill) wm_add_pixel(0);
            ++y;
        }
        pm_close(input);
        wm_finish_raster();
        pm_set_failure_action(nullptr);
        wm_flush_output();
    } catch (const pm_failure& failure) {
        result.failure = failure.what();
    }
    wm_set_output(nullptr);
    result.bytes = read_all(output);
    fclose(output);
    return result;
}

TEST(Threads, AFailureOnOneThreadLeavesTheOthersStreamsAndOutputAsTheyWere) {
    install_throwing_error_handler();
    std::mt19937 random(7);
    // The first, pixel by pixel, fails late, in row 25 of 30; the second,
    // in packed reads of 65 rows, fails early, in row 81 of 100, while the
    // first is still reading, with a byte held and its failure action set.
    image narrow = random_image(21, 30, random);
    std::string narrow_pbm = raw_pbm(narrow);
    std::string narrow_input = file_with(narrow_pbm.substr(0, narrow_pbm.size() - 5 * 3 - 1));
    image wide = random_image(8003, 100, random);
    std::string wide_pbm = raw_pbm(wide);
    std::string wide_input = file_with(wide_pbm.substr(0, wide_pbm.size() - 1001 * 20 + 500));
    const std::string inputs[2] = {narrow_input, wide_input};
    const std::string outputs[2] = {file_with(""), file_with("")};
    conversion alone[2];
    for (int t = 0; t < 2; ++t) alone[t] = convert_in_steps(inputs[t], t == 0, outputs[t], [](int) {});
    EXPECT_EQ(alone[0].failure, narrow_input + ": image data ends early, in row 25 of 30");
    EXPECT_EQ(alone[1].failure, wide_input + ": image data ends early, in row 81 of 100");
    EXPECT_EQ(alone[0].bytes, encode_bitmap(first_rows(narrow, 24), 30));
    EXPECT_EQ(alone[1].bytes, encode_bitmap(first_rows(wide, 80), 100));

    taking_turns turns;
    conversion side_by_side[2];
    bool closed_under_it[2] = {false, false};
    std::vector<std::thread> pair;
    for (int t = 0; t < 2; ++t) {
        pair.emplace_back([&, t] {
            turns.start(t);
            side_by_side[t] = convert_in_steps(inputs[t], t == 0, outputs[t], [&](int descriptor) {
                // The stream is this thread's until it closes it: another
                // thread's failure must leave it open (reading a stream
                // closed under it would be undefined: stop here instead).
                if (!descriptor_is_open(descriptor)) {
                    closed_under_it[t] = true;
                    throw pm_failure("the input was closed by another thread");
                }
                turns.pass(t);
            });
            turns.end(t);
        });
    }
    for (std::thread& each : pair) each.join();
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_FALSE(closed_under_it[t]);
        EXPECT_EQ(side_by_side[t].failure, alone[t].failure);
        EXPECT_EQ(hex(side_by_side[t].bytes), hex(alone[t].bytes));
    }
}

}  // namespace
