// The size readers that the formats table (pm_formats.cpp) holds beside
// the signatures they follow: each is given a whole file whose first bytes
// its signature matched, returns the header's status, and fills in the
// sizes (sized) or the problem (cut, damaged).
#pragma once

#include "ravlin.h"

#include <cstddef>

using pm_size_reader = pm_header_status (*)(const unsigned char* bytes, size_t size, pm_image_header* header);

pm_header_status pm_png_size(const unsigned char* bytes, size_t size, pm_image_header* header);
pm_header_status pm_gif_size(const unsigned char* bytes, size_t size, pm_image_header* header);
pm_header_status pm_jpeg_size(const unsigned char* bytes, size_t size, pm_image_header* header);
pm_header_status pm_bmp_size(const unsigned char* bytes, size_t size, pm_image_header* header);
// ICO and CUR alike.
pm_header_status pm_icon_size(const unsigned char* bytes, size_t size, pm_image_header* header);
pm_header_status pm_webp_size(const unsigned char* bytes, size_t size, pm_image_header* header);
// From the magic number "P1" or "P4" at bytes (past a byte-order mark).
pm_header_status pm_pbm_size(const unsigned char* bytes, size_t size, pm_image_header* header);
pm_header_status pm_wm_size(const unsigned char* bytes, size_t size, pm_image_header* header);

// The table's entry whose signature the first size bytes match: its
// format into *format ({unknown, nullptr} for none), and its size reader
// (null for none, and for a format whose size is not read).
pm_size_reader pm_size_reader_of(const unsigned char* start, size_t size, pm_format* format);
