// Cross-spectrum analyzer: the transfer function and coherence of a known system, measured with noise.
//
// The input is white Gaussian noise at 1 kHz; the output is the input through the two-tap average
// y[k] = (x[k] + x[k-1]) / 2, whose transfer function at f is cos(pi f / fs) e^(-i pi f / fs):
// at 250 Hz a gain of 0.71 and a phase of -45 degrees. The analyzer averages the cross and power
// spectra over 16 blocks; the coherence near 1 says that the output is the input's linear response.

#include "components/CrossSpectrumAnalyzer.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double SamplingFrequency = 1000;  // Hz
constexpr int BlockLength = 256;
constexpr int Blocks = 16;
constexpr double Probe = 250;  // Hz, the frequency read out

}  // namespace

int main() {
  // 1. Input and output signals, filled by the program block by block.
  TSignal input(nullptr), output(nullptr);
  for (TSignal* s : {&input, &output}) {
    s->SetUsesInputs(false);
    s->SetSamplingFrequency(SamplingFrequency);
  }

  // 2. The analyzer: Input x, Output y, a Hanning window against leakage, averaging over blocks.
  TCrossSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&input);
  analyzer.SetOutput(&output);
  analyzer.SetWindowType(wtHanning);

  // 3. Block by block: noise in, its two-tap average out (carrying the last sample over).
  TVec noise;
  double previous = 0;
  for (int b = 0; b < Blocks; ++b) {
    noise.Size(BlockLength, false);
    noise.RandGauss(static_cast<uint32_t>(b + 1), 0, 1);  // a seed per block: the same noise every run
    input.Data()->Copy(&noise);
    output.Data()->Copy(&noise);
    double* y = output.Data()->Values();
    for (int k = 0; k < BlockLength; ++k) {
      const double x = noise.Values()[k];
      y[k] = (x + previous) / 2;
      previous = x;
    }
    analyzer.Update();
  }

  // 4. Transfer function (gain, and phase in degrees: PhaseUnits puDeg) and coherence at the probe.
  TCrossAnalyzer& cross = *analyzer.CrossAnalyzer();
  const int bin = RoundToInt(Probe / analyzer.HzRes());
  std::printf("%.0f Hz: gain %.2f, phase %.0f deg, coherence %.2f\n", Probe,
              cross.TransferFunction()->Amplt()->Values()[bin],
              cross.TransferFunction()->Phase()->Values()[bin], cross.Coherence()->Values()[bin]);
  return 0;
}
