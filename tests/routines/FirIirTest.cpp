// Streaming FIR and IIR filters against references of the same coefficients.

#include "routines/LinearSystems.h"
#include "routines/SignalUtils.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reference by definition: zero-stuff by up, convolve term by term, keep every down-th value.
std::vector<TCplx> RefUpFirDown(const std::vector<TCplx>& h, const std::vector<TCplx>& x, int up, int down) {
  std::vector<TCplx> u(x.size() * up, TCplx{0, 0});
  for (size_t k = 0; k < x.size(); ++k) u[k * up] = x[k];
  std::vector<TCplx> y;
  for (size_t m = 0; m < u.size(); m += down) {
    TCplx acc{0, 0};
    for (size_t j = 0; j < h.size() && j <= m; ++j) {
      const TCplx p = RefMul(h[j], u[m - j]);
      acc = TCplx{acc.Re + p.Re, acc.Im + p.Im};
    }
    y.push_back(acc);
  }
  return y;
}

void SetKind(TVec& v, bool complex, size_t n, uint32_t seed) {
  if (complex)
    SetCplx(v, CplxNoise(n, seed));
  else
    SetReal(v, Noise(n, seed));
}

std::vector<TCplx> AsCplx(const TVec& v) { return v.Complex() ? CplxOf(v) : Widen(RealOf(v)); }

// Filters x through a fresh state in blocks of the given lengths (cycled) and joins the outputs.
TVec* StreamFir(TVec& taps, TVec& x, int up, int down, const std::vector<int>& blocks, TVec& out) {
  TFirState st;
  FirInit(&taps, st, x.Complex(), up, 0, down, 0);
  TVec src, dst;
  std::vector<TCplx> joined;
  int at = 0;
  for (size_t b = 0; at < x.Length(); ++b) {
    const int len = std::min(blocks[b % blocks.size()], x.Length() - at);
    src.Size(len, x.Complex());
    src.Copy(&x, at, 0, len);
    FirFilter(&src, &dst, st);
    const auto part = AsCplx(dst);
    joined.insert(joined.end(), part.begin(), part.end());
    at += len;
  }
  FirFree(st);
  SetCplx(out, joined);
  return &out;
}

struct FirCase {
  bool tapsComplex, dataComplex;
  int up, down;
};

class FirKinds : public ::testing::TestWithParam<FirCase> {};

// Reference: the up-filter-down definition above. Blocks of 37 and 50 split across the down
// factor's phase, so the kernel must carry the leftover from block to block.
TEST_P(FirKinds, StreamEqualsReferenceAndSplitEqualsOneCall) {
  const FirCase c = GetParam();
  TVec taps, x, whole, split;
  SetKind(taps, c.tapsComplex, 21, 5);
  SetKind(x, c.dataComplex, 300, 6);
  StreamFir(taps, x, c.up, c.down, {300}, whole);
  StreamFir(taps, x, c.up, c.down, {37, 50, 1, 12}, split);
  const auto ref = RefUpFirDown(AsCplx(taps), AsCplx(x), c.up, c.down);
  ExpectNear(CplxOf(whole), ref, 1e-12);
  const auto a = CplxOf(whole), b = CplxOf(split);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Re, b[i].Re);
    EXPECT_EQ(a[i].Im, b[i].Im);
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, FirKinds,
                         ::testing::Values(FirCase{false, false, 1, 1}, FirCase{true, false, 1, 1},
                                           FirCase{false, true, 1, 1}, FirCase{true, true, 1, 1},
                                           FirCase{false, false, 3, 2}, FirCase{true, true, 2, 5},
                                           FirCase{false, true, 1, 3}, FirCase{true, false, 4, 1}),
                         [](const auto& info) {
                           const FirCase& c = info.param;
                           return std::string(c.tapsComplex ? "z" : "d") + (c.dataComplex ? "z" : "d") + "Up" +
                                  std::to_string(c.up) + "Down" + std::to_string(c.down);
                         });

TEST(FirFilter, OutputCountsAndEmptyBlocks) {
  TVec taps, src, dst;
  SetReal(taps, Noise(8, 1));
  TFirState st;
  FirInit(&taps, st, false, 3, 0, 2, 0);
  SetReal(src, Noise(100, 2));
  FirFilter(&src, &dst, st);
  EXPECT_EQ(dst.Length(), 150);
  src.SetLength(0);
  dst.SetLength(4);
  FirFilter(&src, &dst, st);
  EXPECT_EQ(dst.Length(), 0);
  // An odd block with DownSample 2: one output more or less, carried on, never written past Dst.
  SetReal(src, Noise(7, 3));
  FirFilter(&src, &dst, st);
  EXPECT_EQ(dst.Length(), 11);  // positions 0, 2, ... 20 of the 21 up-sampled values
  FirFilter(&src, &dst, st);
  EXPECT_EQ(dst.Length(), 10);
  FirFree(st);
  EXPECT_FALSE(st.Initialized);
}

TEST(FirFilter, InPlaceAndComplexOutputOfComplexTaps) {
  TVec taps, x, ref;
  SetCplx(taps, CplxNoise(5, 1));
  SetReal(x, Noise(40, 2));
  ref.Copy(&x);
  TFirState a, b;
  FirInit(&taps, a, false, 1, 0, 1, 0);
  FirInit(&taps, b, false, 1, 0, 1, 0);
  TVec out;
  FirFilter(&ref, &out, a);
  FirFilter(&x, &x, b);  // Src = Dst, real in, complex out
  ASSERT_TRUE(x.Complex());
  ExpectNear(CplxOf(x), CplxOf(out), 0);
  FirFree(a);
  FirFree(b);
}

TEST(FirFilter, InitChecksAndReinit) {
  TVec taps, empty, src, dst;
  SetReal(taps, {1, 2, 3});
  TFirState st;
  ExpectRaise([&] { FirInit(&empty, st, false, 1, 0, 1, 0); }, "FIRTaps.Length = 0");
  ExpectRaise([&] { FirInit(&taps, st, false, 0, 0, 1, 0); }, "(DownSample < 1) or (UpSample < 1)");
  ExpectRaise([&] { FirInit(&taps, st, false, 2, 0, 0, 0); }, "(DownSample < 1) or (UpSample < 1)");
  SetReal(src, {1, 0, 0});
  ExpectRaise([&] { FirFilter(&src, &dst, st); }, "First.Initialized = false");

  FirInit(&taps, st, false, 1, 0, 1, 0);
  FirFilter(&src, &dst, st);
  // A failing re-init (bad phase) leaves the live record as it was.
  EXPECT_THROW(FirInit(&taps, st, false, 2, 5, 1, 0), Exception);
  ASSERT_TRUE(st.Initialized);
  SetReal(src, {0, 0, 0});
  FirFilter(&src, &dst, st);
  EXPECT_EQ(RealOf(dst), (std::vector<double>{0, 0, 0}));  // the impulse has passed
  // Re-init of a live record: released, started from a zero delay line.
  FirInit(&taps, st, false, 1, 0, 1, 0);
  SetReal(src, {1, 0, 0});
  FirFilter(&src, &dst, st);
  EXPECT_EQ(RealOf(dst), (std::vector<double>{1, 2, 3}));
  SetCplx(src, {{1, 0}});
  ExpectRaise([&] { FirFilter(&src, &dst, st); }, "Src.Complex <> ComplexData");
  FirFree(st);
}

// Closed form of the centred convolution: y[i] = sum h[k] x[i + T div 2 - k].
TEST(FirFilter, OneCallIsCentred) {
  TVec taps, x;
  SetReal(taps, {1, 2, 3, 2, 1});
  std::vector<double> impulse(12, 0.0);
  impulse[6] = 1;
  SetReal(x, impulse);
  FirFilter(&x, &taps, 1, 1);
  EXPECT_EQ(RealOf(x), (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0}));

  const auto n = Noise(30, 4), h = Noise(6, 5);
  SetReal(x, n);
  SetReal(taps, h);
  FirFilter(&x, &taps, 1, 1);
  for (int i = 0; i < 30; ++i) {
    double ref = 0;
    for (int k = 0; k < 6; ++k) {
      const int j = i + 3 - k;
      if (j >= 0 && j < 30) ref += h[k] * n[j];
    }
    EXPECT_NEAR(x[i], ref, 1e-14);
  }
}

TEST(FirFilter, OneCallMultiRateKeepsTheOutputsOfItsInputs) {
  TVec taps, x;
  SetReal(taps, Noise(9, 1));
  const auto n = Noise(40, 2);
  SetReal(x, n);
  FirFilter(&x, &taps, 1, 4);
  ASSERT_EQ(x.Length(), 10);
  // Down by 4 from the zero-padded signal, starting (9 div 4) div 2 = 1 output in.
  const auto full = RefUpFirDown(Widen(Noise(9, 1)), [&] {
    auto p = Widen(n);
    p.resize(49, TCplx{0, 0});
    return p;
  }(), 1, 4);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(x[i], full[i + 1].Re, 1e-14);
}

// The one-call filter keeps outputs offset .. offset+keep-1 of the zero-padded signal, with offset
// (up * taps / down) div 2 and keep the outputs of its own inputs: checked against the definition
// for every kind of taps and data, rates, and data shorter than the offset.
TEST(FirFilter, OneCallMatchesTheZeroPaddedDefinition) {
  struct TCase {
    bool tapsComplex, dataComplex;
    int taps, n, up, down;
  };
  const TCase cases[] = {{false, false, 64, 3000, 1, 1}, {true, false, 17, 500, 1, 1},
                         {false, true, 17, 500, 1, 3},   {true, true, 9, 301, 2, 1},
                         {false, false, 65, 20, 1, 8},   {false, false, 33, 5, 3, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "taps " << c.taps << " n " << c.n << " up " << c.up << " down "
                                    << c.down << " complex " << c.tapsComplex << c.dataComplex);
    TVec taps, x;
    SetKind(taps, c.tapsComplex, c.taps, 3);
    SetKind(x, c.dataComplex, c.n, 4);
    auto padded = AsCplx(x);
    padded.resize(static_cast<size_t>(c.n + c.taps), TCplx{0, 0});
    const auto full = RefUpFirDown(AsCplx(taps), padded, c.up, c.down);
    const int keep = static_cast<int>((int64_t(c.n) * c.up + c.down - 1) / c.down);
    const size_t offset = static_cast<size_t>(c.up * c.taps / c.down / 2);
    std::vector<TCplx> expected(static_cast<size_t>(keep), TCplx{0, 0});
    for (size_t i = 0; i < expected.size() && offset + i < full.size(); ++i) expected[i] = full[offset + i];
    FirFilter(&x, &taps, c.up, c.down);
    EXPECT_EQ(x.Complex(), c.tapsComplex || c.dataComplex);
    ExpectNear(AsCplx(x), expected, 1e-12);
  }
}

// References: GNU Octave 8, filter(b, a, x) with b = [0.2 0.3 0.1], a = [1 -0.5 0.25],
// x = [1 0 0 0 0 0 2 -1 0.5 3].
const std::vector<double> kB{0.2, 0.3, 0.1}, kA{1, -0.5, 0.25};
const std::vector<double> kX{1, 0, 0, 0, 0, 0, 2, -1, 0.5, 3};
const std::vector<double> kOctaveY{0.2,          0.4,    0.25, 0.024999999999999994, -0.05, -0.03125,
                                   0.396875,     0.60625, 0.20390624999999998, 0.600390625};
// Zero-phase as this library defines it, in Octave: pad to round(1.1 n) with zeros,
// [y1, zf] = filter(b, a, xp); y2 = filter(b, a, fliplr(y1), zf); fliplr(y2)(1:n).
const std::vector<double> kOctaveZeroPhase{0.26909814834594725,  0.17488986968994141,  0.013387145996093745,
                                           -0.042785186767578122, 0.070881042480468781, 0.26040283203125003,
                                           0.31853149414062498,  0.28920166015625004,  0.43083984375000006,
                                           0.67471679687500008};

TEST(IirFilter, RealAgainstOctaveAndSplitBlocks) {
  TVec num, den, x, y;
  SetReal(num, kB);
  SetReal(den, kA);
  TIirState st;
  IirInit(&num, &den, st, false);
  SetReal(x, kX);
  IirFilter(&x, &y, st);
  const auto whole = RealOf(y);
  for (size_t i = 0; i < kX.size(); ++i) EXPECT_NEAR(whole[i], kOctaveY[i], 1e-15);
  IirFree(st);

  IirInit(&num, &den, st, false);
  std::vector<double> joined;
  for (auto [from, len] : {std::pair{0, 3}, {3, 1}, {4, 6}}) {
    SetReal(x, Slice(kX, from, len));
    IirFilter(&x, &y, st);
    const auto part = RealOf(y);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, whole);
  IirFree(st);
}

// Reference: Octave, filter([1+0.5i, -0.25i], [1, -0.3+0.2i], [1, 1i, -2, 0.5-0.5i, 0, 3]).
TEST(IirFilter, ComplexKindsAgainstOctave) {
  const std::vector<TCplx> ref{{1, 0.5}, {-0.1, 0.7}, {-1.64, -0.77}, {0.104, 0.347}, {-0.0244, -0.0417},
                               {2.98434, 1.49237}};
  TVec taps, x, y;
  SetCplx(taps, {{1, 0.5}, {0, -0.25}, {1, 0}, {-0.3, 0.2}});
  TIirState st;
  IirInit(&taps, st, true);
  SetCplx(x, {{1, 0}, {0, 1}, {-2, 0}, {0.5, -0.5}, {0, 0}, {3, 0}});
  IirFilter(&x, &y, st);
  ExpectNear(CplxOf(y), ref, 1e-12);
  IirFree(st);

  // Complex taps on real data: the same as on complex data with zero imaginary parts.
  TIirState rd;
  IirInit(&taps, rd, false);
  SetReal(x, {1, 0, -2, 0.5});
  IirFilter(&x, &y, rd);
  TIirState cd;
  IirInit(&taps, cd, true);
  TVec xc, yc;
  SetCplx(xc, {{1, 0}, {0, 0}, {-2, 0}, {0.5, 0}});
  IirFilter(&xc, &yc, cd);
  ExpectNear(CplxOf(y), CplxOf(yc), 1e-15);

  // Real taps on complex data: real and imaginary parts filtered apart (linearity).
  TVec num, den, re, im, out;
  SetReal(num, kB);
  SetReal(den, kA);
  TIirState zd;
  IirInit(&num, &den, zd, true);
  SetCplx(xc, {{1, 2}, {0, -1}, {3, 0}, {0, 0}, {-1, 1}});
  IirFilter(&xc, &out, zd);
  IirFilter(&re, &num, &den, false);  // empty data: nothing happens
  SetReal(re, {1, 0, 3, 0, -1});
  SetReal(im, {2, -1, 0, 0, 1});
  IirFilter(&re, &num, &den, false);
  IirFilter(&im, &num, &den, false);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(out.CValues(i).Re, re[i], 1e-15);
    EXPECT_NEAR(out.CValues(i).Im, im[i], 1e-15);
  }
  IirFree(rd);
  IirFree(cd);
  IirFree(zd);
}

TEST(IirFilter, ZeroPhaseAgainstOctave) {
  TVec x, num, den;
  SetReal(x, kX);
  SetReal(num, kB);
  SetReal(den, kA);
  IirFilter(&x, &num, &den, true);
  ASSERT_EQ(x.Length(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(x[i], kOctaveZeroPhase[i], 1e-14);
}

TEST(IirFilter, Checks) {
  TVec num, den, taps, x, y;
  TIirState st;
  SetReal(num, {1, 2, 3});
  SetReal(den, {1, 0.5});
  ExpectRaise([&] { IirInit(&num, &den, st, false); }, "Num.Length <> Den.Length");
  ExpectRaise([&] { IirInit(&taps, &den, st, false); }, "Num.Length = 0");
  ExpectRaise([&] { IirInit(&num, &taps, st, false); }, "Den.Length = 0");
  ExpectRaise([&] { IirInit(&taps, st, false); }, "Taps.Length = 0");
  SetReal(taps, {1, 2, 3});
  ExpectRaise([&] { IirInit(&taps, st, false); }, "(Taps.Length mod 2) <> 0");
  EXPECT_FALSE(st.Initialized);
  SetReal(x, {1});
  ExpectRaise([&] { IirFilter(&x, &y, st); }, "not IirState.Initialized");
  SetCplx(taps, {{1, 1}, {1, 0}});
  IirInit(&taps, st, false);
  ExpectRaise([&] { IirFilter(&x, st, true); }, "ZeroPhase: complex taps need complex data");
  IirFree(st);
}

}  // namespace

namespace {

// H(z) = 0.1 (z + 1)^3 / ((z^2 - z + 0.34)(z + 0.2)): poles 0.5 +- 0.3i and -0.2.
void ThirdOrder(TVec& Z, TVec& P, double& K) {
  SetCplx(Z, {{-1, 0}, {-1, 0}, {-1, 0}});
  SetCplx(P, {{0.5, 0.3}, {-0.2, 0}, {0.5, -0.3}});
  K = 0.1;
}

}  // namespace

// By hand: the first-order pole takes the lone zero, the pair takes the double zero, and the pair
// (nearer the unit circle) comes last; K scales the first numerator.
TEST(SecondOrderSections, SectionsOfZerosAndPoles) {
  TVec z, p, sos;
  double k = 0;
  ThirdOrder(z, p, k);
  ZeroPoleToSos(&sos, &z, &p, k);
  ExpectNear(RealOf(sos), {0.1, 0.1, 0, 1, 0.2, 0, 1, 2, 1, 1, -1, 0.34}, 1e-15);
  // Fewer zeros than poles: 2 / (z - 0.5) = 2 z^-1 / (1 - 0.5 z^-1).
  SetCplx(z, {});
  SetCplx(p, {{0.5, 0}});
  ZeroPoleToSos(&sos, &z, &p, 2);
  ExpectNear(RealOf(sos), {0, 2, 0, 1, -0.5, 0}, 1e-15);
}

// The cascade is the transfer function of ZeroPoleToTransferFun (checked against Octave above as
// one numerator and denominator), in split blocks too, and filters complex data part by part.
TEST(SecondOrderSections, CascadeIsTheTransferFunction) {
  TVec z, p, sos, num, den;
  double k = 0;
  ThirdOrder(z, p, k);
  ZeroPoleToSos(&sos, &z, &p, k);
  ZeroPoleToTransferFun(&num, &den, &z, &p, k);
  const std::vector<double> x = Noise(300, 3);
  TVec data;
  SetReal(data, x);
  IirFilter(&data, &num, &den, false);
  const std::vector<double> want = RealOf(data);

  TSosState st;
  SosInit(&sos, st, false);
  std::vector<double> joined;
  for (auto [from, len] : {std::pair{0, 7}, {7, 1}, {8, 292}}) {
    SetReal(data, Slice(x, from, len));
    SosFilter(&data, &data, st);  // in place
    const auto part = RealOf(data);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  ExpectNear(joined, want, 1e-14);

  std::vector<TCplx> xc;
  for (size_t i = 0; i < x.size(); ++i) xc.push_back({x[i], -3 * x[i]});
  TSosState sc;
  SosInit(&sos, sc, true);
  TVec src, dst;
  SetCplx(src, xc);
  SosFilter(&src, &dst, sc);
  std::vector<TCplx> wantc;
  for (double v : want) wantc.push_back({v, -3 * v});
  ExpectNear(CplxOf(dst), wantc, 1e-13);
  SosFree(st);
  SosFree(sc);
}

TEST(SecondOrderSections, Checks) {
  TVec z, p, sos, x, y;
  SetCplx(z, {});
  SetCplx(p, {{0.5, 0.3}});
  ExpectRaise([&] { ZeroPoleToSos(&sos, &z, &p, 1); }, "Roots not in conjugate pairs");
  ExpectRaise([&] { ZeroPoleToSos(&sos, &p, &z, 1); }, "p.Length = 0");
  TSosState st;
  ExpectRaise([&] { SosInit(&sos, st, false); }, "Sections.Length = 0");
  SetReal(sos, {1, 0, 0, 1, 0});
  ExpectRaise([&] { SosInit(&sos, st, false); }, "(Sections.Length mod 6) <> 0");
  SetReal(sos, {1, 0, 0, 0, 0.5, 0});
  ExpectRaise([&] { SosInit(&sos, st, false); }, "a0 = 0");
  SetReal(x, {1});
  ExpectRaise([&] { SosFilter(&x, &y, st); }, "not SosState.Initialized");
  SetReal(sos, {2, 0, 0, 2, 1, 0});
  SosInit(&sos, st, true);
  ExpectRaise([&] { SosFilter(&x, &y, st); }, "Src.Complex <> ComplexData");
}
