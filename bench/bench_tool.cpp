// The benchmark's helper, so that it needs nothing but a C++ compiler:
//
//   bench_tool generate raw|plain|rows|spaced WIDTH HEIGHT SEED
//                                                     a random PBM on stdout:
//                                                     plain in lines of 70
//                                                     digits, rows (plain,
//                                                     a line of digits a row),
//                                                     spaced with a blank
//                                                     after each digit
//   bench_tool generate png WIDTH HEIGHT SEED         an icon as img2wm meets
//                                                     one: an RGBA PNG, random
//                                                     colours, opaque inside a
//                                                     margin of an eighth and
//                                                     transparent outside it
//                                                     (its rows stored, not
//                                                     compressed)
//   bench_tool time COMMAND                           runs "sh -c COMMAND";
//                                                     prints wall seconds
//   bench_tool rss PROGRAM ARGS...                    runs PROGRAM; prints its
//                                                     peak resident KiB
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// xorshift64*: fast, and the same bytes for the same seed everywhere.
uint64_t next_random(uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
}

int generate(const char* layout, long width, long height, uint64_t seed) {
    bool raw = strcmp(layout, "raw") == 0;
    bool spaced = strcmp(layout, "spaced") == 0;
    bool row_lines = strcmp(layout, "rows") == 0;
    uint64_t state = seed | 1;
    printf("%s\n%ld %ld\n", raw ? "P4" : "P1", width, height);
    size_t stride = raw ? static_cast<size_t>((width + 7) / 8) : static_cast<size_t>(width);
    std::vector<unsigned char> row(stride);
    std::string line;
    for (long y = 0; y < height; ++y) {
        for (size_t i = 0; i < stride; i += 8) {
            uint64_t bits = next_random(state);
            for (size_t j = i; j < i + 8 && j < stride; ++j, bits >>= 8) {
                row[j] = raw ? static_cast<unsigned char>(bits) : static_cast<unsigned char>('0' + (bits & 1));
            }
        }
        if (raw) {
            fwrite(row.data(), 1, stride, stdout);
            continue;
        }
        // Plain rows as producers write them, in lines of at most 70
        // characters: digits alone, or each followed by a blank.
        size_t per_line = spaced ? 35 : row_lines ? stride : 70;
        for (size_t i = 0; i < stride; i += per_line) {
            size_t count = stride - i < per_line ? stride - i : per_line;
            if (!spaced) fwrite(row.data() + i, 1, count, stdout);
            for (size_t j = i; spaced && j < i + count; ++j) {
                putchar(row[j]);
                putchar(j + 1 < i + count ? ' ' : '\n');
            }
            if (!spaced) putchar('\n');
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

// The PNG's checksums: CRC-32 for its chunks, Adler-32 for its zlib stream.
uint32_t crc32_of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
uint32_t adler32_of(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}
void put_be32(std::string* to, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *to += static_cast<char>(value >> shift & 0xFF);
}
std::string png_chunk(const char* type, const std::string& data) {
    std::string chunk;
    put_be32(&chunk, static_cast<uint32_t>(data.size()));
    std::string typed = type + data;
    put_be32(&typed, crc32_of(typed));
    return chunk + typed;
}

int generate_png(long width, long height, uint64_t seed) {
    uint64_t state = seed | 1;
    std::string raw;  // each row: filter 0, then its RGBA pixels
    for (long y = 0; y < height; ++y) {
        raw += '\0';
        for (long x = 0; x < width; ++x) {
            uint64_t bits = next_random(state);
            bool inside = x >= width / 8 && x < width - width / 8 && y >= height / 8 && y < height - height / 8;
            raw += static_cast<char>(bits & 0xFF);
            raw += static_cast<char>(bits >> 8 & 0xFF);
            raw += static_cast<char>(bits >> 16 & 0xFF);
            raw += static_cast<char>(inside ? 0xFF : 0);
        }
    }
    // zlib: stored blocks of at most 65535 bytes.
    std::string zlib = "\x78\x01";
    size_t at = 0;
    do {
        size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>(length >> 8);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>(~length >> 8 & 0xFF);
        zlib += raw.substr(at, length);
        at += length;
    } while (at < raw.size());
    put_be32(&zlib, adler32_of(raw));
    std::string header;
    put_be32(&header, static_cast<uint32_t>(width));
    put_be32(&header, static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    std::string png = "\x89PNG\r\n\x1A\n" + png_chunk("IHDR", header) + png_chunk("IDAT", zlib) + png_chunk("IEND", "");
    fwrite(png.data(), 1, png.size(), stdout);
    return fflush(stdout) == 0 ? 0 : 1;
}

pid_t start(char** argv) {
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        perror(argv[0]);
        _exit(127);
    }
    return child;
}

int time_command(const char* command) {
    const char* argv[] = {"/bin/sh", "-c", command, nullptr};
    auto begin = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start(const_cast<char**>(argv)), &status, 0);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    printf("%.6f\n", elapsed.count());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int peak_rss(char** argv) {
    int status = 0;
    struct rusage usage {};
    wait4(start(argv), &status, 0, &usage);
    fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[1], "generate") == 0 && strcmp(argv[2], "png") == 0) {
        return generate_png(atol(argv[3]), atol(argv[4]), strtoull(argv[5], nullptr, 10));
    }
    if (argc == 6 && strcmp(argv[1], "generate") == 0) {
        return generate(argv[2], atol(argv[3]), atol(argv[4]), strtoull(argv[5], nullptr, 10));
    }
    if (argc == 3 && strcmp(argv[1], "time") == 0) return time_command(argv[2]);
    if (argc >= 3 && strcmp(argv[1], "rss") == 0) return peak_rss(argv + 2);
    fprintf(stderr, "usage: bench_tool generate raw|plain|rows|spaced|png WIDTH HEIGHT SEED | time COMMAND | rss PROGRAM ARGS...\n");
    return 2;
}
