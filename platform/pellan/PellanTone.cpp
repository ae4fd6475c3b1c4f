// Tone and triangle generators. Each sample is computed from the block's start position and its
// offset in the block, so rounding does not accumulate within a block; the start position is
// carried across blocks in cycles, reduced into [0, 1).

#include "platform/pellan/PellanTone.h"

#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <string>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

void CheckFreq(const char* name, double freq, bool complex) {
  // Complex tones can turn backwards, so only they accept negative frequencies.
  const bool ok = complex ? (freq >= -0.5 && freq <= 0.5) : (freq >= 0 && freq <= 0.5);
  if (!ok) ERaise(std::string(name) + ": frequency out of range");
}

void CheckPhase(const char* name, double phase) {
  // Written as a negated range test, so a NaN phase fails it and raises.
  if (!(phase >= 0 && phase < kTwoPi)) ERaise(std::string(name) + ": phase out of range");
}

void CheckAsym(const char* name, double asym) {
  if (!(asym >= -kPi && asym <= kPi)) ERaise(std::string(name) + ": asymmetry out of range");
}

void CheckLive(const char* name, bool live) {
  if (!live) ERaise(std::string(name) + ": state not initialized");
}

// The fraction of x in [0, 1).
double Frac(double x) {
  double f = x - std::floor(x);
  // For a tiny negative x the subtraction can round to exactly 1 (for example -1e-20 + 1); that is
  // folded to 0 to keep the result in [0, 1).
  return f >= 1 ? 0 : f;
}

// Phase in radians of sample j of a block that starts at Cycles.
template <class S>
double PhaseAt(const S& s, int j) {
  // Cycles and the offset are reduced before scaling, so the angle stays in [Phase, Phase + 2π)
  // however long the block; example Cycles 0.75, Freq 0.25, j 2: Frac(1.25) = 0.25, giving Phase +
  // π/2.
  return s.Phase + kTwoPi * Frac(s.Cycles + s.Freq * j);
}

template <class S>
void Advance(S& s, int n) {
  // Example Cycles 0.9, Freq 0.3, n 4: 0.9 + 1.2 = 2.1, carried to the next block as 0.1, up to
  // rounding.
  s.Cycles = Frac(s.Cycles + s.Freq * n);
}

// The triangle wave of amplitude 1 at theta (any real), falling over [0, pi + asym).
double TriangleAt(double theta, double asym) {
  // Wraps into [0, 2π), because PhaseAt can give up to almost 4π and the complex triangle passes
  // theta - π/2, which can be negative.
  theta -= kTwoPi * std::floor(theta / kTwoPi);
  if (theta >= kTwoPi) theta = 0;
  const double fall = kPi + asym;
  // Example asym 0, theta π/2: 1 - 2·(π/2)/π = 0. With asym π the fall spans the whole period,
  // giving a falling sawtooth.
  if (theta < fall) return 1 - 2 * theta / fall;
  // With asym π, theta is below fall after wrapping, so this branch, whose divisor would be 0, is
  // never reached; with asym -π, fall is 0 and only this rising branch runs.
  return -1 + 2 * (theta - fall) / (kTwoPi - fall);
}

template <class S>
void InitCommon(S& s, double freq, double phase, double mag) {
  s.Freq = freq;
  s.Phase = phase;
  s.Mag = mag;
  s.Cycles = 0;
  // The block routines raise until an init has set this flag.
  s.Live = true;
}

}  // namespace

void nspdToneInit(double freq, double phase, double mag, NSPDToneState* state) {
  CheckFreq("nspdToneInit", freq, false);
  CheckPhase("nspdToneInit", phase);
  InitCommon(*state, freq, phase, mag);
}

void nspzToneInit(double freq, double phase, double mag, NSPZToneState* state) {
  CheckFreq("nspzToneInit", freq, true);
  CheckPhase("nspzToneInit", phase);
  InitCommon(*state, freq, phase, mag);
}

void nspdbTone(NSPDToneState* state, double* dst, int n) {
  CheckLive("nspdbTone", state->Live);
  for (int j = 0; j < n; ++j) dst[j] = state->Mag * std::cos(PhaseAt(*state, j));
  // For n <= 0 the position is left where it was.
  if (n > 0) Advance(*state, n);
}

void nspzbTone(NSPZToneState* state, TCplx* dst, int n) {
  CheckLive("nspzbTone", state->Live);
  for (int j = 0; j < n; ++j) {
    const double p = PhaseAt(*state, j);
    dst[j] = TCplx{state->Mag * std::cos(p), state->Mag * std::sin(p)};
  }
  if (n > 0) Advance(*state, n);
}

void nspdTrnglInit(double freq, double phase, double mag, double asym, NSPDTrnglState* state) {
  CheckFreq("nspdTrnglInit", freq, false);
  CheckPhase("nspdTrnglInit", phase);
  CheckAsym("nspdTrnglInit", asym);
  InitCommon(*state, freq, phase, mag);
  state->Asym = asym;
}

void nspzTrnglInit(double freq, double phase, double mag, double asym, NSPZTrnglState* state) {
  CheckFreq("nspzTrnglInit", freq, true);
  CheckPhase("nspzTrnglInit", phase);
  CheckAsym("nspzTrnglInit", asym);
  InitCommon(*state, freq, phase, mag);
  state->Asym = asym;
}

void nspdbTrngl(NSPDTrnglState* state, double* dst, int n) {
  CheckLive("nspdbTrngl", state->Live);
  for (int j = 0; j < n; ++j) dst[j] = state->Mag * TriangleAt(PhaseAt(*state, j), state->Asym);
  if (n > 0) Advance(*state, n);
}

void nspzbTrngl(NSPZTrnglState* state, TCplx* dst, int n) {
  CheckLive("nspzbTrngl", state->Live);
  for (int j = 0; j < n; ++j) {
    const double p = PhaseAt(*state, j);
    dst[j] = TCplx{state->Mag * TriangleAt(p, state->Asym), state->Mag * TriangleAt(p - kPi / 2, state->Asym)};
  }
  if (n > 0) Advance(*state, n);
}
