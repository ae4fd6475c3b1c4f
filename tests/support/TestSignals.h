#pragma once
// Repeatable test signals for tests and benchmarks, independent of the library's own generators:
// a linear congruential sequence mapped to [-0.5, 0.5).

#include "platform/pellan/PellanTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<double> Noise(size_t n, uint32_t seed) {
  std::vector<double> v(n);
  uint32_t s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
  }
  return v;
}

// Real and imaginary parts from two different seeds.
inline std::vector<TCplx> CplxNoise(size_t n, uint32_t seed) {
  const auto re = Noise(n, seed), im = Noise(n, seed + 7);
  std::vector<TCplx> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = TCplx{re[i], im[i]};
  return v;
}
