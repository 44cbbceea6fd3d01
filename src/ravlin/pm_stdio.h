// Byte-at-a-time stdio without a lock per call: a stream is used by one
// thread at a time (each thread converting an image has streams of its
// own), and a locked getc/putc per pixel would cost more than the
// conversion.
#pragma once

#include <cstdio>

#if defined(_WIN32)
#define pm_getc_fast(stream) _getc_nolock(stream)
#define pm_putc_fast(c, stream) _putc_nolock((c), (stream))
// Bulk calls take the lock once per buffer, which costs nothing worth saving.
#define pm_fread_fast(buffer, size, count, stream) fread((buffer), (size), (count), (stream))
#define pm_fwrite_fast(buffer, size, count, stream) fwrite((buffer), (size), (count), (stream))
#else
#define pm_getc_fast(stream) getc_unlocked(stream)
#define pm_putc_fast(c, stream) putc_unlocked((c), (stream))
#if defined(__GLIBC__)
#define pm_fread_fast(buffer, size, count, stream) fread_unlocked((buffer), (size), (count), (stream))
#define pm_fwrite_fast(buffer, size, count, stream) fwrite_unlocked((buffer), (size), (count), (stream))
#else
#define pm_fread_fast(buffer, size, count, stream) fread((buffer), (size), (count), (stream))
#define pm_fwrite_fast(buffer, size, count, stream) fwrite((buffer), (size), (count), (stream))
#endif
#endif
