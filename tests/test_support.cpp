/*
 * Makes the tests' images and their PBM and bitmap bytes, the streams and files that carry them,
 * and runs the conversions in this process. An image goes through one of the encoders into a
 * string, stream_with puts the string on a scratch file, and the conversion reads that stream
 * while its output is collected on another. Errors travel as exceptions: the handler installed
 * here throws pm_failure, and failure_of turns it back into a message. Streams that fail on
 * purpose come in two kinds behind one interface, cookie streams of glibc and failures planned in
 * the library, chosen at each call. The scratch list, the error handler and the writer's output
 * are shared by the whole process.
 */
#include "test_support.h"

#include "convert_pbm.h"
#include "convert_wm.h"
#include "pm_planned_failure.h"
#include "ravlin.h"
#include "wm_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#endif

namespace test_support {

// The pixels are drawn in row order from the caller's generator, which moves on. A fixed seed
// therefore repeats a picture only while the test makes the same draws before it.
image random_image(int width, int height, std::mt19937& random) {
    image picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    std::bernoulli_distribution black(0.5);
    for (auto& pixel : picture.pixels) pixel = black(random) ? 1 : 0;
    return picture;
}

// rows must not exceed picture.height: resize would then add zeros, which count as white rows,
// instead of cutting.
image first_rows(const image& picture, int rows) {
    image part{picture.width, rows, picture.pixels};
    part.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(rows));
    return part;
}

namespace {

// What may stand between two digits of the random layout, most often
// nothing or a blank; with bad_byte_odds, now and then a byte that may not.
std::string random_separator(std::mt19937& random, int bad_byte_odds) {
    // Repeated entries set the odds: of the 20, four are empty and three are a single blank. The
    // comment holding "01 10" has digits that must not be taken for pixels, and the two long
    // entries are runs of whitespace.
    static const char* const separators[] = {"", "", "", "", " ", " ", " ", "\n", "\r\n", "\t", "\v", "\f", "\r",
                                             "  ", "# a comment\n", "#\r", "#01 10\r\n", " \n",
                                             "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r", "                 \n"};
    // Testing the odds first avoids a remainder by zero, and also means that no number is drawn
    // for this when the odds are 0.
    if (bad_byte_odds > 0 && random() % static_cast<unsigned>(bad_byte_odds) == 0) {
        // An array of single characters, not a string, so sizeof counts exactly the seven bytes
        // and no terminator. The NUL among them survives because the string is built from a count
        // and a character.
        static const char bad[] = {'2', 'x', '\0', '\x7F', '\xFF', '/', '@'};
        return std::string(1, bad[random() % sizeof bad]);
    }
    return separators[random() % (sizeof separators / sizeof separators[0])];
}

// Appends each digit and then whatever the layout puts after it. The random layout dereferences
// layout.generator, so the caller must set it.
std::string plain_raster(const image& picture, const pbm_layout& layout) {
    std::string text;
    size_t index = 0;
    // A width of 0 has no pixels, however many rows it declares (a
    // fuzzer's header may declare two billion).
    for (int y = 0; picture.width > 0 && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            text += picture.pixels[index++] ? '1' : '0';
            bool row_ends = x + 1 == picture.width;
            switch (layout.kind) {
                // The end of a row wins over the blank between groups: a row of 7 comes out as
                // "101 010 1", and one of 6 ends in a newline with no blank before it.
                case pbm_layout::grouped: text += row_ends ? "\n" : x % 3 == 2 ? " " : ""; break;
                // Columns are counted from the row's start, so a row of 40 gives a line of 35
                // digits and one of 5.
                case pbm_layout::spaced: text += x % 35 == 34 || row_ends ? '\n' : ' '; break;
                case pbm_layout::lines: text += x % 70 == 69 || row_ends ? "\n" : ""; break;
                case pbm_layout::random: text += random_separator(*layout.generator, layout.bad_byte_odds); break;
                default: break;
            }
        }
    }
    return text;
}

// Packs eight pixels to a byte, the leftmost in the highest bit, and starts each row on a new
// byte. With a width of 10, the second byte holds two pixels and six fill bits: pixels 1 and 0
// give 0x80, or 0xBF when the fill bits are set.
std::string raw_raster(const image& picture, bool fill_bits_set) {
    std::string bytes;
    size_t index = 0;
    for (int y = 0; picture.width > 0 && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; x += 8) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // index moves only for real pixels. The image stores its rows without padding, so
                // counting fill bits here would shift all later rows.
                bool black = x + bit < picture.width ? picture.pixels[index++] != 0 : fill_bits_set;
                if (black) byte |= 0x80u >> bit;
            }
            bytes += static_cast<char>(byte);
        }
    }
    return bytes;
}

}  // namespace

// A negative height stands for the picture's own. Only the header uses the declared number; the
// raster follows picture.height, which is how an input that ends early is made.
std::string encode_pbm(const image& picture, const pbm_layout& layout, int height) {
    bool raw = layout.kind == pbm_layout::raw || layout.kind == pbm_layout::raw_fill_set;
    int declared = height >= 0 ? height : picture.height;
    std::string size = std::to_string(picture.width) + " " + std::to_string(declared) + "\n";
    // The single newline that ends the size is the one whitespace byte a raw raster may follow, so
    // layout.offset is not applied here: a further blank would be read as pixels.
    if (raw) return "P4\n" + size + raw_raster(picture, layout.kind == pbm_layout::raw_fill_set);
    return "P1\n" + size + std::string(static_cast<size_t>(layout.offset), ' ') + plain_raster(picture, layout);
}

std::string plain_pbm(const image& picture) { return encode_pbm(picture, {pbm_layout::grouped}); }
std::string spaced_pbm(const image& picture) { return encode_pbm(picture, {pbm_layout::spaced}); }
std::string raw_pbm(const image& picture, bool fill_bits_set) {
    return encode_pbm(picture, {fill_bits_set ? pbm_layout::raw_fill_set : pbm_layout::raw});
}

namespace {

// size is at most 4, and the caller checks that the bytes are there, as the index is not checked.
// The bytes 00 00 01 90 give 1 * 256 + 144 = 400.
uint32_t big_endian(const std::string& bytes, size_t offset, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

}  // namespace

// Checks the header before using its sizes, then unpacks the whole rows and notes what is wrong
// with the rest. Pixels may be returned along with a problem, so a caller that needs a well-formed
// bitmap has to look at problem too.
decoded_bitmap decode_bitmap(const std::string& bytes) {
    decoded_bitmap result;
    // 14 bytes are the magic, width and height at 4 each, and the depth at 2. The fixed offsets
    // below rely on this check.
    if (bytes.size() < 14) {
        result.problem = "shorter than the header";
        return result;
    }
    // Sizes from 0x80000000 up turn negative in this cast, and the header check then refuses them.
    auto width = static_cast<int32_t>(big_endian(bytes, 4, 4));
    auto height = static_cast<int32_t>(big_endian(bytes, 8, 4));
    result.depth = static_cast<int>(big_endian(bytes, 12, 2));
    result.declared_height = height;
    // The limit on the width leaves room to add 7 when rounding up to whole bytes, without leaving
    // the 32-bit range.
    result.header_valid = big_endian(bytes, 0, 4) == 0xF10040BBu && result.depth == 1 && width >= 0 &&
                          width <= INT32_MAX - 7 && height >= 0;
    if (!result.header_valid) {
        result.problem = "not a bitmap header that a PBM image can hold";
        return result;
    }
    image& picture = result.picture;
    picture.width = width;
    // Bytes in a row, rounded up: a width of 10 takes 2, 64 takes 8, and 0 takes none.
    size_t stride = (static_cast<size_t>(width) + 7) / 8;
    size_t raster = bytes.size() - 14;
    // Never more pixels than the bytes hold, whatever the header claims.
    size_t whole_rows = stride == 0 ? static_cast<size_t>(height) : std::min(raster / stride, static_cast<size_t>(height));
    // Rows of width 0 take no bytes, so all the declared ones count as present. Otherwise only
    // complete rows count: 5 raster bytes at a stride of 2 make 2 rows, and the odd byte is not
    // decoded.
    picture.height = static_cast<int>(whole_rows);
    // The test of stride keeps a bitmap of width 0 from looping over as many rows as its header
    // declares.
    for (size_t y = 0; stride > 0 && y < whole_rows; ++y) {
        for (size_t x = 0; x < stride * 8; ++x) {
            auto byte = static_cast<uint8_t>(bytes[14 + y * stride + x / 8]);
            // A set bit is white in the bitmap, the opposite of the image's pixels, hence the
            // swapped values below.
            bool white = (byte >> (7 - x % 8)) & 1;
            if (x < static_cast<size_t>(width)) {
                picture.pixels.push_back(white ? 0 : 1);
            } else if (!white && result.problem.empty()) {
                // Only the first row with a black fill bit is named; the test for an empty problem
                // keeps later ones from replacing it.
                result.problem = "black fill bit in row " + std::to_string(y);
            }
        }
    }
    // Missing rows replace a fill problem found above, while surplus bytes are mentioned only if
    // nothing else was wrong. At a stride of 2 and 3 declared rows, 5 bytes end after 2 whole
    // rows, and 7 leave 1 byte after the last.
    if (whole_rows < static_cast<size_t>(height)) {
        result.problem = "the raster ends after " + std::to_string(whole_rows) + " whole rows";
    } else if (raster != stride * static_cast<size_t>(height) && result.problem.empty()) {
        result.problem = std::to_string(raster - stride * static_cast<size_t>(height)) + " bytes after the last row";
    }
    return result;
}

// height goes into the header alone and the rows come from picture.height, so the two may differ.
// Unlike encode_pbm, a negative height has no special meaning here.
std::string encode_bitmap(const image& picture, int height) {
    std::string bytes;
    for (uint32_t field : {0xF10040BBu, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((field >> shift) & 0xFF);
    }
    // The length is given because the literal starts with a NUL; without it the string would be
    // empty and the header two bytes short.
    bytes += std::string("\0\1", 2);
    size_t index = 0;
    for (int y = 0; picture.width > 0 && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; x += 8) {
            // Starting from all white and clearing a bit for each black pixel leaves the fill bits
            // white without further work. At a width of 10, a last pair of black and white gives
            // 0x7F.
            unsigned byte = 0xFF;
            for (int bit = 0; bit < 8 && x + bit < picture.width; ++bit) {
                if (picture.pixels[index++]) byte &= ~(0x80u >> bit);
            }
            bytes += static_cast<char>(byte);
        }
    }
    return bytes;
}

// stride must not be 0, as it divides. With a header of 14 and a stride of 8, sizes 14, 22 and 30
// may pass, while 31 is refused before any byte is compared.
bool is_whole_rows_of(const std::string& output, const std::string& whole, size_t header, size_t stride) {
    if (output.empty()) return true;
    if (output.size() < header || (output.size() - header) % stride != 0) return false;
    // An output longer than whole also fails here: compare takes no more than whole holds, and
    // strings of different lengths are not equal.
    return whole.compare(0, output.size(), output) == 0;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char character : bytes) {
        // char may be signed, and a byte from 0x80 up would then give a negative index into
        // digits.
        auto byte = static_cast<unsigned char>(character);
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Blanks may stand between pairs but are not needed: "5A 01" and "5A01" both give two bytes. A
// lone digit at the very end is left out, and stoi throws on a pair that does not start as a
// number.
std::string bytes_from_hex(const std::string& hex_digits) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex_digits.size();) {
        if (hex_digits[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::stoi(hex_digits.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

namespace {

// Scratch files are removed when the tests end (Windows cannot remove an
// open file, so not sooner).
struct scratch_files {
    std::vector<std::filesystem::path> paths;
    ~scratch_files() {
        // The overload taking an error code does not throw, which matters in a destructor; a file
        // that is already gone or was never made is no trouble either.
        std::error_code ignored;
        for (const auto& path : paths) std::filesystem::remove(path, ignored);
    }
};
scratch_files scratch;

// Leaves the library's error call by an exception, so that control comes back to failure_of and
// the test process goes on.
void throw_failure(const char* message) { throw pm_failure(message); }

std::string scratch_path() {
    // Test processes may run side by side: each draws its own prefix.
    static const std::string prefix = "pbm2wm-test-" + std::to_string(std::random_device{}()) + "-";
    // The counter tells apart the files of one process, as the prefix is drawn only once.
    static int counter = 0;
    auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(counter++));
    scratch.paths.push_back(path);
    return path.string();
}

}  // namespace

std::string file_with(const std::string& bytes) {
    std::string path = scratch_path();
    FILE* stream = fopen(path.c_str(), "wb");
    if (stream == nullptr) throw std::runtime_error("cannot create " + path);
    bool written = fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // fclose stands first so that it runs even after a short fwrite. Its result counts because
    // buffered bytes may reach the file only then.
    if (fclose(stream) != 0 || !written) throw std::runtime_error("cannot write " + path);
    return path;
}

#if defined(__GLIBC__)
namespace {

// The state behind one cookie stream: at is the offset of the next byte to hand out, and reads
// counts the calls so far. The stream owns it, and close_failing_source deletes it.
struct failing_source {
    std::string bytes;
    size_t at;
    failing_stream plan;
    int reads;
};

ssize_t read_failing_once(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<failing_source*>(cookie);
    int read = ++source->reads;
    // reads is at least 1 by now, so a failing_read of 0 never matches. Returning before at moves
    // means that no byte is lost and the next read goes on from the same place.
    if (read == source->plan.failing_read) {
        if (source->plan.reason != 0) errno = source->plan.reason;
        return -1;
    }
    if (source->plan.failing_read > 0 && read > source->plan.failing_read && source->plan.reads_after_failure != nullptr) {
        ++*source->plan.reads_after_failure;
    }
    // With 12 bytes and a piece of 5, the reads give 5, 5 and 2 bytes, then 0, which the C library
    // takes as the end of the file.
    size_t count = std::min({size, source->plan.piece, source->bytes.size() - source->at});
    memcpy(buffer, source->bytes.data() + source->at, count);
    source->at += count;
    return static_cast<ssize_t>(count);
}

int close_failing_source(void* cookie) {
    auto* source = static_cast<failing_source*>(cookie);
    // A copy, because the plan is still needed after the source that holds it is deleted. The
    // source goes even when the close is to fail, as a stream is not closed twice.
    failing_stream plan = source->plan;
    delete source;
    if (!plan.close_fails) return 0;
    int reason = plan.close_reason != 0 ? plan.close_reason : plan.reason;
    if (reason != 0) errno = reason;
    return -1;
}

// The state behind one cookie output. written belongs to the caller and must outlive the stream;
// the buffer sits in here so that it lasts until the stream is closed.
struct failing_sink {
    int failing_write;
    int reason;
    std::string* written;
    int writes;
    char buffer[64];  // the stream's, as small as a test asks
};

ssize_t write_failing_once(void* cookie, const char* buffer, size_t size) {
    auto* sink = static_cast<failing_sink*>(cookie);
    // The count moves on past failing_write, so just one call fails. The bytes of that call are
    // not appended to written.
    if (++sink->writes == sink->failing_write) {
        errno = sink->reason;
        return -1;
    }
    sink->written->append(buffer, size);
    return static_cast<ssize_t>(size);
}

int close_failing_sink(void* cookie) {
    delete static_cast<failing_sink*>(cookie);
    return 0;
}

}  // namespace

bool has_custom_streams() { return true; }

FILE* output_failing_once(int failing_write, int reason, size_t buffer_size, std::string* written) {
    // The empty places are the read and seek functions: this stream can only be written, from
    // start to end.
    cookie_io_functions_t functions{nullptr, write_failing_once, nullptr, close_failing_sink};
    auto* sink = new failing_sink{failing_write, reason, written, 0, {}};
    FILE* stream = fopencookie(sink, "wb", functions);
    if (stream == nullptr || buffer_size > sizeof sink->buffer) throw std::runtime_error("cannot make a failing output");
    // The buffer must be set before anything is written to the stream.
    setvbuf(stream, buffer_size == 0 ? nullptr : sink->buffer, buffer_size == 0 ? _IONBF : _IOFBF, buffer_size);
    return stream;
}

namespace {

FILE* custom_stream_failing(const std::string& bytes, const failing_stream& plan) {
    cookie_io_functions_t functions{read_failing_once, nullptr, nullptr, close_failing_source};
    return fopencookie(new failing_source{bytes, 0, plan, 0}, "rb", functions);
}

FILE* custom_output_failing_at_byte(int failing_byte, int reason) {
    // Every stream's bytes in one string that outlives them: nothing reads it.
    static std::string written;
    // With a buffer size of 0 each byte is a write of its own, so the number of the failing byte
    // serves as the number of the failing write.
    return output_failing_once(failing_byte, reason, 0, &written);
}

}  // namespace

#else
bool has_custom_streams() { return false; }

FILE* output_failing_once(int, int, size_t, std::string*) { throw std::runtime_error("no stream of a test's own here"); }

namespace {
FILE* custom_stream_failing(const std::string&, const failing_stream&) { throw std::runtime_error("no stream of a test's own here"); }
FILE* custom_output_failing_at_byte(int, int) { throw std::runtime_error("no stream of a test's own here"); }
}  // namespace
#endif

namespace {

FILE* planned_stream_failing(const std::string& bytes, const failing_stream& plan) {
    // Read only, as the planned failure needs.
    FILE* stream = fopen(file_with(bytes).c_str(), "rb");
    if (stream == nullptr) throw std::runtime_error("cannot open a failing stream");
    // The custom stream's failing read is the one after failing_read - 1
    // pieces; the one after the last piece would have found the end.
    size_t pieces = (bytes.size() + plan.piece - 1) / plan.piece;
    // 12 bytes in pieces of 5 make 3 pieces. Read 4 would find the end and can still fail; read 5
    // would not be reached, so no read failure is planned for it. piece must not be 0, as it
    // divides above.
    bool read_fails = plan.failing_read > 0 && static_cast<size_t>(plan.failing_read) <= pieces + 1;
    // The bytes delivered before the failure: for 12 bytes in pieces of 5, a failing read 3 comes
    // after 10 bytes, and a failing read 4 after all 12, not 15.
    size_t bytes_first = read_fails ? std::min(bytes.size(), plan.piece * static_cast<size_t>(plan.failing_read - 1)) : 0;
    int close_reason = plan.close_reason != 0 ? plan.close_reason : plan.reason;
    pm_plan_read_failure(stream, {read_fails, bytes_first, plan.reason, plan.close_fails, close_reason, plan.reads_after_failure});
    return stream;
}

FILE* planned_output_failing_at_byte(int failing_byte, int reason) {
    FILE* stream = stream_with("");
    // failing_byte counts from 1 and the plan takes the number before it, so the first byte is
    // passed as 0.
    pm_plan_write_failure(stream, failing_byte - 1, reason);
    return stream;
}

// The library's planned failures stand in for streams of the test's own
// where the C library makes none, and where the environment asks for them
// (PBM2WM_PLANNED_FAILURES, set for CTest's second run of the
// failing-stream tests, so that the builds with custom streams check the
// planned failures too).
bool uses_planned_failures() { return !has_custom_streams() || getenv("PBM2WM_PLANNED_FAILURES") != nullptr; }

}  // namespace

FILE* stream_failing(const std::string& bytes, const failing_stream& plan) {
    return uses_planned_failures() ? planned_stream_failing(bytes, plan) : custom_stream_failing(bytes, plan);
}

FILE* output_failing_at_byte(int failing_byte, int reason) {
    return uses_planned_failures() ? planned_output_failing_at_byte(failing_byte, reason)
                                   : custom_output_failing_at_byte(failing_byte, reason);
}

// The rest of the plan keeps its defaults: the reason is EAGAIN, and the close succeeds.
FILE* stream_failing_once(const std::string& bytes, size_t piece, int failing_read) {
    return stream_failing(bytes, {piece, failing_read});
}

std::string read_error_of(int reason) { return std::string("input: read error: ") + strerror(reason); }

FILE* read_only_stream() {
    std::string path = file_with("");
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr) throw std::runtime_error("cannot open " + path);
    return stream;
}

FILE* write_only_stream() {
    std::string path = file_with("P4 8 1\n\x5A");
#if defined(_WIN32)
    // A reading stream on a descriptor opened for writing alone: the
    // system refuses the read itself (some runtimes answer a read of a
    // stream opened "wb" with a plain end of file).
    int descriptor = _open(path.c_str(), _O_WRONLY | _O_BINARY);
    FILE* stream = descriptor == -1 ? nullptr : _fdopen(descriptor, "rb");
#else
    // Opening this way empties the file, which does no harm: the read is refused because of the
    // stream's mode, whatever the file holds.
    FILE* stream = fopen(path.c_str(), "wb");
#endif
    if (stream == nullptr) throw std::runtime_error("cannot open " + path);
    return stream;
}

// Only the number is looked up. If another file has been opened on the same number since, the
// answer is still true.
bool descriptor_is_open(int descriptor) {
#if defined(_WIN32)
    return _get_osfhandle(descriptor) != -1;
#else
    return fcntl(descriptor, F_GETFD) != -1;
#endif
}

// Points the writer at a scratch file for the length of the call, then reads that file back. The
// output is a setting of the whole writer, so calls must not be nested: the inner one would reset
// it for the outer.
std::string written_by_writer(const std::function<void()>& write) {
    FILE* output = stream_with("");
    wm_set_output(output);
    try {
        write();
    } catch (...) {
        // The writer lets go of the stream before it is closed, so that it is not left pointing at
        // a closed one when the exception goes on.
        wm_set_output(nullptr);
        fclose(output);
        throw;
    }
    wm_set_output(nullptr);
    std::string bytes = read_all(output);
    fclose(output);
    return bytes;
}

FILE* stream_with(const std::string& bytes) {
    std::string path = scratch_path();
    FILE* stream = fopen(path.c_str(), "w+b");
    if (stream == nullptr) throw std::runtime_error("cannot create " + path);
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
    // Brings the position back to the first byte, and is also required between writing and reading
    // on one stream.
    rewind(stream);
    return stream;
}

// Reads from the start wherever the stream stood, and leaves it at the end. rewind also clears the
// error mark, so this works on an output whose writing has failed.
std::string read_all(FILE* stream) {
    fflush(stream);
    rewind(stream);
    std::string bytes;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, count);
    return bytes;
}

void install_throwing_error_handler() { pm_set_error_handler(throw_failure); }

// Catches pm_failure alone; other exceptions, such as a runtime_error from the helpers here, pass
// through to the test. The handler stays installed afterwards.
std::string failure_of(const std::function<void()>& call) {
    install_throwing_error_handler();
    try {
        call();
    } catch (const pm_failure& failure) {
        return failure.what();
    }
    return "";
}

conversion convert_reporting(const std::string& pbm) { return convert_stream_reporting(stream_with(pbm)); }

conversion convert_back_stream_reporting(FILE* input, bool plain) {
    FILE* output = stream_with("");
    conversion result;
    // The failure is caught before the output is read, so the bytes written up to an error are
    // returned along with its message.
    result.failure = failure_of([&] { convert_wm_to_pbm(input, output, plain); });
    result.bytes = read_all(output);
    fclose(output);
    return result;
}

conversion convert_stream_reporting(FILE* input) {
    conversion result;
    // failure_of has to be the inner call. The exception then ends inside written_by_writer, which
    // goes on to read what was written; the other way round, it would rethrow and the partial
    // bytes would be lost.
    result.bytes = written_by_writer([&] { result.failure = failure_of([&] { convert_pbm_to_wm(input); }); });
    return result;
}

std::string convert(const std::string& pbm) {
    conversion result = convert_reporting(pbm);
    if (!result.failure.empty()) throw pm_failure(result.failure);
    return result.bytes;
}

// Reads the header, writes the bitmap's, then moves one pixel at a time. The caller must have set
// the writer's output.
void convert_stream_by_pixels(FILE* input, size_t widest) {
    int width = 0, height = 0, format = 0;
    pbm_readpbminit(input, &width, &height, &format);
    wm_write_header(height, width);
    // Set once the header is written and taken off after the raster is finished, so that it covers
    // the reading of the rows and the closing of the input.
    pm_set_failure_action(wm_finish_raster);
    std::vector<unsigned char> row;
    // Without pixels no buffer is made, so a huge width with a height of 0 is accepted at no cost.
    // Otherwise the limit is checked before resize, which would allocate the full declared width.
    if (width > 0 && height > 0) {
        if (static_cast<size_t>(width) > widest) pm_error("%s", wider_than_allowed);
        row.resize(static_cast<size_t>(width));
    }
    for (int y = 0; y < height && width > 0; ++y) {
        pbm_readpbmrow(input, row.data(), width, format);
        for (unsigned char pixel : row) wm_add_pixel(pixel);
        // Fills the row up to a whole byte: a width of 10 needs 6 more pixels. The outer remainder
        // turns 8 into 0 for widths that already fit, such as 16.
        for (int fill = (8 - width % 8) % 8; fill > 0; --fill) wm_add_pixel(0);
    }
    pm_close(input);
    wm_finish_raster();
    pm_set_failure_action(nullptr);
    wm_flush_output();
}

conversion convert_by_pixels_reporting(const std::string& pbm) {
    FILE* input = stream_with(pbm);
    conversion result;
    // SIZE_MAX lifts the limit on the width, so a row is refused by none but the library itself.
    // The nesting is the same as in convert_stream_reporting, for the same reason.
    result.bytes = written_by_writer(
        [&] { result.failure = failure_of([&] { convert_stream_by_pixels(input, SIZE_MAX); }); });
    return result;
}

std::string convert_by_pixels(const std::string& pbm) {
    conversion result = convert_by_pixels_reporting(pbm);
    if (!result.failure.empty()) throw pm_failure(result.failure);
    return result.bytes;
}

}  // namespace test_support
