#pragma once
// Random generators of the signal primitive layer: a uniform and a Gaussian generator whose whole
// state lives in a caller-owned record, so that each owner continues its own sequence.
//
// The generator is xoroshiro128+ (period 2^128 - 1), seeded through splitmix64 from the bit pattern
// of the Double seed, so every seed (fractional, negative, NaN) gives its own repeatable sequence.
// Uniform values are Low + (High - Low)·u with u in [0, 1) on a 2^-53 grid; Gaussian values come from
// the polar method, which makes them in pairs and keeps the second for the next draw.

#include "platform/pellan/PellanTypes.h"

#include <cstdint>

// The uniform state record: the range, then the generator.
struct NSPRandUniState {
  double Low = 0;
  double High = 0;
  uint64_t Gen[2] = {0, 0};
};

// The Gaussian state record: it begins with the mean and the standard deviation.
struct NSPRandGausState {
  double Mean = 0;
  double StdDev = 0;
  uint64_t Gen[2] = {0, 0};
  double Spare = 0;
  bool HasSpare = false;
};

// Starts a sequence for the given seed and range (mean and deviation).
void nspdRandUniInit(double seed, double low, double high, NSPRandUniState* state);
void nspdRandGausInit(double seed, double mean, double stdDev, NSPRandGausState* state);

// Fill len values (len <= 0 does nothing); a complex value takes two draws, real part first.
void nspdbRandUni(NSPRandUniState* state, double* dst, int len);
void nspzbRandUni(NSPRandUniState* state, TCplx* dst, int len);
void nspdbRandGaus(NSPRandGausState* state, double* dst, int len);
void nspzbRandGaus(NSPRandGausState* state, TCplx* dst, int len);
