// Writes the demo signal "bz.sfs": a minute of a machine-like vibration in the single-column ASCII
// signal format (line 0 the sample count, line 1 the record time in seconds, line 2 empty, then one
// value per line). The program is deterministic: the same file comes out on every machine.
//
// What the signal holds, at 2048 Hz for 60 s (122880 samples):
// - a harmonic series on 97 Hz (eight harmonics, amplitudes falling as 1/k), whose amplitude is
//   modulated at 20 Hz with depth 0.5, as tool chatter modulates a shaft's vibration: each harmonic
//   carries sidebands 20 Hz away on both sides;
// - the chatter's own vibration, a 20 Hz line in phase with the modulation, so that 20 Hz, each
//   harmonic and its sidebands are quadratically phase coupled (f + 20 Hz lies in the spectrum with
//   the sum of their phases);
// - a lone tone at 615 Hz, not related to the series;
// - broadband noise (uniform, from a fixed-seed generator) at a tenth of the fundamental;
// - an echo: the whole signal again, delayed by 50 samples (about 24.4 ms) at half the amplitude,
//   which the cepstrum shows as a peak at that quefrency.
//
// Usage: MakeDemoSignal <output file>
// Every write is checked: when one fails (a full disk), the program says which file and why, removes
// what it wrote and exits with 1.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr double SamplingFrequency = 2048;
constexpr int SampleCount = 60 * 2048;
constexpr double Fundamental = 97;
constexpr int Harmonics = 8;
constexpr double ModulationFrequency = 20;
constexpr double ModulationDepth = 0.5;
constexpr double ChatterLevel = 0.3;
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
    const double chatter = std::sin(w * ModulationFrequency * n);
    x[n] = series * (1 + ModulationDepth * chatter) + ChatterLevel * chatter + 0.3 * std::sin(w * LoneTone * n) +
           NoiseLevel * noise.Next();
  }
  return x;
}

// The header lines and the samples, dry signal plus echo; 0 when every write succeeded, else the
// system's error of the first that failed.
int WriteSignal(std::FILE* F, const std::vector<double>& Dry) {
  if (std::fprintf(F, "%d\n%g\n\n", SampleCount, SampleCount / SamplingFrequency) < 0) return errno;
  for (int n = 0; n < SampleCount; ++n) {
    const double echo = n >= EchoDelay ? EchoGain * Dry[n - EchoDelay] : 0;
    if (std::fprintf(F, "%.6f\n", Dry[n] + echo) < 0) return errno;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeDemoSignal <output file>\n");
    return 2;
  }
  const char* name = argv[1];
  const std::vector<double> dry = DrySignal();
  std::FILE* f = std::fopen(name, "w");
  if (!f) {
    std::fprintf(stderr, "MakeDemoSignal: cannot create %s: %s\n", name, std::strerror(errno));
    return 1;
  }
  // Only a file of our own is removed after a failure, never a device such as /dev/full.
  struct stat st {};
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  int error = WriteSignal(f, dry);
  // Closing writes what is still buffered.
  if (std::fclose(f) != 0 && error == 0) error = errno;
  if (error != 0) {
    std::fprintf(stderr, "MakeDemoSignal: cannot write %s: %s\n", name, std::strerror(error));
    if (regular) std::remove(name);
    return 1;
  }
  return 0;
}
