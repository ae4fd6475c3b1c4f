// Tones, triangles and the elementary block routines of SignalUtils, against closed forms.

#include "routines/SignalUtilsTones.h"

#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a tone state over blocks of the given sizes and answers all samples.
std::vector<TCplx> ToneBlocks(TToneState& S, bool Complex, const std::vector<int>& Sizes) {
  std::vector<TCplx> out;
  TVec v;
  for (int n : Sizes) {
    v.Size(n, Complex);
    Tone(&v, S);
    for (int k = 0; k < n; ++k) out.push_back(Complex ? v.CValues()[k] : TCplx{v.Values()[k], 0});
  }
  return out;
}

}  // namespace

TEST(Wrapping, CircularFrequencyAndPhase) {
  struct Case {
    double F;
    bool Signed;
    double Expected;
  };
  const Case cases[] = {{0.75, true, -0.25}, {0.75, false, 0.25}, {0.5, true, -0.5}, {-0.5, true, 0.5},
                        {1.0, false, 0.0},   {1.25, true, 0.25},  {-0.75, true, 0.25}, {-0.2, false, 0.2},
                        {0.3, true, 0.3}};
  for (const Case& c : cases) EXPECT_NEAR(CircularFrequency(c.F, c.Signed), c.Expected, 1e-15) << c.F;
  EXPECT_NEAR(CircularPhase(-PI / 2), 3 * PI / 2, 1e-15);
  EXPECT_EQ(CircularPhase(TWOPI), 0.0);
  EXPECT_EQ(CircularPhase(0), 0.0);
  EXPECT_NEAR(CircularPhase(-5 * TWOPI - 1), TWOPI - 1, 1e-12);
  EXPECT_NEAR(CircularPhase(7 * TWOPI + 1), 1, 1e-12);
  for (double p : {-1e-17, -TWOPI, -3 * TWOPI, 1e6, -1e25}) {
    const double w = CircularPhase(p);
    EXPECT_TRUE(w >= 0 && w < TWOPI) << p;
  }
}

// Sampled sines: M*sin(2*pi*f*k + phase), over block borders of odd and even sizes.
TEST(Tone, RealTonesAreSampledSinesAcrossBlocks) {
  struct Case {
    double F, Expected;  // given and effective frequency
  };
  for (const Case& c : {Case{0.1, 0.1}, Case{1.25, 0.25}, Case{0.75, 0.25}, Case{-0.3, 0.3}, Case{0.0123, 0.0123}}) {
    TToneState s;
    ToneInit(c.F, 0.7, 2.5, s, false);
    EXPECT_FALSE(s.Constant);
    const auto got = ToneBlocks(s, false, {50, 1, 33, 16});
    for (size_t k = 0; k < got.size(); ++k)
      ASSERT_NEAR(got[k].Re, 2.5 * std::sin(TWOPI * c.Expected * k + 0.7), 3e-12) << c.F << " k=" << k;
  }
}

TEST(Tone, TwoBlocksEqualOneBlock) {
  TToneState a, b;
  ToneInit(0.0371, 1.1, 1, a, true);
  ToneInit(0.0371, 1.1, 1, b, true);
  const auto whole = ToneBlocks(a, true, {100});
  const auto split = ToneBlocks(b, true, {50, 50});
  for (size_t k = 0; k < whole.size(); ++k) {
    EXPECT_NEAR(whole[k].Re, split[k].Re, 5e-14);
    EXPECT_NEAR(whole[k].Im, split[k].Im, 5e-14);
  }
}

TEST(Tone, ComplexTonesAndNegativeFrequencies) {
  // M*exp(i*(2*pi*|f|*k + phase - pi/2)), conjugated for a negative wrapped frequency (0.75 is -0.25):
  // the real part is the real tone either way.
  for (double f : {0.2, 0.75, -0.1}) {
    TToneState s;
    ToneInit(f, 0.3, 1.5, s, true);
    const double w = CircularFrequency(f, true);
    EXPECT_EQ(s.NegativeFrequency, w < 0);
    const auto got = ToneBlocks(s, true, {7, 30});
    for (size_t k = 0; k < got.size(); ++k) {
      const double p = TWOPI * std::fabs(w) * k + 0.3 - PI / 2;
      ASSERT_NEAR(got[k].Re, 1.5 * std::cos(p), 1e-12) << f << " " << k;
      ASSERT_NEAR(got[k].Im, (w < 0 ? -1.5 : 1.5) * std::sin(p), 1e-12) << f << " " << k;
    }
  }
}

// The constant cases keep the magnitude, and 0.5 alternates, also across an odd block.
TEST(Tone, ConstantTonesKeepMagnitudeAndAlternation) {
  for (double f : {0.0, 0.5, -0.5, 1.0, 1.5}) {
    for (bool complex : {false, true}) {
      TToneState s;
      ToneInit(f, 0.4, 3, s, complex);
      EXPECT_TRUE(s.Constant) << f;
      const double w = CircularFrequency(f, complex);
      const auto got = ToneBlocks(s, complex, {3, 4});
      for (size_t k = 0; k < got.size(); ++k) {
        const double p = TWOPI * std::fabs(w) * k + 0.4 - PI / 2;
        ASSERT_NEAR(got[k].Re, 3 * std::cos(p), 1e-12) << f << " " << k;
        if (complex) {
          ASSERT_NEAR(got[k].Im, (w < 0 ? -3 : 3) * std::sin(p), 1e-12) << f << " " << k;
        }
      }
    }
  }
}

TEST(Tone, ChecksLeaveTheStateAlone) {
  TToneState s;
  TVec v;
  v.SetLength(4);
  EXPECT_EQ(MessageOf([&] { Tone(&v, s); }), "not ToneState.Initialized");
  ToneInit(0.1, 0, 1, s, false);
  TVec empty;
  EXPECT_EQ(MessageOf([&] { Tone(&empty, s); }), "Tone: Dst.Length = 0!");
  TVec c;
  c.Size(4, true);
  EXPECT_EQ(MessageOf([&] { Tone(&c, s); }), "Dst.Complex <> ToneState.Complex");
  // A state marked initialised whose generator was never set up.
  TToneState forged;
  forged.Initialized = true;
  EXPECT_EQ(MessageOf([&] { Tone(&v, forged); }), "ToneState not initialized!");
  // The failed calls did not advance the wave.
  Tone(&v, s);
  EXPECT_NEAR(v[0], 0.0, 3e-15);
  EXPECT_NEAR(v[1], std::sin(TWOPI * 0.1), 3e-15);
}

// The triangle, piecewise linear: from +M at phase 0 down to -M at pi + Asym, back up at 2*pi.
double TriangleRef(double theta, double asym) {
  theta = std::fmod(theta, TWOPI);
  if (theta < 0) theta += TWOPI;
  const double fall = PI + asym;
  return theta < fall ? 1 - 2 * theta / fall : -1 + 2 * (theta - fall) / (TWOPI - fall);
}

// TonePhase is the phase of the next sample: a tone started again from it (with the same frequency)
// continues the samples exactly, for real, complex, negative and constant frequencies; with a new
// frequency the wave goes on without a jump: the next sample is M sin(that phase).
TEST(Tone, PhaseOfTheNextSampleContinuesTheWave) {
  for (double f : {0.13, 0.75, -0.2, 0.0, 0.5}) {
    for (bool complex : {false, true}) {
      SCOPED_TRACE(std::to_string(f) + (complex ? " complex" : " real"));
      TToneState a, b;
      ToneInit(f, 0.4, 2, a, complex);
      ToneInit(f, 0.4, 2, b, complex);
      ToneBlocks(a, complex, {9});
      const auto want = ToneBlocks(a, complex, {6});
      ToneBlocks(b, complex, {9});
      const double phase = TonePhase(b);
      EXPECT_GE(phase, 0);
      EXPECT_LT(phase, TWOPI);
      ToneInit(f, phase, 2, b, complex);
      const auto got = ToneBlocks(b, complex, {6});
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].Re, want[k].Re, 1e-12) << k;
        EXPECT_NEAR(got[k].Im, want[k].Im, 1e-12) << k;
      }
      // The real tone at this point of the wave: 2 sin(2 pi |f| 9 + 0.4).
      EXPECT_NEAR(2 * std::sin(phase), 2 * std::sin(TWOPI * CircularFrequency(f, false) * 9 + 0.4), 1e-12);
    }
  }
  TToneState fresh;
  ExpectRaise([&] { TonePhase(fresh); }, "not ToneState.Initialized");
}

// The same for the triangle wave: restarted from TriangleTonePhase it continues exactly.
TEST(Triangle, PhaseOfTheNextSampleContinuesTheWave) {
  for (double f : {0.07, -0.2}) {
    for (bool complex : {false, true}) {
      if (f < 0 && !complex) continue;
      SCOPED_TRACE(std::to_string(f) + (complex ? " complex" : " real"));
      TTriangleState a, b;
      TriangleToneInit(f, 1, 1.5, 0.5, a, complex);
      TriangleToneInit(f, 1, 1.5, 0.5, b, complex);
      TVec va, vb;
      va.Size(11, complex);
      vb.Size(11, complex);
      TriangleTone(&va, a);
      TriangleTone(&vb, b);
      TriangleTone(&va, a);
      TriangleToneInit(f, TriangleTonePhase(b), 1.5, 0.5, b, complex);
      TriangleTone(&vb, b);
      for (int k = 0; k < va.DoubleCount(); ++k) EXPECT_NEAR(vb.Values()[k], va.Values()[k], 1e-12) << k;
    }
  }
}

TEST(Triangle, ShapesAcrossBlocks) {
  struct Case {
    double F, Phase, Asym;
  };
  for (const Case& c : {Case{0.1, 0, 0}, Case{0.05, 1, PI / 2}, Case{0.125, 0.5, PI}, Case{0.07, 2, -PI},
                        Case{1.2, -1, 0.3}}) {
    for (bool complex : {false, true}) {
      TTriangleState s;
      TriangleToneInit(c.F, c.Phase, 2, c.Asym, s, complex);
      const double w = CircularFrequency(c.F, complex), ph = CircularPhase(c.Phase);
      TVec v;
      int k0 = 0;
      for (int n : {13, 20}) {
        v.Size(n, complex);
        TriangleTone(&v, s);
        for (int j = 0; j < n; ++j) {
          const double theta = ph + TWOPI * w * (k0 + j);
          const double re = complex ? v.CValues()[j].Re : v.Values()[j];
          ASSERT_NEAR(re, 2 * TriangleRef(theta, c.Asym), 1e-9) << c.F << " " << k0 + j;
          if (complex) {
            ASSERT_NEAR(v.CValues()[j].Im, 2 * TriangleRef(theta - PI / 2, c.Asym), 1e-9);
          }
        }
        k0 += n;
      }
    }
  }
}

TEST(Triangle, SymmetricWaveValuesAndChecks) {
  // Period 8, symmetric: 1, 0.5, 0, -0.5, -1, -0.5, 0, 0.5.
  TTriangleState s;
  TriangleToneInit(0.125, 0, 1, 0, s, false);
  TVec v;
  v.SetLength(8);
  TriangleTone(&v, s);
  const double expected[] = {1, 0.5, 0, -0.5, -1, -0.5, 0, 0.5};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(v[k], expected[k], 1e-14) << k;
  EXPECT_NE(MessageOf([&] { TriangleToneInit(0.1, 0, 1, 4, s, false); }), "");
  TTriangleState fresh;
  EXPECT_EQ(MessageOf([&] { TriangleTone(&v, fresh); }), "not ToneState.Initialized");
  TVec c;
  c.Size(2, true);
  EXPECT_EQ(MessageOf([&] { TriangleTone(&c, s); }), "Dst.Complex <> ToneState.Complex");
}

// Central differences are exact for quadratics: x = t^2 gives 2*t one sample back.
TEST(Differentiate, QuadraticAcrossBlocksOfAnySize) {
  const double dt = 0.5;
  auto x = [&](int k) { return (k * dt) * (k * dt); };
  TDiffState s;
  s.S2 = TCplx{x(-2), 0};
  s.S1 = TCplx{x(-1), 0};
  TVec src, dst;
  int k0 = 0;
  for (int n : {1, 5, 1, 2, 9}) {
    src.SetLength(n);
    for (int j = 0; j < n; ++j) src[j] = x(k0 + j);
    EXPECT_EQ(Differentiate(&src, &dst, s, dt), &src);
    ASSERT_EQ(dst.Length(), n);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(dst[j], 2 * (k0 + j - 1) * dt, 1e-12) << k0 + j;
    k0 += n;
  }
}

TEST(Differentiate, RampFromRestInPlaceAndComplex) {
  // A ramp of slope 1 per sample from a zero state: 0.5, 1, then 1 from the third sample on.
  TVec v;
  v.SetIt(false, {0, 1, 2, 3, 4});
  TDiffState s;
  Differentiate(&v, &v, s, 1);
  const double expected[] = {0, 0.5, 1, 1, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], expected[k]);
  TVec c, d;
  c.SetCplx({{0, 0}, {1, -2}, {2, -4}, {3, -6}});
  TDiffState cs;
  Differentiate(&c, &d, cs, 1);
  ASSERT_TRUE(d.Complex());
  EXPECT_EQ(d.CValues()[3].Re, 1.0);
  EXPECT_EQ(d.CValues()[3].Im, -2.0);
}

// Simpson's rule is exact for cubics: with the state holding the signal before 0,
// y[k] = (F(t[k]) + F(t[k-1]) - F(t[-1]) - F(t[-2])) / 2 for F the antiderivative.
TEST(Integrate, CubicAcrossBlocksOfAnySize) {
  const double dt = 0.25;
  auto x = [&](int k) {
    const double t = k * dt;
    return t * t * t - 2 * t + 1;
  };
  auto F = [&](int k) {
    const double t = k * dt;
    return t * t * t * t / 4 - t * t + t;
  };
  TIntegrateState s;
  s.X2 = TCplx{x(-2), 0};
  s.X1 = TCplx{x(-1), 0};
  TVec src, dst;
  int k0 = 0;
  for (int n : {1, 1, 6, 3, 10}) {
    src.SetLength(n);
    for (int j = 0; j < n; ++j) src[j] = x(k0 + j);
    Integrate(&src, &dst, s, dt);
    for (int j = 0; j < n; ++j) {
      const int k = k0 + j;
      ASSERT_NEAR(dst[j], (F(k) + F(k - 1) - F(-1) - F(-2)) / 2, 1e-12) << k;
    }
    k0 += n;
  }
  TVec empty;
  Integrate(&empty, &dst, s, dt);
  EXPECT_EQ(dst.Length(), 0);
}

TEST(Multiplex, InterleavesAndDemultiplexRecovers) {
  TVec left, right, both;
  left.SetIt(false, {1, 2, 3});
  right.SetIt(false, {-1, -2, -3});
  Multiplex(&left, &both, 2, 0);
  Multiplex(&right, &both, 2, 1);
  const double expected[] = {1, -1, 2, -2, 3, -3};
  ASSERT_EQ(both.Length(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(both[k], expected[k]);
  TVec back;
  Demultiplex(&both, &back, 2, 1);
  ASSERT_EQ(back.Length(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], right[k]);
  // Complex, three channels, a length that is not a multiple of the count, in place.
  const auto z = CplxNoise(11, 3);
  TVec c;
  c.SetCplx(z);
  Demultiplex(&c, &c, 3, 2);
  ASSERT_EQ(c.Length(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.CValues()[i].Re, z[2 + 3 * i].Re);
    EXPECT_EQ(c.CValues()[i].Im, z[2 + 3 * i].Im);
  }
}

TEST(Multiplex, ChannelChecks) {
  TVec a, b;
  a.SetIt(false, {1, 2});
  for (auto [count, number, msg] : {std::tuple{2, 2, "ChannelNumber > ChannelCount-1"},
                                    std::tuple{2, -1, "ChannelNumber < 0"}, std::tuple{0, 0, "ChannelCount < 1"}}) {
    EXPECT_EQ(MessageOf([&] { Multiplex(&a, &b, count, number); }), msg);
    EXPECT_EQ(MessageOf([&] { Demultiplex(&a, &b, count, number); }), msg);
  }
  EXPECT_EQ(b.Length(), 0);
}

TEST(RemoveDC, RangesRealAndComplex) {
  TVec v;
  v.SetIt(false, {5, 1, 2, 3, 9});
  RemoveDC(&v, 1, 3);
  const double expected[] = {5, -1, 0, 1, 9};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], expected[k]);
  TVec c;
  c.SetCplx({{1, 2}, {3, 6}});
  RemoveDC(&c, 0, -1);
  EXPECT_EQ(c.CValues()[0].Re, -1.0);
  EXPECT_EQ(c.CValues()[1].Im, 2.0);
  EXPECT_EQ(MessageOf([&] { RemoveDC(&v, 3, 3); }), "(Index + Len) > Src.Length");
  EXPECT_EQ(MessageOf([&] { RemoveDC(&v, -1, 2); }), "Index < 0");
  EXPECT_EQ(v[0], 5.0);
}

// Long blocks (the running sums and their tail): offsets plus eighths that cancel in pairs, whose sums
// are exact in any order, so the mean is the offset exactly and what remains the eighths.
TEST(RemoveDC, LongBlocksLeaveExactlyTheDeviations) {
  for (int n : {16, 17, 1000, 1001}) {
    SCOPED_TRACE(n);
    auto deviation = [n](int k, double sign) {
      if (k == n - 1 && n % 2) return 0.0;  // the one without a partner
      return sign * (k / 2 % 19) / 8.0 * (k % 2 ? -1 : 1);
    };
    TVec v, c;
    v.Size(n, false);
    c.Size(n, true);
    for (int k = 0; k < n; ++k) {
      v.Values()[k] = 7 + deviation(k, 1);
      c.CValues()[k] = TCplx{-3 + deviation(k, 1), 5 + deviation(k, -1)};
    }
    RemoveDC(&v, 0, -1);
    RemoveDC(&c, 0, -1);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(v.Values()[k], deviation(k, 1)) << k;
      ASSERT_EQ(c.CValues()[k].Re, deviation(k, 1)) << k;
      ASSERT_EQ(c.CValues()[k].Im, deviation(k, -1)) << k;
    }
  }
}

TEST(Hilbert, CosineGivesSineAndTheEdgesGiveNothing) {
  // 3 periods of a cosine over 32 samples, plus DC and the alternating term, which have no quadrature.
  TVec v;
  v.SetLength(32);
  for (int k = 0; k < 32; ++k) v[k] = std::cos(TWOPI * 3 * k / 32) + 2 + ((k % 2) ? -0.5 : 0.5);
  const std::vector<double> x(v.Values(), v.Values() + 32);
  EXPECT_EQ(Hilbert(&v), &v);
  ASSERT_TRUE(v.Complex());
  ASSERT_EQ(v.Length(), 32);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(v.CValues()[k].Re, x[k]);
    EXPECT_NEAR(v.CValues()[k].Im, std::sin(TWOPI * 3 * k / 32), 1e-13) << k;
  }
  EXPECT_EQ(MessageOf([&] { Hilbert(&v); }), "Complex = True");
  TVec odd;
  odd.SetLength(6);
  EXPECT_EQ(MessageOf([&] { Hilbert(&odd); }), "Length is not power of two!");
  EXPECT_FALSE(odd.Complex());
}
