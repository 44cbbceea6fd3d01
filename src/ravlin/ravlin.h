// The image library layer: command-line set-up, reports, streams, rows,
// big-endian integers (pm_) and PBM reading and writing (pbm_), shared by
// every program of the project.
//
// Every operation that meets bad input, a missing file or a lack of memory
// reports it through pm_error, which ends the run; the few that return -1
// or a short count say so below, and leave the report to their caller. A
// test or a fuzzer may install an error handler that throws instead, so
// that a failure can be caught in-process.
//
// Streams: the library keeps a record for each stream it reads (its name
// for messages, its first failed read, where its reader is, the plain
// reader's look-ahead), so any number of images on any number of streams
// may be read in any order. A stream given to a reading operation is the
// library's from then on: pm_close closes it and forgets its record, and a
// run that fails (pm_error) closes every such stream of its thread
// (standard input is only forgotten) before it reports. So no record
// outlives its stream, and none is found again for a FILE* that was closed
// and reused; a caller never closes such a stream itself.
//
// Threads: images may be converted side by side, one a thread, each stream
// used by one thread alone. What a conversion changes as it runs is kept
// per thread: the streams' records, the failure action, the bitmap
// writer's state. What is set at the start is the process's, and is set
// before any thread starts: the program (pm_set_program, pbm_init), the
// error handler, the plain reader's classifier. A failure runs its
// thread's failure action, closes its thread's streams alone, and calls
// the handler on that thread: a handler that throws ends that conversion,
// and the other threads go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define PM_PRINTF_FORMAT(fmt_index, args_index) \
    __attribute__((format(printf, fmt_index, args_index)))
#else
#define PM_PRINTF_FORMAT(fmt_index, args_index)
#endif

// ---- the command line (pm_options.cpp) and the reports (pm_report.cpp) ----

// An option a program takes, a flag without a value: its name without
// dashes ("plain" stands for --plain and -plain), and where pbm_init marks
// it seen.
struct pm_option {
    const char* name;
    bool* seen;
};

// What a program tells the library about itself, before pbm_init.
struct pm_program {
    const char* arguments;    // the operands, as the usage line shows them: "[pbmfile]"
    const char* description;  // --help's lines between the usage and the common options
    const char* version;      // --version prints the program name and this
    const char* input;        // what the program reads, for messages: "a PBM image"
    const pm_option* options; // the program's own options, ended by {nullptr, nullptr}; may be null
    const char* example;      // one typical call, which --help ends with: "pbm2wm image.pbm > image.wm"
};
void pm_set_program(const pm_program& program);
const char* pm_program_input();

// Takes the options out of the argument vector: -h, --help and --version
// answer and end the run, "--" ends the options, a program's option is
// marked seen, any other word that starts with "-" (but "-" itself) is a
// usage error. A long option may be written with one dash or two (-help,
// --help), as users of Unix image tools type them, and shortened to any
// beginning that no other option has (-vers, --pl; see
// pm_match_long_option). Afterwards *argc and
// argv hold the program name and the operands. Also puts the standard
// streams into binary mode and gives each a 4 KiB buffer of its own.
void pbm_init(int* argc, char** argv);
#if defined(_WIN32)
// The arguments of wmain in UTF-8, as the library takes names: a name
// outside the code page stays itself (the narrow arguments would hold "?"
// in its place, which a wildcard expansion could take for another file).
// Made once, for the rest of the run.
char** pm_utf8_arguments(int argc, wchar_t** wide);
#endif
// A program's entry, which runs run(argc, argv): main, and on Windows
// wmain, which takes the arguments whole as UTF-16 (wildcards expanded by
// the files' wide names) and hands them on in UTF-8.
#if defined(_WIN32)
#define PM_MAIN(run) \
    int wmain(int argc, wchar_t** argv) { return run(argc, pm_utf8_arguments(argc, argv)); }
#else
#define PM_MAIN(run) \
    int main(int argc, char** argv) { return run(argc, argv); }
#endif

// Which of count long option names word names, after one dash or two: the
// whole name, or a beginning that no other name has ("-p", "--pla" for
// "plain"); -1 for none. A beginning that several names have is a usage
// error: "ambiguous option '-x' (could be --a or --b); usage: ...".
int pm_match_long_option(const char* word, const char* const* names, int count);

// "usage: NAME ARGUMENTS" on standard error, after "NAME: too many
// arguments (N); " when pbm_init took more operands than ARGUMENTS has
// places for (then it ends by pointing to the way to convert many files);
// then exit status 1.
[[noreturn]] void pm_usage(const char* arguments);

// Where a message sends the user to read more, for a section of the
// documentation: "see \"SECTION\" in pbm2wm(1) or README" (the README's
// path as installed, where the build knows it), or README.txt on Windows.
#if defined(_WIN32)
#define PM_SEE_DOCS(section) "see \"" section "\" in README.txt"
#else
#if !defined(PBM2WM_README)
#define PBM2WM_README "the README"
#endif
#define PM_SEE_DOCS(section) "see \"" section "\" in pbm2wm(1) or " PBM2WM_README
#endif

// A name from outside (a file name, an option) as a message shows it, on
// one line and unambiguous: LF as \n, tab as \t, the other bytes below
// 0x20, 0x7F and UTF-8's C1 controls (C2 80 to C2 9F) as \xHH a byte, a
// backslash as \\ (but on Windows, where it parts the folders of a path);
// the rest, UTF-8 among it, as it is. Written into out (size bytes); a
// name that does not fit is shortened in its middle, its beginning and its
// end around "...", never inside an escape or a UTF-8 sequence.
// pm_shown_size is the room that messages give a name.
constexpr size_t pm_shown_size = 512;
void pm_printable(const char* text, char* out, size_t size);

// Binary output written to a terminal garbles it, and the bytes of an
// image could steer it. When stream is a terminal (a console on Windows;
// not a pipe, a file or NUL), this fails: "standard output is a terminal;
// WHY". The caller checks after the command line, before the input opens.
bool pm_is_terminal(FILE* stream);
void pm_refuse_terminal(FILE* stream, const char* why);

// "NAME: MESSAGE" on standard error, then exit status 1.
[[noreturn]] void pm_error(const char* format, ...) PM_PRINTF_FORMAT(1, 2);

// Called with the formatted message before pm_error prints and exits; a
// handler that throws keeps the process alive. Returns the previous handler.
// One for the whole process, set before any thread that converts starts;
// it runs on the thread that failed.
using pm_error_handler = void (*)(const char* message);
pm_error_handler pm_set_error_handler(pm_error_handler handler);

// Run once by the thread's next pm_error, before anything else (before the
// streams are closed): a program that has written part of its output uses
// it to finish what is complete. Null clears it. Each thread has its own.
void pm_set_failure_action(void (*action)());

// ---- streams and their reads (pm_stream.cpp), rows (pm_rows.cpp), output (pm_output.cpp) ----

// Opens a file for binary reading; "-" is standard input.
FILE* pm_openr(const char* name);

// Opens bytes held in memory (size of them, which must outlive the stream)
// as a stream for reading, named name in messages as pm_openr names a file.
FILE* pm_open_memory(const unsigned char* bytes, size_t size, const char* name);

// Closes an input stream (standard input stays open) and forgets its
// record, then reports a read error that was pending or that the close
// met, with the system's reason.
void pm_close(FILE* stream);

// The stream ended, or failed, where more was needed: "NAME: read error:
// REASON" when it failed (the reason of its first failed read), otherwise
// "NAME: WHAT".
[[noreturn]] void pm_report_early_end(FILE* stream, const char* what);

// Where the stream's reader is in its raster, for messages: a reader begins
// a raster before its header (size 0 0; the stream is the library's from
// then on), sets the image's size after it, and counts the pixels it
// delivers. Beginning a raster also forgets what was read ahead.
void pm_begin_raster(FILE* stream, int width, int rows);
void pm_count_pixels(FILE* stream, uint64_t pixels);
// The row, counted from 1, that holds the pixel more_pixels after those
// counted.
int pm_raster_row(FILE* stream, uint64_t more_pixels);

// A raster cut short: "image data ends early, in row ROW of ROWS" at the
// reader's position, or the read error that cut it.
[[noreturn]] void pm_report_short_raster(FILE* stream);

// The name that messages give a stream: the file name that pm_openr was
// given, "standard input", or "input" for a stream the library did not open.
const char* pm_stream_name(FILE* stream);

// How much the programs read or write at a time: the raw rows of one read,
// the plain reader's reads, a row's first allocation and the writers'
// batches. It is many whole stdio buffers, which stdio passes straight to
// the system without copying them through its own.
constexpr size_t pm_batch_size = 1 << 16;

// A buffer of count elements of element_size bytes; count 0 is allowed.
unsigned char* pm_allocrow(int count, int element_size);
void pm_freerow(unsigned char* row);

// A row buffer that grows as its row's data arrives, so that a huge width
// declared in a small input costs memory only for what the input holds.
// Released (as pm_freerow releases) when it goes out of scope, also when a
// test's handler turns pm_error into an exception.
struct pm_growing_row {
    unsigned char* bytes = nullptr;
    size_t capacity = 0;

    pm_growing_row() = default;
    pm_growing_row(const pm_growing_row&) = delete;
    pm_growing_row& operator=(const pm_growing_row&) = delete;
    ~pm_growing_row() { pm_freerow(bytes); }
};
// Given how much of a row of size bytes is filled, makes room for more
// when the buffer is full (first pm_batch_size, or the whole row where it
// is smaller; then doubling, up to size), and returns how many bytes may be
// read next: the rest of the row, or as much as fits.
size_t pm_growrow(pm_growing_row* row, size_t filled, size_t size);

// "write error", with the system's reason where it gave one, then exit
// status 1.
[[noreturn]] void pm_write_error();

// Pushes what is buffered out of an output stream; a stream that failed at
// any point (a full disk, a closed descriptor) is a write error.
void pm_flush_output(FILE* stream);
// The same, then closes the stream, as every run that succeeds ends with
// standard output: a write error that only the close reports (NFS, a
// quota) fails the run too.
void pm_close_output(FILE* stream);

// How many rows of stride bytes (at least 1) one batch takes: as many as
// fill pm_batch_size, at least 1, at most rows.
size_t pm_rows_in_batch(size_t stride, int rows);

// How many rows of an image of this size hold anything to read or write:
// none when it is 0 pixels wide (however high it says it is).
int pm_rows_to_read(int width, int height);

// Up to rows packed rows of stride bytes, one after another in row->bytes:
// as many as fit pm_batch_size per call, or one wider row that grows
// as its data arrives. Returns how many arrived whole, 0 when the input
// ends (or fails) before the first one; reports nothing. The bytes of a row
// cut short are dropped, and a stream that failed is not read again, so no
// later call can join a row's start to another's end.
int pm_readrows_packed(FILE* stream, pm_growing_row* row, int stride, int rows);
// The same for rows of width pixels, packed as raw PBM and the bitmap hold
// them, counted into the stream's raster position: returns at least one,
// and reports the raster cut short when none arrived.
int pm_read_whole_rows(FILE* stream, pm_growing_row* row, int width, int rows);

// Big-endian readers: the value through the pointer; -1 at the end of the
// input or on a read error, anything else on success.
int pm_readbiglong(FILE* stream, int32_t* value);
int pm_readbigshort(FILE* stream, int16_t* value);

// Big-endian writers: -1 on failure, anything else on success.
int pm_writebiglong(FILE* stream, int32_t value);
int pm_writebigshort(FILE* stream, int16_t value);

// ---- other formats, by their first bytes (pm_formats.cpp) ----

// What an input that is not the program's own is, for its message: a kind
// that a program may have words of its own for, and a description with its
// article ("a PNG image", "a PDF document").
enum class pm_format_kind {
    unknown,          // none of those below; no description
    pbm,              // P1 or P4
    pbm_behind_mark,  // P1 or P4 after a UTF-8 byte-order mark (EF BB BF)
    pnm,              // PGM, PPM or PAM
    wm,               // the CMU window manager bitmap (all four bytes of its magic)
    other,            // PNG, GIF, JPEG, BMP, TIFF, WebP, XBM, XPM, SVG, XML, gzip, ICO, CUR, PDF, PostScript
};
struct pm_format {
    pm_format_kind kind;
    const char* description;
};
// The most first bytes a signature needs (an XBM file's first line, an
// SVG image's XML declaration and comments).
constexpr size_t pm_format_bytes = 80;
pm_format pm_format_of(const unsigned char* start, size_t size);
// Whether a byte more could change what pm_format_of says of these: true
// while they are the start of some format's signature that needs more
// ("P", seven bytes of PNG's, "#define"), up to pm_format_bytes.
bool pm_format_may_follow(const unsigned char* start, size_t size);
// The same for a stream of which count bytes were read already (in read):
// reads on a byte at a time only while pm_format_may_follow, so that an
// input that no format can match is named without waiting for more. For a
// run that fails anyway; a read that fails meanwhile is reported as the
// read error it is.
pm_format pm_format_of_stream(FILE* stream, const unsigned char* read, size_t count);

// ---- image sizes from their headers, before any decoder (pm_image_sizes.cpp) ----

// A program that hands images to a decoder learns their sizes first, from
// their bytes alone, and refuses those past one limit: a decoder is never
// asked for an image that would take more memory than the limit allows.
constexpr uint32_t pm_max_side = 16384;          // pixels a side, inclusive
constexpr uint64_t pm_max_pixels = 100000000;    // 100 megapixels, inclusive
enum class pm_header_status {
    sized,    // width and height read (and frames, where the format has them)
    unsized,  // a format this reader names but whose size it does not read (SVG, TIFF...)
    cut,      // the bytes end before the size could be read
    damaged,  // the header cannot be walked, or holds an impossible size
    unknown,  // no format's signature matches
};
struct pm_image_frame {
    uint32_t left, top, width, height;  // GIF: the frame's rectangle on its screen; ICO/CUR: 0, 0 and the entry's size
    uint32_t data_offset, data_size;    // ICO/CUR: where the entry's bytes are in the file; 0 elsewhere
    bool png;                           // ICO/CUR: the entry holds a PNG (else a DIB)
};
struct pm_image_header {
    pm_header_status status;
    pm_format format;                    // what pm_format_of names the bytes
    uint32_t width, height;              // GIF: its logical screen; ICO/CUR: the largest entry; else the image
    std::vector<pm_image_frame> frames;  // GIF: every frame in order; ICO/CUR: every entry in directory order
    const char* problem;                 // cut or damaged: what is wrong, a phrase for a message ("its JPEG markers cannot be walked"); else nullptr
};
// The size of the image in bytes (a whole file, size bytes), read from its
// header by the formats table's reader for the format that pm_format_of
// names in the first pm_format_bytes; nothing is decoded. Only a sized
// header holds sizes (the others 0, and no frames). Bytes too short to be
// named, the start of some signature ("GIF8", or none at all), are cut,
// not unknown. A GIF's blocks are walked to its trailer: bytes that end
// after a frame's whole image descriptor are sized with the frames so far,
// unless they end inside the next image descriptor (cut). An ICO or CUR
// file is cut unless every entry's bytes (by its directory's offset and
// size) are all in it, so that no entry a decoder may pick is missing.
pm_image_header pm_read_image_header(const unsigned char* bytes, size_t size);
// Whether the image and every frame are within pm_max_side and pm_max_pixels,
// each frame by its size and by where it ends (left + width, top + height);
// if not, *width and *height get the first size past the limit (for the message).
bool pm_image_within_limits(const pm_image_header& header, uint32_t* width, uint32_t* height);

// ---- the packed row, as raw PBM and the window manager bitmap share it ----

// A row of width pixels packed eight to a byte, first pixel in the most
// significant bit: (width + 7) / 8 bytes, the last one ending in fill_bits
// bits that hold no pixel (fill_mask has exactly those bits set).
struct pm_packed_row {
    int bytes;
    int fill_bits;
    uint8_t fill_mask;
};
pm_packed_row pm_packed_row_of(int width);

// ---- PBM reading (pbm_read.cpp) ----

// PBM's whitespace: blank, tab, LF, VT, FF, CR.
constexpr bool pbm_is_whitespace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// A comment, from "#", runs to the end of its line: to a CR or an LF.
constexpr bool pbm_ends_comment(int c) { return c == '\n' || c == '\r'; }

// Reads a PBM header (plain P1 or raw P4). Width is at most
// pbm_max_width, so that rounding it up to whole bytes cannot overflow.
// The readers read nothing after an image's last pixel, so images may
// follow one another on a stream: before a following image's header,
// whitespace is skipped (a plain writer ends with a line end); before the
// first, none is.
constexpr int pbm_max_width = INT32_MAX - 7;
void pbm_readpbminit(FILE* stream, int* width, int* height, int* format);

// The next count pixel values, 0 white and 1 black: a whole row when count
// is the width, or a part of one, so that a wide row can be read into a
// buffer that grows (for raw input, every part but a row's last holds a
// multiple of 8 pixels).
void pbm_readpbmrow(FILE* stream, unsigned char* row, int count, int format);

// Up to rows whole rows, packed (see pm_packed_row: raw rows as the file
// holds them, fill bits as they came; plain rows with fill bits 0), one
// after another in row->bytes, which grows only for a row wider than it.
// Returns how many rows arrived, at least one: when the input ends, or a
// plain raster holds a bad character, before a first whole row, this
// reports it, so a short count is followed by that report on the next
// call. Plain rows are parsed from characters read ahead, which are not in
// the stream any more: once this has read a plain image's rows,
// pbm_readpbmrow refuses to go on with that image (a failure that names
// both).
int pbm_readpbmrows_packed(FILE* stream, pm_growing_row* row, int width, int rows, int format);

// Whether the format is raw PBM (P4) rather than plain (P1).
bool pbm_format_is_raw(int format);

// ---- PBM writing (pbm_write.cpp) ----

// The header, "P4" (raw) or "P1" (plain), then "\n<width> <height>\n".
// A failed write is a write error.
void pbm_writepbminit(FILE* stream, int width, int height, bool plain);

// rows packed rows (see pm_packed_row; 1 black), one after another. Clears
// their fill bits in place first, so that raw output holds 0 there. Plain
// output puts each row on lines of at most 70 digits. A failed write is a
// write error.
void pbm_writepbmrows_packed(FILE* stream, unsigned char* bits, int width, int rows, bool plain);
