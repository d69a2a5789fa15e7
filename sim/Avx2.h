#pragma once

// Whether this compiler can build functions for AVX2 (target("avx2")), and for AVX-512 where the
// draws use it, beside the ones for the baseline processor; which run is decided at run time
// (__builtin_cpu_supports).
#if defined(__x86_64__) && defined(__GNUC__)
#define KESTRAVA_AVX2 1
#include <immintrin.h>
#else
#define KESTRAVA_AVX2 0
#endif
