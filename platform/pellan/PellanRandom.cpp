// Uniform and Gaussian generators over xoroshiro128+.

#include "platform/pellan/PellanRandom.h"

#include <bit>
#include <cmath>

namespace {

// Adds the constant to x and scrambles the sum; x is advanced through the reference, so the two
// calls in Seed give two different words.
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Seed(uint64_t gen[2], double seed) {
  // The seed's bits are used, not its value, so 0.0 and -0.0 start different sequences.
  uint64_t x = std::bit_cast<uint64_t>(seed);
  gen[0] = SplitMix64(x);
  gen[1] = SplitMix64(x);
  if (gen[0] == 0 && gen[1] == 0) gen[1] = 1;  // the one state the generator cannot leave
}

uint64_t Next(uint64_t gen[2]) {
  const uint64_t s0 = gen[0];
  uint64_t s1 = gen[1];
  // The output is the sum of the two words before the update below.
  const uint64_t result = s0 + s1;
  s1 ^= s0;
  gen[0] = std::rotl(s0, 24) ^ s1 ^ (s1 << 16);
  gen[1] = std::rotl(s1, 37);
  return result;
}

// In [0, 1): the top 53 bits, which are the better ones of xoroshiro128+.
double Unit(uint64_t gen[2]) { return static_cast<double>(Next(gen) >> 11) * 0x1.0p-53; }

double Uniform(NSPRandUniState* s) { return s->Low + (s->High - s->Low) * Unit(s->Gen); }

// A standard normal value by the polar method; the pair's second value is kept for the next call.
double StandardNormal(NSPRandGausState* s) {
  if (s->HasSpare) {
    s->HasSpare = false;
    return s->Spare;
  }
  double u, v, r;
  // Points outside the unit disc, or at its centre, are drawn again; r == 0 would give log(0) and
  // a division by zero in the line after the loop.
  do {
    u = 2.0 * Unit(s->Gen) - 1.0;
    v = 2.0 * Unit(s->Gen) - 1.0;
    r = u * u + v * v;
  } while (r >= 1.0 || r == 0.0);
  // Example u 0.3, v 0.4: r 0.25, f = sqrt(-2·ln 0.25 / 0.25) ≈ 3.33, giving about 1.0 now and
  // 1.33 kept as the spare.
  const double f = std::sqrt(-2.0 * std::log(r) / r);
  s->Spare = v * f;
  s->HasSpare = true;
  return u * f;
}

double Gaussian(NSPRandGausState* s) { return s->Mean + s->StdDev * StandardNormal(s); }

}  // namespace

void nspdRandUniInit(double seed, double low, double high, NSPRandUniState* state) {
  state->Low = low;
  state->High = high;
  Seed(state->Gen, seed);
}

void nspdRandGausInit(double seed, double mean, double stdDev, NSPRandGausState* state) {
  state->Mean = mean;
  state->StdDev = stdDev;
  state->Spare = 0;
  // Cleared so that a fresh seed never hands out a spare left from the previous sequence.
  state->HasSpare = false;
  Seed(state->Gen, seed);
}

void nspdbRandUni(NSPRandUniState* state, double* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = Uniform(state);
}

void nspzbRandUni(NSPRandUniState* state, TCplx* dst, int len) {
  for (int i = 0; i < len; ++i) {
    dst[i].Re = Uniform(state);
    dst[i].Im = Uniform(state);
  }
}

void nspdbRandGaus(NSPRandGausState* state, double* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = Gaussian(state);
}

void nspzbRandGaus(NSPRandGausState* state, TCplx* dst, int len) {
  for (int i = 0; i < len; ++i) {
    // When no spare is pending, the real and imaginary parts come from one polar pair, the
    // imaginary part being the kept spare.
    dst[i].Re = Gaussian(state);
    dst[i].Im = Gaussian(state);
  }
}
