#pragma once
// Tone and triangle generators of the signal primitive layer. A state streams one wave: consecutive
// block calls continue the wave exactly where the previous block ended.
//
// Tone: sample k of the wave (k counted from the init) is mag*cos(2*pi*freq*k + phase); the complex
// generator gives mag*exp(i*(2*pi*freq*k + phase)). Real tones take 0 <= freq <= 0.5, complex tones
// -0.5 <= freq <= 0.5 (frequencies in units of the sampling frequency); phase in [0, 2*pi).
//
// Triangle: the triangle analogue of the cosine. Over one period of phase theta in [0, 2*pi) it falls
// linearly from +mag at theta = 0 to -mag at theta = pi + asym and rises back to +mag at 2*pi; asym in
// [-pi, pi] skews it, 0 is symmetric, +pi a falling and -pi a rising sawtooth. Sample k is taken at
// theta = phase + 2*pi*freq*k (wrapped). The complex generator's imaginary part is the same wave a
// quarter period later in phase (theta - pi/2), as the sine follows the cosine. Real triangles take
// 0 <= freq <= 0.5, complex ones -0.5 <= freq <= 0.5.
//
// The wave position is kept in cycles in [0, 1) and advanced per block, so long streams do not lose
// precision to a growing sample count. Out-of-range arguments raise Exception naming the routine.

#include "platform/pellan/PellanTypes.h"

struct NSPDToneState {
  double Freq = 0;     // cycles per sample
  double Phase = 0;    // radians
  double Mag = 0;
  double Cycles = 0;   // position of the next sample in cycles, in [0, 1)
  bool Live = false;
};
struct NSPZToneState {
  double Freq = 0;
  double Phase = 0;
  double Mag = 0;
  double Cycles = 0;
  bool Live = false;
};
struct NSPDTrnglState {
  double Freq = 0;
  double Phase = 0;
  double Mag = 0;
  double Asym = 0;
  double Cycles = 0;
  bool Live = false;
};
struct NSPZTrnglState {
  double Freq = 0;
  double Phase = 0;
  double Mag = 0;
  double Asym = 0;
  double Cycles = 0;
  bool Live = false;
};

// Inits (frequency, phase, magnitude, state); raise for a frequency or phase out of range.
void nspdToneInit(double freq, double phase, double mag, NSPDToneState* state);
void nspzToneInit(double freq, double phase, double mag, NSPZToneState* state);
// The next n samples of the wave into dst (n <= 0 does nothing); raise for a state never initialised.
void nspdbTone(NSPDToneState* state, double* dst, int n);
void nspzbTone(NSPZToneState* state, TCplx* dst, int n);

// Inits (frequency, phase, magnitude, asymmetry, state); raise for arguments out of range.
void nspdTrnglInit(double freq, double phase, double mag, double asym, NSPDTrnglState* state);
void nspzTrnglInit(double freq, double phase, double mag, double asym, NSPZTrnglState* state);
void nspdbTrngl(NSPDTrnglState* state, double* dst, int n);
void nspzbTrngl(NSPZTrnglState* state, TCplx* dst, int n);
