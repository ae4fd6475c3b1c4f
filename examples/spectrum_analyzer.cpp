// Spectrum analyzer: the amplitude spectrum of one block of a two-tone signal, read at the tones.
//
// The block, 1024 samples at 16 kHz: a 1 kHz sine of amplitude 2 and a 3 kHz sine of amplitude 0.5.
// The analyzer scales its spectrum so that a sine of amplitude A reads A at its frequency; the
// Hanning window's correction keeps that true with the window on. Both tones fall on bins, so the
// window only narrows what leaks from one tone to the other.

#include "components/SpectrumAnalyzer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double SamplingFrequency = 16000;  // Hz
constexpr int BlockLength = 1024;            // HzRes = 16000 / 1024 = 15.625 Hz

}  // namespace

int main() {
  // 1. The block, in a signal the program fills (no input of its own).
  std::vector<double> x(BlockLength);
  for (int i = 0; i < BlockLength; ++i) {
    const double t = i / SamplingFrequency;
    x[static_cast<size_t>(i)] = 2 * std::sin(2 * M_PI * 1000 * t) + 0.5 * std::sin(2 * M_PI * 3000 * t);
  }
  TSignal signal(nullptr);
  signal.SetUsesInputs(false);
  signal.SetSamplingFrequency(SamplingFrequency);
  signal.Data()->SetIt(false, x);

  // 2. The analyzer on that signal: FFT, Hanning window, amplitude spectrum (the defaults but the window).
  TSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&signal);
  analyzer.SetWindowType(wtHanning);
  analyzer.Update();

  // 3. The amplitude at each tone's bin.
  for (double f : {1000.0, 3000.0}) {
    const int bin = RoundToInt(f / analyzer.HzRes());
    std::printf("%.0f Hz: amplitude %.2f\n", f, analyzer.Amplt()->Values()[bin]);
  }
  return 0;
}
