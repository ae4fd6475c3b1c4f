// First steps: design a low-pass FIR filter by the window method, filter a noisy two-tone signal
// block by block, and measure with the FFT what is left of each tone.
//
// The signal, sampled at 8 kHz: a 500 Hz tone and a 3 kHz tone of amplitude 1, plus Gaussian noise.
// The filter passes 0 .. 1 kHz and stops from 1.5 kHz on, so the 500 Hz tone keeps its amplitude and
// the 3 kHz tone disappears. Both tones fall on FFT bins exactly, so no window is needed to read them.

#include "routines/SignalUtils.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double SamplingFrequency = 8000;  // Hz
constexpr int BlockLength = 256;
constexpr int BlockCount = 8;
constexpr int FftLength = 1024;  // the last four filtered blocks, after the filter has settled

// The amplitude of the tone at Frequency in the FFT of the real values X.
double ToneAmplitude(TVec& X, double Frequency) {
  TVec spectrum;
  spectrum.FFT(&X);  // the half spectrum: FftLength / 2 complex bins
  const int bin = RoundToInt(Frequency * X.Length() / SamplingFrequency);
  const TCplx z = spectrum.CValues(bin);
  return 2 * std::hypot(z.Re, z.Im) / X.Length();
}

}  // namespace

int main() {
  // 1. A 63-tap low-pass filter: pass band up to 1000 Hz, stop band from 1500 Hz, the classic
  //    Blackman window (alpha -0.16), gain 1.
  TVec taps;
  taps.Size(63, false);
  FirImpulse(&taps, {1000, 1500}, -0.16, ftLowPass, wtBlackman, 1, SamplingFrequency);

  TFirState filter;
  FirInit(&taps, filter, false, 1, 0, 1, 0);

  // 2. Two tone generators and a noise source, each continuing where its last block ended.
  TToneState low, high;
  ToneInit(500 / SamplingFrequency, 0, 1, low, false);
  ToneInit(3000 / SamplingFrequency, 0, 1, high, false);

  TVec block, part, noise, filtered, kept;
  block.Size(BlockLength, false);
  part.Size(BlockLength, false);
  noise.Size(BlockLength, false);
  kept.Size(FftLength, false);

  // 3. Block by block: make the noisy two-tone signal, filter it, keep the settled output.
  for (int b = 0; b < BlockCount; ++b) {
    Tone(&block, low);
    Tone(&part, high);
    block.Add(&part);
    noise.RandGauss(1, 0, 0.05);  // seed 1: the same noise on every run
    block.Add(&noise);
    FirFilter(&block, &filtered, filter);
    const int at = (b - (BlockCount - FftLength / BlockLength)) * BlockLength;
    if (at >= 0) kept.Copy(&filtered, 0, at, BlockLength);
  }
  FirFree(filter);

  // 4. What the FFT finds of each tone after the filter.
  std::printf("500 Hz tone after the filter: amplitude %.2f\n", ToneAmplitude(kept, 500));
  std::printf("3000 Hz tone after the filter: amplitude %.2f\n", ToneAmplitude(kept, 3000));
  return 0;
}
