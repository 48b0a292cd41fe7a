#pragma once

/// Marks a function whose loops run faster on wide vector units: on x86-64
/// Linux builds it is compiled once more for AVX2 and the loader picks the
/// version the processor supports. Both versions do the same IEEE operations
/// in the same order (AVX2 brings no fused multiply-add), so results do not
/// depend on the version.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define CORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_VECTOR_CLONES
#endif
