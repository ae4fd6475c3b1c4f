// Writes the demo signal "bz.sfs": a minute of a machine-like vibration in the single-column ASCII
// signal format (line 0 the sample count, line 1 the record time in seconds, line 2 empty, then one
// value per line). The program is deterministic: the same file comes out on every machine.
//
// What the signal holds, at 2048 Hz for 60 s (122880 samples):
// - a harmonic series on 97 Hz (eight harmonics, amplitudes falling as 1/k), whose amplitude is
//   modulated at 20 Hz with depth 0.5, as tool chatter modulates a shaft's vibration: each harmonic
//   carries sidebands 20 Hz away on both sides;
// - a lone tone at 615 Hz, not related to the series;
// - broadband noise (uniform, from a fixed-seed generator) at a tenth of the fundamental;
// - an echo: the whole signal again, delayed by 50 samples (about 24.4 ms) at half the amplitude,
//   which the cepstrum shows as a peak at that quefrency.
//
// Usage: MakeDemoSignal <output file>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr double SamplingFrequency = 2048;
constexpr int SampleCount = 60 * 2048;
constexpr double Fundamental = 97;
constexpr int Harmonics = 8;
constexpr double ModulationFrequency = 20;
constexpr double ModulationDepth = 0.5;
constexpr double LoneTone = 615;
constexpr double NoiseLevel = 0.1;
constexpr int EchoDelay = 50;
constexpr double EchoGain = 0.5;

// A 64-bit linear congruential generator (Knuth's MMIX constants): the same sequence everywhere.
class TNoise {
public:
  // Uniform in [-1, 1).
  double Next() {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(FState >> 11) / 4503599627370496.0 - 1.0;  // 53 bits over 2^52
  }

private:
  uint64_t FState = 0x2545F4914F6CDD1DULL;
};

std::vector<double> DrySignal() {
  std::vector<double> x(SampleCount);
  TNoise noise;
  const double w = 2 * std::numbers::pi / SamplingFrequency;
  for (int n = 0; n < SampleCount; ++n) {
    double series = 0;
    for (int k = 1; k <= Harmonics; ++k) series += std::sin(w * k * Fundamental * n + 0.3 * k) / k;
    const double chatter = 1 + ModulationDepth * std::sin(w * ModulationFrequency * n);
    x[n] = series * chatter + 0.3 * std::sin(w * LoneTone * n) + NoiseLevel * noise.Next();
  }
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeDemoSignal <output file>\n");
    return 2;
  }
  const std::vector<double> dry = DrySignal();
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "%d\n%g\n\n", SampleCount, SampleCount / SamplingFrequency);
  for (int n = 0; n < SampleCount; ++n) {
    const double echo = n >= EchoDelay ? EchoGain * dry[n - EchoDelay] : 0;
    std::fprintf(f, "%.6f\n", dry[n] + echo);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
