// Vector transforms, convolution, correlations, Goertzel and down-sampling.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace {

using Cx = std::complex<long double>;

// The DFT by its definition, X[k] = sum x[n]·exp(-2 pi i k n / N), in long double with an exact
// twiddle index k·n mod N. Every bin up to N = 512; above, the first and last 32 bins, 32 around
// N/2 and every 61st (the O(N^2) sum would slow the sanitizer build down).
bool Checked(size_t k, size_t n) {
  if (n <= 512) return true;
  return k < 32 || k >= n - 32 || (k >= n / 2 - 16 && k <= n / 2 + 16) || k % 61 == 0;
}

std::vector<Cx> Dft(const std::vector<Cx>& x) {
  const size_t n = x.size();
  std::vector<Cx> w(n), out(n);
  for (size_t m = 0; m < n; ++m) {
    const long double a = -2.0L * 3.141592653589793238462643383279L * m / n;
    w[m] = Cx(std::cos(a), std::sin(a));
  }
  for (size_t k = 0; k < n; ++k) {
    if (!Checked(k, n)) continue;
    Cx s = 0;
    for (size_t j = 0; j < n; ++j) s += x[j] * w[(k * j) % n];
    out[k] = s;
  }
  return out;
}

// A fixed, irregular test signal.
double Signal(int i) { return std::sin(0.37 * i * i + 1.3) + 0.25 * ((i * 7) % 5) - 0.5; }

void ExpectCplx(const TCplx& Z, double Re, double Im, double Tol, const std::string& What) {
  EXPECT_NEAR(Z.Re, Re, Tol) << What;
  EXPECT_NEAR(Z.Im, Im, Tol) << What;
}

}  // namespace

// --- Fourier transforms ------------------------------------------------------------------------------

TEST(VectorFFT, ComplexAndRealMatchTheDftForEveryLengthUpTo4096) {
  for (int n = 2; n <= 4096; n *= 2) {
    std::vector<Cx> xc(static_cast<size_t>(n)), xr(static_cast<size_t>(n));
    TVec c, r, half, back;
    c.Size(n, true);
    r.Size(n, false);
    for (int i = 0; i < n; ++i) {
      xc[static_cast<size_t>(i)] = Cx(Signal(i), Signal(i + n));
      xr[static_cast<size_t>(i)] = Cx(Signal(i), 0);
      c.SetCValues(i, {Signal(i), Signal(i + n)});
      r[i] = Signal(i);
    }
    const std::vector<Cx> yc = Dft(xc), yr = Dft(xr);
    const double tol = 1e-12 * n;
    c.FFT();
    for (int k = 0; k < n; ++k) {
      if (!Checked(static_cast<size_t>(k), static_cast<size_t>(n))) continue;
      const Cx& e = yc[static_cast<size_t>(k)];
      ExpectCplx(c.CValues(k), static_cast<double>(e.real()), static_cast<double>(e.imag()), tol, "complex " + std::to_string(n));
    }
    half.FFT(&r);
    ASSERT_TRUE(half.Complex());
    ASSERT_EQ(half.Length(), n / 2);
    for (int k = 0; k < n / 2; ++k) {
      if (!Checked(static_cast<size_t>(k), static_cast<size_t>(n))) continue;
      const Cx& e = yr[static_cast<size_t>(k)];
      ExpectCplx(half.CValues(k), static_cast<double>(e.real()), static_cast<double>(e.imag()), tol, "real " + std::to_string(n));
    }
    const Cx& nyq = yr[static_cast<size_t>(n / 2)];
    ExpectCplx(half.CReserve()[0], static_cast<double>(nyq.real()), 0, tol, "Nyquist " + std::to_string(n));
    // Back: scaled, then unscaled N times larger; the half spectrum is left as it was.
    const TCplx h1 = half.CValues(n / 2 - 1);
    back.IRealFFT(&half, false);
    ASSERT_FALSE(back.Complex());
    ASSERT_EQ(back.Length(), n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], r[i], 1e-13 * n) << n;
    EXPECT_EQ(half.CValues(n / 2 - 1).Re, h1.Re);
    back.IRealFFT(&half, true);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], n * r[i], 1e-13 * n * n) << n;
    // In place both ways.
    TVec p;
    p.Copy(&r);
    p.FFT();
    ASSERT_EQ(p.Length(), n / 2);
    EXPECT_NEAR(p.CReserve()[0].Re, static_cast<double>(nyq.real()), tol);
    p.IRealFFT(false);
    ASSERT_EQ(p.Length(), n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(p[i], r[i], 1e-13 * n) << n;
    // Complex inverse, scaled and not.
    TVec ic;
    ic.IFFT(&c, false);
    for (int i = 0; i < n; ++i) ExpectCplx(ic.CValues(i), Signal(i), Signal(i + n), 1e-13 * n, "inverse");
    ic.IFFT(&c, true);
    ExpectCplx(ic.CValues(0), n * Signal(0), n * Signal(n), 1e-13 * n * n, "unscaled inverse");
  }
}

TEST(VectorFFT, ClosedFormsAndTheTwoPointRoundTrip) {
  // A cosine of 3 periods over 16 values: 8 at bins 3 (and 13); the half spectrum shows bin 3.
  TVec x, h, back;
  x.SetLength(16);
  for (int i = 0; i < 16; ++i) x[i] = std::cos(2 * PI * 3 * i / 16);
  h.FFT(&x);
  for (int k = 0; k < 8; ++k) ExpectCplx(h.CValues(k), k == 3 ? 8 : 0, 0, 3e-14, std::to_string(k));
  // Two values: DC 3, Nyquist -1 in the reserve; the way back works.
  x.SetIt(false, {1, 2});
  h.FFT(&x);
  ASSERT_EQ(h.Length(), 1);
  EXPECT_EQ(h.CValues(0).Re, 3.0);
  EXPECT_EQ(h.CReserve()[0].Re, -1.0);
  back.IRealFFT(&h, false);
  ASSERT_EQ(back.Length(), 2);
  EXPECT_EQ(back[0], 1.0);
  EXPECT_EQ(back[1], 2.0);
  x.FFT();
  x.IRealFFT(false);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 2.0);
}

TEST(VectorFFT, LengthRulesAndMessages) {
  TVec v, s;
  v.SetLength(8);
  v.FFT();
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 4);
  v.Size(6, false);
  EXPECT_EQ(MessageOf([&] { v.FFT(); }), "Length is not power of two!");
  v.Size(1, false);
  EXPECT_EQ(MessageOf([&] { v.FFT(); }), "Length is not power of two!");
  v.Size(0, false);
  v.FFT();  // nothing
  EXPECT_FALSE(v.Complex());
  for (int n : {-3, 0, 1, 3, 6, 12}) EXPECT_FALSE(IsPowerOfTwo(n)) << n;
  for (int n : {2, 4, 1024, 1 << 30}) EXPECT_TRUE(IsPowerOfTwo(n)) << n;

  v.Size(12, false);
  s.Size(3, false);
  // Self is sized before Vec's order is checked.
  EXPECT_EQ(MessageOf([&] { s.FFT(&v); }), "Length is not power of two!");
  EXPECT_TRUE(s.Complex());
  EXPECT_EQ(s.Length(), 6);
  EXPECT_EQ(MessageOf([&] { v.FFT(&v); }), "Self = Vec");
  EXPECT_EQ(MessageOf([&] { s.IRealFFT(&v, false); }), "Vec.Complex = False");
  v.Size(4, true);
  EXPECT_EQ(MessageOf([&] { v.IRealFFT(&v, false); }), "Self = Vec");
  v.Size(3, true);
  EXPECT_EQ(MessageOf([&] { s.IRealFFT(&v, false); }), "Length is not power of two!");
  EXPECT_EQ(s.Length(), 6);
  EXPECT_EQ(MessageOf([&] { s.IFFT(&v, false); }), "Length is not power of two!");
  v.Size(4, false);
  EXPECT_EQ(MessageOf([&] { s.IFFT(&v, false); }), "Vec.Complex = False");
  EXPECT_EQ(MessageOf([&] { v.IRealFFT(false); }), "Complex = False");
}

// A view's reserve is its own: transforms of a view touch nothing of the parent beyond the view.
TEST(VectorFFT, ViewsKeepTheParentIntact) {
  TVec v;
  v.SetLength(12);
  for (int i = 0; i < 12; ++i) v[i] = 100 + i;
  v.SetSubRange(2, 8);
  for (int i = 0; i < 8; ++i) v[i] = Signal(i);
  v.FFT();
  ASSERT_EQ(v.Length(), 4);
  v.IRealFFT(false);
  ASSERT_EQ(v.Length(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], Signal(i), 1e-14);
  TVec h;
  h.FFT(&v);
  v.SetFullRange();
  EXPECT_EQ(v[0], 100.0);
  EXPECT_EQ(v[1], 101.0);
  EXPECT_EQ(v[10], 110.0);
  EXPECT_EQ(v[11], 111.0);
  // The half spectrum in a view gives its last term to the view's reserve and reads it back.
  TVec big, out;
  big.Size(6, true);
  big.SetSubRange(1, 4);
  TVec r;
  r.SetLength(8);
  for (int i = 0; i < 8; ++i) r[i] = Signal(i);
  big.FFT(&r);
  EXPECT_EQ(big.Length(), 4);
  big.SetFullRange();
  EXPECT_EQ(big.CValues(5).Re, 0.0);  // untouched after the view
  big.SetSubRange(1, 4);
  // The view's reserve was filled by the transform into it.
  out.IRealFFT(&big, false);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], Signal(i), 1e-14);
}

// --- Cosine transforms and analytic signal ----------------------------------------------------------

TEST(VectorDCT, OrthonormalPairAndMessages) {
  TVec x, y, z;
  x.SetIt(false, {1, 1, 1, 1});
  y.DCT(&x);  // orthonormal DCT-II of a constant: sqrt(N)·value in bin 0
  EXPECT_NEAR(y[0], 2.0, 1e-15);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(y[k], 0.0, 1e-15);
  x.SetLength(13);
  for (int i = 0; i < 13; ++i) x[i] = Signal(i);
  y.DCT(&x);
  z.IDCT(&y);
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(z[i], x[i], 1e-14);
  x.Size(2, true);
  EXPECT_EQ(MessageOf([&] { y.DCT(&x); }), "TVec.DCT: Vec.Complex = True");
  EXPECT_EQ(MessageOf([&] { y.DCT(&y); }), "TVec.DCT: Self = Vec");
  EXPECT_EQ(MessageOf([&] { y.IDCT(&x); }), "Vec.Complex = True");
  EXPECT_EQ(MessageOf([&] { y.IDCT(&y); }), "Self = Vec");
}

TEST(VectorHilbert, AgainstClosedFormsAndScipy) {
  TVec x, a;
  // A cosine of an integer period count gives the sine.
  x.SetLength(64);
  for (int i = 0; i < 64; ++i) x[i] = std::cos(2 * PI * 5 * i / 64);
  a.Hilbert(&x);
  ASSERT_TRUE(a.Complex());
  ASSERT_EQ(a.Length(), 64);
  for (int i = 0; i < 64; ++i) ExpectCplx(a.CValues(i), x[i], std::sin(2 * PI * 5 * i / 64), 3e-14, std::to_string(i));
  // The sequence at half the sampling frequency has no Hilbert transform: 0, not the sequence.
  for (int i = 0; i < 64; ++i) x[i] = (i % 2 == 0) ? 1 : -1;
  a.Hilbert(&x);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(a.CValues(i).Im, 0.0, 1e-15) << i;
  // scipy.signal.hilbert(x).imag for this x (scipy 1.10).
  x.SetIt(false, {0.5, -1.25, 2.0, 3.5, -0.75, 1.0, 0.25, -2.0});
  a.Hilbert(&x);
  const double want[8] = {-0.7115485194281392, -0.8017766952966369, -3.1775387770978716, 1.6856601717798214,
                          1.5865485194281392,  -0.44822330470336313, 2.3025387770978716, -0.4356601717798214};
  for (int i = 0; i < 8; ++i) ExpectCplx(a.CValues(i), x[i], want[i], 3e-14, std::to_string(i));
  x.SetIt(false, {1, 2});
  a.Hilbert(&x);  // DC and Nyquist only
  ExpectCplx(a.CValues(1), 2, 0, 0, "two values");
  x.SetLength(6);
  EXPECT_EQ(MessageOf([&] { a.Hilbert(&x); }), "Length is not power of two!");
  EXPECT_EQ(MessageOf([&] { a.Hilbert(&a); }), "Vec.Complex = True");
  x.SetLength(4);
  EXPECT_EQ(MessageOf([&] { x.Hilbert(&x); }), "Self = Vec");
}

// --- Convolution and correlations (references from numpy 1.24: convolve, correlate) ------------------

TEST(VectorConvolve, AllKindPairsAgainstNumpy) {
  TVec a, b, ca, cb, y;
  a.SetIt(false, {1, 2, -1});
  b.SetIt(false, {0.5, -3});
  ca.SetCplx({{1, 2}, {-1, 0.5}, {3, -1}});
  cb.SetCplx({{2, -1}, {0.5, 0.5}});
  y.Convolve(&a, &b);
  ASSERT_FALSE(y.Complex());
  ASSERT_EQ(y.Length(), 4);
  const double dd[4] = {0.5, -2, -6.5, 3};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(y[i], dd[i]);
  struct Case {
    TVec* X;
    TVec* H;
    std::vector<TCplx> Want;
  };
  const std::vector<Case> cases = {
      {&ca, &cb, {{4, 3}, {-2, 3.5}, {4.25, -5.25}, {2, 1}}},
      {&ca, &b, {{0.5, 1}, {-3.5, -5.75}, {4.5, -2}, {-9, 3}}},
      {&a, &cb, {{2, -1}, {4.5, -1.5}, {-1, 2}, {-0.5, -0.5}}},
  };
  for (const Case& k : cases) {
    y.Convolve(k.X, k.H);
    ASSERT_TRUE(y.Complex());
    ASSERT_EQ(y.Length(), 4);
    for (int i = 0; i < 4; ++i) ExpectCplx(y.CValues(i), k.Want[static_cast<size_t>(i)].Re, k.Want[static_cast<size_t>(i)].Im, 1e-15, std::to_string(i));
  }
  // Self as a source is refused before anything changes.
  EXPECT_EQ(MessageOf([&] { a.Convolve(&a, &cb); }), "TVec.Convolve: (Self = X) or (Self = H)");
  EXPECT_FALSE(a.Complex());
  EXPECT_EQ(a.Length(), 3);
  TVec e1, e2;
  EXPECT_EQ(MessageOf([&] { y.Convolve(&e1, &e2); }), "Value < 0");
}

TEST(VectorCorrelation, AutocorrelationsAgainstNumpy) {
  TVec r, c, y;
  r.SetIt(false, {1, -2, 3, 0.5, -1.5});
  // numpy.correlate(r, r, 'full')[4:]
  const double normal[5] = {16.5, -7.25, -2.5, 3.5, -1.5};
  y.AutoCorrNormal(&r, 5);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(y[k], normal[k]);
  y.AutoCorrBiased(&r, 3);
  ASSERT_EQ(y.Length(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(y[k], normal[k] / 5);
  y.AutoCorrUnBiased(&r, 5);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(y[k], normal[k] / (5 - k));
  c.SetCplx({{1, 1}, {2, -1}, {-0.5, 3}, {1.5, 0}});
  y.AutoCorrNormal(&c, 4);
  ASSERT_TRUE(y.Complex());
  const TCplx cz[4] = {{18.5, 0}, {-3.75, -2}, {5.5, 5}, {1.5, -1.5}};
  for (int k = 0; k < 4; ++k) ExpectCplx(y.CValues(k), cz[k].Re, cz[k].Im, 1e-15, std::to_string(k));
  EXPECT_EQ(MessageOf([&] { y.AutoCorrBiased(&r, 6); }), "TVec.AutoCorrBiased: Lags > Vec.Length");
  EXPECT_EQ(MessageOf([&] { r.AutoCorrNormal(&r, 6); }), "TVec.AutoCorrNormal: Lags > Vec.Length");
  EXPECT_EQ(MessageOf([&] { r.AutoCorrUnBiased(&r, 2); }), "TVec.AutoCorrUnBiased: Self = Vec");
}

TEST(VectorCorrelation, CrossCorrelationAgainstNumpy) {
  TVec a, b, bz, y;
  a.SetIt(false, {1, -2, 3, 0.5, -1.5});
  b.SetIt(false, {2, 0.5, -1});
  bz.SetCplx({{2, -1}, {0.5, 2}, {-1, 0.5}});
  // numpy.correlate(a, b, 'full') holds the lags -2 .. 4.
  y.CrossCorr(&a, &b, 3, -2);
  ASSERT_EQ(y.Length(), 6);
  const double dd[6] = {-1, 2.5, -2, -3, 7.75, 0.25};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(y[i], dd[i]);
  y.CrossCorr(&a, &bz, 4, -2);
  ASSERT_TRUE(y.Complex());
  const TCplx dz[7] = {{-1, -0.5}, {2.5, -1}, {-2, 3.5}, {-3, -8.25}, {7.75, 2.75}, {0.25, 3.5}, {-3, -1.5}};
  for (int i = 0; i < 7; ++i) ExpectCplx(y.CValues(i), dz[i].Re, dz[i].Im, 1e-15, std::to_string(i));
  y.CrossCorr(&a, &b, 100, 98);  // lags beyond both ends give 0
  for (int i = 0; i < 3; ++i) EXPECT_EQ(y[i], 0.0);
  EXPECT_EQ(MessageOf([&] { y.CrossCorr(&a, &b, 5, 5); }), "TVec.CrossCorr: HiLag <= LoLag");
  EXPECT_EQ(MessageOf([&] { a.CrossCorr(&a, &b, 2, 1); }), "TVec.CrossCorr: (Self = Vec1) or (Self = Vec2)");
}

// --- Goertzel ------------------------------------------------------------------------------------------

TEST(VectorGoertzel, GivesTheDftTerm) {
  TVec r, c;
  r.SetLength(100);
  c.Size(100, true);
  std::vector<Cx> xr(100), xc(100);
  for (int i = 0; i < 100; ++i) {
    r[i] = Signal(i);
    c.SetCValues(i, {Signal(i), Signal(i + 100)});
    xr[static_cast<size_t>(i)] = Cx(Signal(i), 0);
    xc[static_cast<size_t>(i)] = Cx(Signal(i), Signal(i + 100));
  }
  const std::vector<Cx> yr = Dft(xr), yc = Dft(xc);
  for (int k : {1, 7, 30, 49}) {
    r.GoertzInit(k / 100.0);
    const TCplx g = r.Goertz();
    ExpectCplx(g, static_cast<double>(yr[static_cast<size_t>(k)].real()), static_cast<double>(yr[static_cast<size_t>(k)].imag()), 1e-10, "real " + std::to_string(k));
    EXPECT_EQ(r.Goertz().Re, g.Re);  // the state is reset every time
  }
  for (int k : {3, 50, 77, 99}) {
    c.GoertzInit(k / 100.0);
    ExpectCplx(c.Goertz(), static_cast<double>(yc[static_cast<size_t>(k)].real()), static_cast<double>(yc[static_cast<size_t>(k)].imag()), 1e-10, "complex " + std::to_string(k));
  }
  // A frequency between bins: against the direct sum.
  c.GoertzInit(0.123);
  Cx s = 0;
  for (int i = 0; i < 100; ++i) s += xc[static_cast<size_t>(i)] * std::polar(1.0L, -2.0L * 3.141592653589793238L * 0.123L * i);
  ExpectCplx(c.Goertz(), static_cast<double>(s.real()), static_cast<double>(s.imag()), 1e-10, "0.123");
  EXPECT_EQ(MessageOf([&] { r.GoertzInit(0.5); }), "(not Complex) and (Freq >= 0.5)");
  c.GoertzInit(0.5);  // accepted for complex data
  EXPECT_EQ(MessageOf([&] { c.GoertzInit(1); }), "Freq >= 1)");
  EXPECT_EQ(MessageOf([&] { c.GoertzInit(0); }), "Freq <= 0)");
  TVec e;
  e.GoertzInit(0.25);
  EXPECT_EQ(e.Goertz().Re, 0.0);
  // A state made for real data does not run over complex data.
  r.GoertzInit(0.25);
  r.SetComplex(true);
  EXPECT_EQ(MessageOf([&] { r.Goertz(); }), "nspzbGoertz: state made for real data");
}

// --- Down-sampling --------------------------------------------------------------------------------------

TEST(VectorDownSample, AgainstSlicing) {
  TVec src, y, cs;
  src.SetLength(11);
  cs.Size(11, true);
  for (int i = 0; i < 11; ++i) {
    src[i] = i;
    cs.SetCValues(i, {static_cast<double>(i), -static_cast<double>(i)});
  }
  struct Case {
    int Factor, Phase;
  };
  for (const Case& k : std::vector<Case>{{1, 0}, {2, 0}, {2, 1}, {3, 2}, {5, 4}, {11, 10}, {20, 0}, {20, 15}}) {
    // Python's src[Phase::Factor]
    std::vector<double> want;
    for (int i = k.Phase; i < 11; i += k.Factor) want.push_back(i);
    y.DownSample(&src, k.Factor, k.Phase);
    ASSERT_EQ(y.Length(), static_cast<int>(want.size())) << k.Factor << " " << k.Phase;
    for (int i = 0; i < y.Length(); ++i) EXPECT_EQ(y[i], want[static_cast<size_t>(i)]);
    y.DownSample(&cs, k.Factor, k.Phase);
    ASSERT_TRUE(y.Complex());
    ASSERT_EQ(y.Length(), static_cast<int>(want.size()));
    for (int i = 0; i < y.Length(); ++i) EXPECT_EQ(y.CValues(i).Im, -want[static_cast<size_t>(i)]);
  }
  src.SetIt(false, {0, 1, 2, 3, 4});
  y.DownSample(&src, 2, 1);
  ASSERT_EQ(y.Length(), 2);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[1], 3.0);
  EXPECT_EQ(MessageOf([&] { y.DownSample(&src, 2, 2); }), "(Phase+1) >= Factor");
  EXPECT_EQ(MessageOf([&] { y.DownSample(&src, 0, 0); }), "Factor < 1");
  EXPECT_EQ(MessageOf([&] { y.DownSample(&src, 2, -1); }), "Phase < 0");
  EXPECT_EQ(MessageOf([&] { src.DownSample(&src, 2, 0); }), "Self = Src");
}

TEST(VectorPixelDownSample, UniformPairs) {
  TVec src, y, x, nx;
  src.SetLength(1000);
  x.SetLength(1000);
  for (int i = 0; i < 1000; ++i) {
    src[i] = Signal(i);
    x[i] = 5 + 0.5 * i;
  }
  y.PixelDownSample(100, &src, &x, &nx, true);
  ASSERT_EQ(y.Length(), 200);
  ASSERT_EQ(nx.Length(), 200);
  for (int c = 0; c < 100; ++c) {
    double mx = src[10 * c], mn = src[10 * c];
    for (int i = 10 * c; i < 10 * c + 10; ++i) {
      mx = std::max(mx, src[i]);
      mn = std::min(mn, src[i]);
    }
    EXPECT_EQ(y[2 * c], mx);
    EXPECT_EQ(y[2 * c + 1], mn);
  }
  EXPECT_EQ(nx[0], 5.0);
  EXPECT_EQ(nx[3], 5 + 3 * 5.0);  // X[0] + k·b/2
  // A remainder gets a last pair: 1000 values by 3 per pair (Width 333) leave 1 over.
  y.PixelDownSample(333, &src, nullptr, nullptr, true);
  ASSERT_EQ(y.Length(), 2 * 333 + 2);
  EXPECT_EQ(y[y.Length() - 2], src[999]);
  EXPECT_EQ(y[y.Length() - 1], src[999]);
  // b <= 2, and Width 0 or below, copy.
  for (int w : {400, 0, -5}) {
    y.PixelDownSample(w, &src, &x, &nx, true);
    ASSERT_EQ(y.Length(), 1000) << w;
    EXPECT_EQ(y[17], src[17]);
    EXPECT_EQ(nx[17], x[17]);
  }
  // Self as its own source.
  TVec s;
  s.Copy(&src);
  s.PixelDownSample(100, &s, nullptr, nullptr, true);
  ASSERT_EQ(s.Length(), 200);
  EXPECT_EQ(s[0], std::max({src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9]}));
  EXPECT_EQ(s[199], std::min({src[990], src[991], src[992], src[993], src[994], src[995], src[996], src[997], src[998], src[999]}));
  src.Size(4, true);
  EXPECT_EQ(MessageOf([&] { y.PixelDownSample(1, &src, nullptr, nullptr, true); }), "Src.Complex = True");
}

TEST(VectorPixelDownSample, XYPairsInXOrderWithinBounds) {
  TVec src, y, x, nx;
  // X in [0, 99] unevenly spaced (denser at the start); Y a known ramp, so block extrema are known.
  src.SetLength(100);
  x.SetLength(100);
  for (int i = 0; i < 100; ++i) {
    x[i] = i * i / 100.0;
    src[i] = (i % 2 == 0) ? i : -i;
  }
  y.PixelDownSample(10, &src, &x, &nx, false);  // b = 10: at most 20 values
  ASSERT_EQ(y.Length(), nx.Length());
  ASSERT_LE(y.Length(), 20);
  ASSERT_EQ(y.Length() % 2, 0);
  const double step = 98.01 / 20;
  for (int p = 0; p < y.Length() / 2; ++p) {
    // Each pair is the max and min of the values whose X lies in its interval [NX[2p], NX[2p] + 2 step).
    const double lo = nx[2 * p];
    EXPECT_NEAR(nx[2 * p + 1], lo + step, 1e-12);
    // The last X belongs to the last interval.
    const bool last = p == y.Length() / 2 - 1;
    double mx = -1e300, mn = 1e300;
    for (int i = 0; i < 100; ++i)
      if (x[i] >= lo - 1e-12 && (x[i] < lo + 2 * step - 1e-12 || (last && i == 99))) {
        mx = std::max(mx, src[i]);
        mn = std::min(mn, src[i]);
      }
    EXPECT_EQ(y[2 * p], mx) << p;
    EXPECT_EQ(y[2 * p + 1], mn) << p;
    if (p > 0) {
      EXPECT_GT(nx[2 * p], nx[2 * p - 1]);
    }
  }
  // Constant X: one pair at that X.
  for (int i = 0; i < 100; ++i) x[i] = 7;
  y.PixelDownSample(10, &src, &x, &nx, false);
  ASSERT_EQ(y.Length(), 2);
  EXPECT_EQ(y[0], 98.0);
  EXPECT_EQ(y[1], -99.0);
  EXPECT_EQ(nx[0], 7.0);
  EXPECT_EQ(nx[1], 7.0);
  // Width 0: a copy.
  y.PixelDownSample(0, &src, &x, &nx, false);
  EXPECT_EQ(y.Length(), 100);
  EXPECT_EQ(nx.Length(), 100);
  TVec shortX;
  shortX.SetLength(99);
  EXPECT_EQ(MessageOf([&] { y.PixelDownSample(10, &src, nullptr, &nx, false); }), "(X = nil) or (NX = nil)");
  EXPECT_EQ(MessageOf([&] { y.PixelDownSample(10, &src, &shortX, &nx, false); }), "Index+Len > Src.Length");
  shortX.SetLength(101);
  EXPECT_EQ(MessageOf([&] { y.PixelDownSample(10, &src, &shortX, &nx, false); }), "SrcX.Length <> SrcY.Length");
}
