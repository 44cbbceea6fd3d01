// The image library layer: command-line set-up, reports, streams, rows,
// big-endian integers (pm_) and PBM reading (pbm_).
//
// Every operation that meets bad input, a missing file or a lack of memory
// reports it through pm_error, which ends the run: callers never see a
// failure result. A test or a fuzzer may install an error handler that
// throws instead, so that a failure can be caught in-process.
#pragma once

#include <cstdint>
#include <cstdio>

#if defined(__GNUC__) || defined(__clang__)
#define PM_PRINTF_FORMAT(fmt_index, args_index) \
    __attribute__((format(printf, fmt_index, args_index)))
#else
#define PM_PRINTF_FORMAT(fmt_index, args_index)
#endif

// ---- set-up and reports (pm_report.cpp) ----

// Takes the library's own options out of the argument vector: -h/--help and
// --version answer and end the run, "--" ends the options, any other word
// that starts with "-" (but "-" itself) is a usage error. Afterwards *argc
// and argv hold the program name and the operands. Also puts the standard
// streams into binary mode and gives them large buffers.
void pbm_init(int* argc, char** argv);

// "usage: NAME ARGUMENTS" on standard error, then exit status 1.
[[noreturn]] void pm_usage(const char* arguments);

// "NAME: MESSAGE" on standard error, then exit status 1.
[[noreturn]] void pm_error(const char* format, ...) PM_PRINTF_FORMAT(1, 2);

// Called with the formatted message before pm_error prints and exits; a
// handler that throws keeps the process alive. Returns the previous handler.
using pm_error_handler = void (*)(const char* message);
pm_error_handler pm_set_error_handler(pm_error_handler handler);

// The base name of argv[0] without a ".exe", as messages show it.
const char* pm_program_name();

// ---- streams, rows, integers (pm_stream.cpp) ----

// Opens a file for binary reading; "-" is standard input.
FILE* pm_openr(const char* name);

// Closes an input stream, reporting a read error that is still pending.
void pm_close(FILE* stream);

// A buffer of count elements of element_size bytes; count 0 is allowed.
unsigned char* pm_allocrow(int count, int element_size);
void pm_freerow(unsigned char* row);

// Big-endian writers: -1 on failure, anything else on success.
int pm_writebiglong(FILE* stream, int32_t value);
int pm_writebigshort(FILE* stream, int16_t value);

// ---- PBM reading (pbm_read.cpp) ----

// Reads a PBM header (plain P1 or raw P4). Width is at most
// pbm_max_width, so that rounding it up to whole bytes cannot overflow.
constexpr int pbm_max_width = INT32_MAX - 7;
void pbm_readpbminit(FILE* stream, int* width, int* height, int* format);

// The next row as width pixel values, 0 white and 1 black.
void pbm_readpbmrow(FILE* stream, unsigned char* row, int width, int format);

// Raw input only: the next row as its (width + 7) / 8 packed bytes, 1 black,
// first pixel in the most significant bit, the bits past the width cleared.
void pbm_readpbmrow_bits(FILE* stream, unsigned char* bits, int width, int format);

// Raw input only: up to rows such rows, one after another. Returns how many
// complete rows arrived, and reports nothing: after a short count the
// caller converts those rows, then the next pbm_readpbmrow_bits reports
// where the image ends. Many narrow rows at once cost one call, not many.
int pbm_readpbmrows_bits(FILE* stream, unsigned char* bits, int width, int rows, int format);

// A row in pieces, so that a huge declared width costs memory only as its
// data arrives: the next count pixels of the current row (for raw input a
// piece starts on a byte boundary), or, raw only, the next count packed
// bytes of a row width pixels wide. last_piece marks the piece that
// completes the row.
void pbm_readpbmrow_piece(FILE* stream, unsigned char* pixels, int count, bool last_piece, int format);
void pbm_readpbmrow_bits_piece(FILE* stream, unsigned char* bits, int count, int width, bool last_piece,
                               int format);

// The bytes a packed row of width pixels takes: (width + 7) / 8, without
// overflow for any width.
int pbm_packed_row_bytes(int width);

// Whether rows of this format can be read packed with pbm_readpbmrow_bits.
bool pbm_format_is_raw(int format);
