#pragma once

#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many of the n bytes at p are ASCII before the first that is not, looked at sixteen (or
// eight) at a time: most of a register's text (HTML descriptions, IDs, amounts) is ASCII.
inline qsizetype asciiRunLength(const unsigned char* p, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (high)
            return i + __builtin_ctz(unsigned(high));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}
