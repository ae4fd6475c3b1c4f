// The bispectrum analyzer's result layout as components/BiSpectrumAnalyzer.h states it, checked
// element by element against the closed form |X(j) X(k) conj(X(j + k))|^(1/3) of one block.
#include "components/BiSpectrumAnalyzer.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int N = 16;  // spectrum bins
constexpr int n = N / 2;

// |X(j) X(k) conj(X(j + k))|^(1/3) of the spectrum X.
double CubeRootB(const std::vector<TCplx>& X, int j, int k) {
  const auto abs = [](const TCplx& z) { return std::hypot(z.Re, z.Im); };
  return std::cbrt(abs(X[j]) * abs(X[k]) * abs(X[j + k]));
}

}  // namespace

TEST(BispectrumLayout, WholePlaneRowsColumnsAndTheShownLine) {
  const std::vector<TCplx> X = CplxNoise(N, 3);
  TSignal input(nullptr);  // its block is not read: OnGetSpectrum hands X over
  input.SetUsesInputs(false);
  input.SetSamplingFrequency(2 * N);
  input.SetLength(2 * N);
  TBiSpectrumAnalyzer analyzer(nullptr);
  analyzer.SetInput(&input);
  analyzer.OnGetSpectrum = [&](TObject*, TVec* V) { SetCplx(*V, X); };
  analyzer.BiAnalyzer()->SetTransform(hoBispectrum);
  analyzer.Update();
  const TZundra& m = *analyzer.BiAnalyzer()->Bispectrum();
  ASSERT_EQ(m.Rows(), n + 1);
  ASSERT_EQ(m.Cols(), n);
  for (int b = 0; b <= n; ++b)
    for (int c = 0; c < n; ++c) {
      if (b == n && c == n) continue;
      const int j = c <= b ? b : b + n + 1, k = c <= b ? c : c - b - 1;
      if (j >= N) continue;  // the last row holds only the first kind
      EXPECT_NEAR(m.Values()[b * n + c], CubeRootB(X, j, k), 1e-12) << "row " << b << ", column " << c;
    }
  // The line at 3 HzRes: B(j, 3) for j = 3 .. N - 4, 0 elsewhere.
  ASSERT_GT(analyzer.HzRes(), 0);
  analyzer.BiAnalyzer()->SetFrequency(3 * analyzer.HzRes());
  analyzer.BrowseBispectrum();
  ASSERT_EQ(analyzer.Amplt()->Length(), N);
  for (int j = 0; j < N; ++j) {
    const double expected = j >= 3 && j <= N - 4 ? CubeRootB(X, j, 3) : 0;
    EXPECT_NEAR(analyzer.Amplt()->Values()[j], expected, 1e-12) << "j " << j;
  }
}
