// Double precision that rounds alike on every processor. An x87 unit (a
// 32-bit x86 build, which targets no SSE2) keeps 64-bit mantissas between
// operations, and a grey that lands exactly on the threshold then falls on
// either side of it as the compiler keeps or spills it; set to round every
// operation to double's 53 bits, it gives SSE2's results bit for bit.
#pragma once

#include <cstdint>

#if defined(__i386__) && !defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
struct picture_double_rounding {
    picture_double_rounding() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
        uint16_t rounding = static_cast<uint16_t>((saved_ & ~0x300u) | 0x200u);
        __asm__ volatile("fldcw %0" : : "m"(rounding) : "memory");
    }
    ~picture_double_rounding() { __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory"); }
    picture_double_rounding(const picture_double_rounding&) = delete;
    picture_double_rounding& operator=(const picture_double_rounding&) = delete;

    uint16_t saved_;
};
#else
// Every other target rounds each operation to double already.
struct picture_double_rounding {
    picture_double_rounding() {}
};
#endif
