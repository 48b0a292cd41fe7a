#pragma once

/// Marks a function whose loops run faster on wide vector units: on x86-64
/// Linux builds it is compiled once more for AVX2 and once for AVX-512, and
/// the loader picks the widest version the processor supports. The library is
/// built without floating-point contraction, so every version does the same
/// IEEE operations in the same order and the results do not depend on it.
///
/// ThreadSanitizer builds keep one version: the loader runs the picking
/// function while it relocates, before the sanitizer's runtime is up, and the
/// sanitizer's instrumentation of that function would crash there.
#if defined(__SANITIZE_THREAD__)
#define CORVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_THREAD_SANITIZER 1
#endif
#endif

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(CORVANE_THREAD_SANITIZER)
#define CORVANE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define CORVANE_VECTOR_CLONES
#endif
