// Signal filter: a low-pass FIR designed from a band template, in a chain after a signal source.
//
// The template, in Hz at 8 kHz: a pass band 0 .. 1000 Hz with 0.01 dB ripple and a stop band
// 1500 .. 4000 Hz attenuated by 60 dB, designed by the equiripple (Parks-McClellan) method with the
// length it needs. The input carries a 500 Hz and a 3 kHz tone of amplitude 1: after the filter the
// first keeps its amplitude and the second is gone. The FFT reads each tone on its bin.

#include "components/SignalFilter.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double SamplingFrequency = 8000;  // Hz
constexpr int BlockLength = 1024;           // 8 periods of the FFT bin spacing 7.8125 Hz
constexpr int Blocks = 4;                   // the last block is read, after the filter has settled

// The amplitude of the tone at F in the real block X (a sine on a bin reads its amplitude).
double ToneAmplitude(TVec* X, double F) {
  TVec spectrum;
  spectrum.FFT(X);
  const TCplx z = spectrum.CValues(RoundToInt(F * X->Length() / SamplingFrequency));
  return 2 * std::hypot(z.Re, z.Im) / X->Length();
}

}  // namespace

int main() {
  // 1. The source, filled by the program.
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.SetSamplingFrequency(SamplingFrequency);

  // 2. The filter: one band template, band edges in Hz, equiripple FIR.
  TSignalFilter filter(nullptr);
  filter.SetInput(&source);
  filter.Filters()->AddTemplate("Low pass");
  filter.Filters()->Template()->Add({0, 1000, 1, 0.01, 0, true});    // Start, End, Gain, ripple (dB)
  filter.Filters()->Template()->Add({1500, 4000, 0, 60, 0, true});   // gain 0: stop band, attenuation (dB)
  filter.SetUseNormalizedFrequency(false);  // the edges are Hz at the input's sampling frequency
  filter.SetFirMethod(fimParksMcClellan);
  filter.SetResponse(rstFIR);

  // 3. Block by block: two tones in, the filtered block in filter.Data().
  TVec block;
  block.Size(BlockLength, false);
  for (int b = 0; b < Blocks; ++b) {
    for (int i = 0; i < BlockLength; ++i) {
      const double t = (b * BlockLength + i) / SamplingFrequency;
      block.Values()[i] = std::sin(2 * M_PI * 500 * t) + std::sin(2 * M_PI * 3000 * t);
    }
    source.Data()->Copy(&block);
    filter.Update();
  }

  // 4. What is left of each tone.
  for (double f : {500.0, 3000.0}) std::printf("%.0f Hz after the filter: amplitude %.2f\n", f, ToneAmplitude(filter.Data(), f));
  return 0;
}
