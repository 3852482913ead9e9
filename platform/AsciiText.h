#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Writes each UTF-16 unit as one byte, which is the text's UTF-8 when every unit is ASCII, and
// tells whether they all were; `out` has room for `units` bytes. Most texts of a store are ASCII,
// and this takes them eight units at a time; a caller writes any other text again as UTF-8.
inline bool putAscii(char* out, const char16_t* in, qsizetype units)
{
#if defined(__SSE2__)
    if (units >= 8) {
        __m128i seen = _mm_setzero_si128();
        const auto pack = [&seen, out, in](qsizetype at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            seen = _mm_or_si128(seen, chunk);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(chunk, chunk));
        };
        qsizetype at = 0;
        for (; at + 8 <= units; at += 8)
            pack(at);
        if (at < units)
            pack(units - 8); // the last eight units, overlapping some already written
        const __m128i aboveAscii = _mm_and_si128(seen, _mm_set1_epi16(-0x80));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(aboveAscii, _mm_setzero_si128())) == 0xffff;
    }
#endif
    char16_t seen = 0;
    for (qsizetype at = 0; at < units; ++at) {
        seen |= in[at];
        out[at] = char(in[at]);
    }
    return seen < 0x80;
}
