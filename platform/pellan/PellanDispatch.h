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

// For kernels written with intrinsics, which a target clone cannot hold: true when the processor runs
// AVX2, so that a [[gnu::target("avx2")]] form may be called.
#if defined(__x86_64__) || defined(__i386__)
#define NSP_HAS_AVX2_KERNELS 1
inline bool NspHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif
