#pragma once
// Run-time choice of instruction set for the hot element-wise loops of the primitive layer.
//
// NSP_ELEMENTWISE before a function definition builds it twice, for the baseline (SSE2) and for AVX2;
// the loader picks the build that the processor runs (GCC's function multi-versioning). It is meant
// for loops in which each result value is one IEEE operation on its operands' values, or a fixed
// sequence of them: neither build contracts a product and a sum (AVX2 brings no FMA), so both give
// bit-identical results. Other compilers and processors get the one baseline build, and so does a
// ThreadSanitizer build: the loader runs the choosing code before that sanitizer's run-time is up.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define NSP_ELEMENTWISE __attribute__((target_clones("avx2", "default")))
#else
#define NSP_ELEMENTWISE
#endif
