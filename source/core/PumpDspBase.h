#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define DUNMO_SSE2 1
#else
    #define DUNMO_SSE2 0
#endif

// A stage's chunk work is inlined into the chunk loop, where what the block's clock leaves out
// folds away.
#if defined(__GNUC__)
    #define DUNMO_CHUNK_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
    #define DUNMO_CHUNK_INLINE __forceinline
#else
    #define DUNMO_CHUNK_INLINE inline
#endif

// What a chunk does only with a feature on (lookahead, listen, delta, mid or side, a bypass fade, a
// slot switch) stays out of line: with all of it inlined the chunk loop outgrows the instruction
// cache, and a default chunk pays in misses for code it never runs.
#if defined(__GNUC__)
    #define DUNMO_RARE __attribute__ ((noinline))
#elif defined(_MSC_VER)
    #define DUNMO_RARE __declspec(noinline)
#else
    #define DUNMO_RARE
#endif

namespace PumpDsp
{
// The engine works through a block in chunks of at most this many samples, one stage at a time:
// stages without a chain between samples vectorise, and the scratch of every stage fits the stack.
inline constexpr int chunkSize = 64;
} // namespace PumpDsp
