// LinearSystems: transforms and conversions against scipy.signal 1.10 (values printed by the quoted
// calls) and closed forms.

#include "routines/LinearSystems.h"

#include "tests/routines/LtiTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ltitest;

namespace {

// B(x)/A(x) of polynomials, highest power first.
C PolyRatio(const std::vector<double>& b, const std::vector<double>& a, C x) {
  // Horner's scheme runs over each coefficient list, so for b = {1, 2} and x = 3 the numerator is
  // (0*3 + 1)*3 + 2 = 5; both lists must be highest power first, as the tests' expected vectors
  // are.
  C nb = 0, na = 0;
  for (double c : b) nb = nb * x + c;
  for (double c : a) na = na * x + c;
  return nb / na;
}

// C (sI - A)^-1 B + D through the transfer function of the state space.
C SsValue(TZundra& A, TVec& B, TVec& Cv, double D, C s) {
  TVec num, den;
  // The state space is checked only through its transfer function, so a test built on SsValue also
  // depends on StateSpaceToTransferFun.
  StateSpaceToTransferFun(&num, &den, &A, &B, &Cv, D);
  return PolyRatio(RealOf(num), RealOf(den), s);
}

// v holds n*n values in the order that Values() reads back, which is row by row for the tf2ss
// check where [[-4,-5],[1,0]] comes out as {-4, -5, 1, 0}.
void SetMatrix(TZundra& A, int n, const std::vector<double>& v) { A.SetIt(n, n, false, std::span<const double>(v)); }

}  // namespace

TEST(LinearSystems, PrewarpAndUnwarp) {
  // The values fit Prewarp(w, fs) = 2*fs*tan(pi*w/2): with fs = 1 and w = 0.5 that is 2*tan(pi/4)
  // = 2, and Unwarp inverts it.
  EXPECT_NEAR(BilinearPrewarp(0.5, 1), 2.0, 3e-15);
  EXPECT_NEAR(BilinearUnwarp(2, 1), 0.5, 3e-15);
  // A round trip at fs = 2 must return the input frequency.
  EXPECT_NEAR(BilinearUnwarp(BilinearPrewarp(0.3, 2), 2), 0.3, 3e-15);
}

TEST(LinearSystems, BilinearZeroPole) {
  TVec z, p;
  double k = 1;
  SetRoots(p, {-1.0});
  // With fs = 1 the pole -1 maps to (1 - 0.5)/(1 + 0.5) = 1/3, and because there are fewer zeros
  // than poles one zero is placed at -1.
  Bilinear(&z, &p, k, 1, true);
  ExpectSameRoots(p, {1.0 / 3.0}, 1e-15);
  ExpectSameRoots(z, {-1.0}, 0);
  // scipy.signal.bilinear_zpk([2j, -2j], [-1+1j, -1-1j, -0.5], 3, fs=1.5)
  SetRoots(z, {C(0, 2), C(0, -2)});
  SetRoots(p, {C(-1, 1), C(-1, -1), -0.5});
  k = 3;
  // With 2*fs = 3 the gain is 3*(3-2j)(3+2j)/((4-1j)(4+1j)*3.5) = 3*13/59.5 = 0.65546, and the
  // third zero, at -1, fills the gap between two zeros and three poles.
  Bilinear(&z, &p, k, 1.5, true);
  ExpectSameRoots(z, {C(0.38461538461538464, 0.92307692307692313), C(0.38461538461538464, -0.92307692307692313), -1.0},
                  1e-14);
  ExpectSameRoots(p, {C(0.41176470588235292, 0.3529411764705882), C(0.41176470588235292, -0.3529411764705882),
                      0.71428571428571419},
                  1e-14);
  EXPECT_NEAR(k, 0.6554621848739496, 1e-14);
  SetRoots(z, {1.0, 2.0});
  SetRoots(p, {1.0});
  // More zeros than poles is rejected with this message.
  EXPECT_EQ(MessageOf([&] { Bilinear(&z, &p, k, 1, false); }), "z.Length > p.Length");
}

// Prototype with 0 < nz < np - 1: every transform needs extra zeros.
struct SPlaneCase {
  // The scipy call whose printed output gives Z, P and K; the loop also looks at this text to
  // choose the input prototype.
  const char* Call;
  // The lambdas capture nothing, so they convert to this plain function pointer.
  void (*Transform)(TVec*, TVec*, double&);
  std::vector<C> Z, P;
  double K;
};

TEST(LinearSystems, SPlaneZeroPoleTransforms) {
  const std::vector<SPlaneCase> cases = {
      {"lp2lp_zpk([-3], [-1+1j, -1-1j, -2], 2, 2.5)", [](TVec* z, TVec* p, double& k) { LowpassToLowpass(z, p, k, 2.5); },
       {-7.5}, {C(-2.5, 2.5), C(-2.5, -2.5), -5.0}, 12.5},
      {"lp2hp_zpk([-3], [-1+1j, -1-1j, -2], 2, 2.5)", [](TVec* z, TVec* p, double& k) { LowpassToHighpass(z, p, k, 2.5); },
       {-0.83333333333333337, 0.0, 0.0}, {C(-1.25, -1.25), C(-1.25, 1.25), -1.25}, 1.5},
      {"lp2bp_zpk([-3], [-1+1j, -1-1j, -2], 2, 2.0, 0.5)",
       [](TVec* z, TVec* p, double& k) { LowpassToBandpass(z, p, k, 2.0, 0.5); },
       {C(-0.75, -1.8540496217739157), C(-0.75, 1.8540496217739157), 0.0, 0.0},
       {C(-0.21875381306838843, -1.7502440661573688), C(-0.21875381306838843, 1.7502440661573688),
        C(-0.5, -1.9364916731037085), C(-0.28124618693161157, 2.2502440661573688),
        C(-0.28124618693161157, -2.2502440661573688), C(-0.5, 1.9364916731037085)},
       0.5},
      // The band stop sets K to 1 (the designs normalise the gain afterwards).
      {"lp2bs_zpk([-3], [-1+1j, -1-1j, -2], 2, 2.0, 0.5)",
       [](TVec* z, TVec* p, double& k) { LowpassToBandstop(z, p, k, 2.0, 0.5); },
       {C(-0.083333333333333329, -1.998263134713633), C(-0.083333333333333329, 1.998263134713633), C(0, 2), C(0, 2),
        C(0, -2), C(0, -2)},
       {C(-0.11718755960305322, 1.8750152584980335), C(-0.11718755960305322, -1.8750152584980335),
        C(-0.125, 1.9960899278339139), C(-0.13281244039694678, -2.1250152584980335),
        C(-0.13281244039694678, 2.1250152584980335), C(-0.125, -1.9960899278339139)},
       1.0},
      // A right-half-plane zero keeps the sign of the gain.
      {"lp2hp_zpk([3], [-1, -2], 1, 1)", [](TVec* z, TVec* p, double& k) { LowpassToHighpass(z, p, k, 1.0); },
       {0.33333333333333331, 0.0}, {-1.0, -0.5}, -1.5},
  };
  // Each case starts from its own prototype, because the transforms overwrite z, p and k in place.
  for (const SPlaneCase& c : cases) {
    SCOPED_TRACE(c.Call);
    TVec z, p;
    double k = 0;
    // Only the call text starting with "([3]" uses the zero 3, poles {-1, -2} and gain 1; every
    // other case uses zero -3, poles -1+-1j and -2, and gain 2.
    if (std::string(c.Call).find("([3]") != std::string::npos) {
      SetRoots(z, {3.0});
      SetRoots(p, {-1.0, -2.0});
      k = 1;
    } else {
      SetRoots(z, {-3.0});
      SetRoots(p, {C(-1, 1), C(-1, -1), -2.0});
      k = 2;
    }
    // For the low pass with Wo = 2.5 the gain rises by Wo^(np - nz) = 2*2.5^2 = 12.5; for the high
    // pass it becomes k*prod(-z)/prod(-p) = 2*3/4 = 1.5, and with zero 3 and poles {-1, -2} that
    // is 1*(-3)/2 = -1.5.
    c.Transform(&z, &p, k);
    ExpectSameRoots(z, c.Z, 1e-13);
    ExpectSameRoots(p, c.P, 1e-13);
    EXPECT_NEAR(k, c.K, 1e-13);
  }
}

TEST(LinearSystems, SPlaneStateSpaceTransformsMatchTheSubstitution) {
  // H(s) = (s^2 + 2s + 3)/(s^3 + 2s^2 + 3s + 4) after the transform equals H at the substituted
  // frequency: s/Wo, Wo/s, (s^2 + Wo^2)/(Bw*s), Bw*s/(s^2 + Wo^2) (Wo = 2, Bw = 0.5).
  struct Case {
    const char* Name;
    // Both members take captureless lambdas: one transforms the system in place and the other
    // gives the frequency at which the original H must agree.
    void (*Transform)(TZundra*, TVec*, TVec*, double&);
    C (*Map)(C);
  };
  const std::vector<Case> cases = {
      {"low pass", [](TZundra* a, TVec* b, TVec* c, double& d) { LowpassToLowpass(a, b, c, d, 2.0); },
       [](C s) { return s / 2.0; }},
      {"high pass", [](TZundra* a, TVec* b, TVec* c, double& d) { LowpassToHighpass(a, b, c, d, 2.0); },
       [](C s) { return 2.0 / s; }},
      {"band pass", [](TZundra* a, TVec* b, TVec* c, double& d) { LowpassToBandpass(a, b, c, d, 2.0, 0.5); },
       [](C s) { return (s * s + 4.0) / (0.5 * s); }},
      {"band stop", [](TZundra* a, TVec* b, TVec* c, double& d) { LowpassToBandstop(a, b, c, d, 2.0, 0.5); },
       [](C s) { return 0.5 * s / (s * s + 4.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVec num, den, b, cv;
    // The numerator is padded with a leading 0 to the denominator's length, since
    // TransferFunToStateSpace rejects lists of unequal length.
    SetReal(num, {0, 1, 2, 3});
    SetReal(den, {1, 2, 3, 4});
    TZundra a;
    double d = 0;
    TransferFunToStateSpace(&a, &b, &cv, d, &num, &den);
    c.Transform(&a, &b, &cv, d);
    // Three points off the poles, one of them on the real axis, compare the two sides.
    for (C s : {C(0.1, 0.7), C(-0.3, 2.2), C(1.5, 0)}) {
      const C want = PolyRatio({1, 2, 3}, {1, 2, 3, 4}, c.Map(s));
      // The tolerance scales with |want|, so it stays relative wherever H is large or small.
      EXPECT_NEAR(std::abs(SsValue(a, b, cv, d, s) - want), 0.0, 1e-11 * std::abs(want));
    }
  }
}

TEST(LinearSystems, BilinearStateSpaceMatchesTransferFunction) {
  // scipy.signal.bilinear([1, 2, 3], [1, 4, 5], fs=2)
  const std::vector<double> wantB{0.72972972972972971, -0.70270270270270274, 0.29729729729729731};
  const std::vector<double> wantA{1, -0.59459459459459463, 0.13513513513513514};
  TVec num, den, b, cv;
  SetReal(num, {1, 2, 3});
  SetReal(den, {1, 4, 5});
  TZundra a;
  double d = 0;
  TransferFunToStateSpace(&a, &b, &cv, d, &num, &den);
  // The state space goes through the bilinear map at fs = 2 and then back to polynomials, so the
  // result must match scipy's polynomial bilinear.
  Bilinear(&a, &b, &cv, d, 2);
  StateSpaceToTransferFun(&num, &den, &a, &b, &cv, d);
  ExpectNearRel(RealOf(num), wantB, 1e-13);
  ExpectNearRel(RealOf(den), wantA, 1e-13);
}

TEST(LinearSystems, ComputeGainUsesTheComplexRatio) {
  // Re(prod(s - z)/prod(s - p)) with numpy for z = [0], p = [-0.1 +- 1j], s = 0.3 + 1j; the real part
  // of the numerator is 0 here.
  TVec z, p;
  SetRoots(z, {0.0});
  SetRoots(p, {C(-0.1, 1), C(-0.1, -1)});
  // Here the ratio is (0.3+1j)/((0.4)(0.4+2j)) = (0.3+1j)/(0.16+0.8j) = (0.848-0.08j)/0.6656,
  // whose real part is 1.27404.
  EXPECT_NEAR(ComputeGain(&z, &p, TCplx{0.3, 1.0}), 1.2740384615384615, 1e-14);
  // At the real s = 2 the conjugate poles give (2.1-1j)(2.1+1j) = 5.41, so the gain is 2/5.41.
  EXPECT_NEAR(ComputeGain(&z, &p, 2.0), 2.0 / std::norm(C(2.1, 1.0)), 1e-15);
}

TEST(LinearSystems, MatchedZ) {
  TVec z, p;
  SetRoots(z, {C(0, 1)});
  SetRoots(p, {-2.0, C(-1, 1)});
  // With fs = 4 each root r maps to exp(r/4), so j becomes exp(0.25j) and -2 becomes exp(-0.5); no
  // zeros are added, so z keeps its one entry.
  MatchedZTransform(&z, &p, 4);
  ExpectSameRoots(z, {std::exp(C(0, 0.25))}, 1e-15);
  ExpectSameRoots(p, {std::exp(-0.5), std::exp(C(-0.25, 0.25))}, 1e-15);
}

TEST(LinearSystems, TransferFunctionAndStateSpace) {
  TVec num, den, b, c;
  TZundra a;
  double d = 0;
  SetReal(num, {1, 2, 3});
  SetReal(den, {1, 4, 5});
  // scipy.signal.tf2ss([1,2,3], [1,4,5]): A [[-4,-5],[1,0]], B [1,0], C [-2,-2], D 1
  TransferFunToStateSpace(&a, &b, &c, d, &num, &den);
  ASSERT_EQ(a.Rows(), 2);
  // The first row of A holds the negated denominator coefficients after the leading 1, and ones
  // sit below the diagonal.
  ExpectNearRel(std::vector<double>(a.Values(), a.Values() + 4), {-4, -5, 1, 0}, 0);
  ExpectNearRel(RealOf(b), {1, 0}, 0);
  ExpectNearRel(RealOf(c), {-2, -2}, 0);
  // D is num[0]/den[0], and C holds the remainder: 2 - 4*1 = -2 and 3 - 5*1 = -2.
  EXPECT_EQ(d, 1.0);
  // Round trip through the characteristic polynomials.
  TVec n2, d2;
  StateSpaceToTransferFun(&n2, &d2, &a, &b, &c, d);
  ExpectNearRel(RealOf(n2), {1, 2, 3}, 1e-14);
  ExpectNearRel(RealOf(d2), {1, 4, 5}, 1e-14);
  SetReal(num, {1, 2});
  // The rejected numerator is one shorter than the three-term denominator.
  EXPECT_EQ(MessageOf([&] { TransferFunToStateSpace(&a, &b, &c, d, &num, &den); }), "Num.Lenght <> Den.Length");
  num.SetLength(0);
  den.SetLength(0);
  // Empty polynomials are accepted and give a system with no states and D = 0.
  TransferFunToStateSpace(&a, &b, &c, d, &num, &den);
  EXPECT_EQ(a.Rows(), 0);
  EXPECT_EQ(d, 0.0);
}

TEST(LinearSystems, ZeroPoleAndTransferFunction) {
  TVec num, den, z, p;
  SetRoots(p, {0.5});
  // With no zeros and the pole 0.5, num is padded with a leading 0 to den's length: {0, 2}.
  ZeroPoleToTransferFun(&num, &den, &z, &p, 2);
  ExpectNearRel(RealOf(den), {1, -0.5}, 0);
  ExpectNearRel(RealOf(num), {0, 2}, 0);
  // scipy.signal.zpk2tf([-1+2j, -1-2j], [-0.5, -1+1j, -1-1j], 3) -> [3, 6, 15], [1, 2.5, 3, 1]
  SetRoots(z, {C(-1, 2), C(-1, -2)});
  SetRoots(p, {-0.5, C(-1, 1), C(-1, -1)});
  ZeroPoleToTransferFun(&num, &den, &z, &p, 3);
  // The zeros -1+-2j give s^2 + 2s + 5, which times 3 is 3s^2 + 6s + 15, again behind one leading
  // 0.
  ExpectNearRel(RealOf(num), {0, 3, 6, 15}, 1e-15);
  ExpectNearRel(RealOf(den), {1, 2.5, 3, 1}, 1e-15);
  // Coefficient i belongs to z^-i, so the shorter Num gains a zero at 0:
  // scipy.signal.tf2zpk([2,3,4,0], [1,2,3,4])
  SetReal(num, {2, 3, 4});
  SetReal(den, {1, 2, 3, 4});
  double k = 0;
  // {2, 3, 4} is padded at the end to {2, 3, 4, 0}, which adds the root 0, and k = num[0]/den[0] =
  // 2.
  TransferFunToZeroPole(&z, &p, k, &num, &den);
  ExpectSameRoots(z, {C(-0.74999999999999989, 1.1989578808281796), C(-0.74999999999999989, -1.1989578808281796), 0.0},
                  1e-14);
  ExpectSameRoots(p, {-1.6506291914393885, C(-0.17468540428030543, 1.5468688872313967),
                      C(-0.17468540428030543, -1.5468688872313967)},
                  1e-14);
  EXPECT_NEAR(k, 2.0, 1e-15);
  // Errors, in their order.
  SetReal(num, {1, 2, 3});
  SetReal(den, {1, 2});
  // The length check comes before the empty check, so this case reaches it even though den is
  // shorter.
  EXPECT_EQ(MessageOf([&] { TransferFunToZeroPole(&z, &p, k, &num, &den); }), "num.Length > den.Length");
  num.SetLength(0);
  EXPECT_EQ(MessageOf([&] { TransferFunToZeroPole(&z, &p, k, &num, &den); }), "num.Length = 0");
  SetReal(num, {1});
  SetReal(den, {0, 1});
  // A leading denominator coefficient of 0 is refused before any division by it.
  EXPECT_EQ(MessageOf([&] { TransferFunToZeroPole(&z, &p, k, &num, &den); }), "abs(den[0]) < EPS");
  SetReal(den, {1, 1});
  // Only num is made complex, so the two lists disagree in type.
  num.ExtendToComplex(true);
  EXPECT_EQ(MessageOf([&] { TransferFunToZeroPole(&z, &p, k, &num, &den); }), "num.Complex <> den.Complex");
  p.SetLength(0);
  // No poles is an error even with an empty z.
  EXPECT_EQ(MessageOf([&] { ZeroPoleToTransferFun(&num, &den, &z, &p, 1); }), "p.Length = 0");
  SetRoots(p, {1.0});
  SetRoots(z, {1.0, 2.0});
  EXPECT_EQ(MessageOf([&] { ZeroPoleToTransferFun(&num, &den, &z, &p, 1); }), "z.Length > p.Length");
}

TEST(LinearSystems, ZeroPoleStateSpaceRoundTrip) {
  // Shapes: odd/odd, odd poles only, odd zeros only, no zeros, equal counts.
  const std::vector<std::pair<std::vector<C>, std::vector<C>>> systems = {
      {{-3.0}, {C(-1, 1), C(-1, -1), -2.0}},
      {{C(0, 2), C(0, -2)}, {C(-1, 1), C(-1, -1), -2.0}},
      {{-0.5}, {C(-1, 3), C(-1, -3), C(-0.2, 1), C(-0.2, -1)}},
      {{}, {C(-0.3, 0.8), C(-0.3, -0.8), -1.5, -0.7}},
      {{C(0, 1.5), C(0, -1.5), 2.0}, {C(-1, 1), C(-1, -1), -4.0}},
  };
  for (const auto& [zs, ps] : systems) {
    // The trace label is poles*10 + zeros, for example 31 for the first system.
    SCOPED_TRACE(ps.size() * 10 + zs.size());
    TVec z, p, b, c;
    TZundra a;
    double d = 0, k = 0;
    SetRoots(z, zs);
    SetRoots(p, ps);
    ZeroPoleToStateSpace(&a, &b, &c, d, &z, &p, 2.5);
    ASSERT_EQ(a.Rows(), static_cast<int>(ps.size()));
    const C s(0.3, 0.9);
    // ZeroPoleToStateSpace is checked by value at one point before the roots are recovered.
    EXPECT_NEAR(std::abs(SsValue(a, b, c, d, s) - ZpValue(z, p, 2.5, s)), 0.0, 1e-12);
    TVec z2, p2;
    StateSpaceToZeroPole(&z2, &p2, k, &a, &b, &c, d);
    ExpectSameRoots(p2, ps, 1e-12);
    // The zeros get a looser tolerance than the poles, since they come back through the whole
    // round trip.
    ExpectSameRoots(z2, zs, 1e-10);
    EXPECT_NEAR(k, 2.5, 1e-12);
  }
  TVec z, p, b, c;
  TZundra a;
  double d = 0;
  SetRoots(z, {1.0, 2.0});
  SetRoots(p, {1.0});
  // The same count rule as in Bilinear, with its own message text.
  EXPECT_EQ(MessageOf([&] { ZeroPoleToStateSpace(&a, &b, &c, d, &z, &p, 1); }), "Z.Lenght > P.Length");
}

TEST(LinearSystems, LTIZerosOfRandomStableSystems) {
  // Random stable systems (numpy default_rng(7)); zeros are the finite generalized eigenvalues of
  // [[A, B], [C, D]] - s*diag(I, 0) (scipy.linalg.eigvals), K the first nonzero Markov parameter
  // (D, C*B or C*A*B).
  struct Case {
    int N;
    double D;
    std::vector<double> A, B, Cr;
    std::vector<C> Z;
    double K;
  };
  const std::vector<Case> cases = {
      {4, 0.0,
       {-1.0638383458929357, 0.29874553750846988, -0.27413785536221758, -0.89059183875727421, -0.45467078517172255,
        -2.0567150542468804, 0.060143602597438485, 1.3402152455545335, -0.49220651855132963, -0.62047489981994042,
        -0.57522644906522002, 0.35688700816006075, 0.10541424899789856, -0.93046804470820466, -0.029251822463273489,
        -0.36976530479213043},
       {-1.3442145472850819, -0.45761576104021817, -1.9012227398008441, -1.2895377397849761},
       {-1.8417350377917323, -0.23509113107468127, -1.2674464814437032, 0.27126435882170152},
       {-0.88123270432780054, C(-0.82020969726699078, 0.77310604908975589), C(-0.82020969726699067, -0.77310604908975578)},
       4.643160880747012},
      {5, 0.7,
       {-0.66099839396455473, -0.18693094462995438, -2.5167597108205131, -0.5386928958466366, -0.048500945401071985,
        0.11330898600330756, -2.3478852460941733, -0.47775327603393064, -0.97851907805663951, -0.80883723942559926,
        1.0608986233860787, -0.80753467533189649, -0.85027118553430059, 0.88438986738317393, -0.58360043274330198,
        -0.11170194958415963, 0.11046414324948059, 0.063781774255061957, -2.0428053070064731, 0.076140230377008095,
        1.3588234217415376, -1.5471446781284823, 0.85938268802159823, 0.11935402569658124, -1.4592198746960015},
       {2.0004165463424228, 0.76225971208471177, -1.1992889021052233, 0.074516228771463425, 0.5766895836701853},
       {-0.18878212535074931, 0.68291026719520598, -0.066517320149415568, 0.6672475608343279, 1.4385225916561519},
       {-4.5088589099895113, -2.0487364567514952, -1.5951332393618565, C(-0.39135951964791516, -2.1174740281838345),
        C(-0.3913595196479151, 2.1174740281838345)},
       0.7},
      // C*B = 0: two zeros at infinity (tf2zpk on the polynomials finds a spurious zero near 7e14 here).
      {6, 0.0,
       {-2.2078431612362346, 0.20313861038960904, -0.46330757653841514, 0.12726841122583082, -1.1871945278501399,
        -0.57930159650267321, -0.19619597280449669, -0.63341703813017414, 1.1452220074541319, -1.323527792484255,
        -0.79464236598704951, 0.64690342257342182, -1.9924197841744944, -0.46316986495236695, -1.6294678359006709,
        1.2570149772868198, 0.68940390057075562, -0.32721342022219785, -0.36857589409995911, -0.25019540051792494,
        1.5235294004561601, -1.9602058528034492, -0.30368038836472938, 0.35258906728526535, -0.12077044508645512,
        -0.19728422796572256, -1.1140671431510563, -0.011521468038548173, -1.975762133205001, 1.1661277761902227,
        0.65308850270116381, -0.024143613009932233, 0.66838102326734383, -0.33986955171314942, 1.0521263584269469,
        -1.5375804709022085},
       {0.58338235418041384, -1.2908932453234871, 0.34668004887842974, -1.6882041173665416, -2.0353289449399323,
        -0.30447687771143722},
       {-1.0679304264299503, 0.5358050478511901, 2.1449194870408683, -0.34555309339367246, -0.03780827133081055,
        0.29308738962094999},
       {-3.3709130888566712, C(-1.7568962331642939, 0.058374017689099), C(-1.7568962331642934, -0.058374017689098986),
        -0.50633414701012003},
       -9.739662537018251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    TZundra a;
    TVec b, cv, z;
    SetMatrix(a, c.N, c.A);
    SetReal(b, c.B);
    SetReal(cv, c.Cr);
    double k = 0;
    // LTIZeros gives the zeros and gain straight from A, B, C and D without forming polynomials,
    // so the spurious zero in the third case does not appear.
    LTIZeros(&z, k, &a, &b, &cv, c.D);
    // The zeros come from eigenvalue problems, so a loose 1e-6 suffices, while K is held to 1e-12
    // relative.
    ExpectSameRoots(z, c.Z, 1e-6);
    EXPECT_NEAR(k, c.K, 1e-12 * std::fabs(c.K));
  }
  TZundra a;
  TVec b, cv, z;
  double k = 0;
  SetMatrix(a, 2, {1, 0, 0, 1});
  SetReal(b, {1});
  SetReal(cv, {1});
  // A is 2 by 2 but b has length 1, so the row check fails first; after that b is fixed and c, of
  // length 1, fails the next check.
  EXPECT_EQ(MessageOf([&] { LTIZeros(&z, k, &a, &b, &cv, 0); }), "a.Rows <> b.Length");
  SetReal(b, {1, 2});
  EXPECT_EQ(MessageOf([&] { LTIZeros(&z, k, &a, &b, &cv, 0); }), "b.Length <> c.Length");
}

TEST(LinearSystems, RationalSubstitution) {
  TVec num, den, n, d;
  SetReal(num, {1, 2});
  SetReal(den, {1, 2, 3});
  SetReal(n, {1, 0});
  SetReal(d, {0, 1});
  EXPECT_EQ(MessageOf([&] { RationalSubstitution(&num, &den, &n, &d); }), "num.Length <> den.Length");
  SetReal(num, {1, 2, 3});
  num.ExtendToComplex(true);
  EXPECT_EQ(MessageOf([&] { RationalSubstitution(&num, &den, &n, &d); }), "Complex not suported!");
  // Wn = Wp: alpha 0 leaves roots and polynomials as they were.
  TVec z, p;
  double k = 1;
  SetRoots(z, {-1.0, -1.0});
  SetRoots(p, {C(0.5, 0.3), C(0.5, -0.3)});
  // With Wn = Wp the substitution leaves the roots as they were, but k is rescaled so that the
  // gain at z = 1 is 1.
  LowpassToLowpassZ(&z, &p, k, 0.3, 0.3);
  ExpectSameRoots(z, {-1.0, -1.0}, 1e-15);
  ExpectSameRoots(p, {C(0.5, 0.3), C(0.5, -0.3)}, 1e-15);
  // k equals 1/|H(1)| for unit gain, so the product k*|H(1)| is 1.
  EXPECT_NEAR(k, 1.0 / std::abs(ZpValue(z, p, 1.0, 1.0)), 1e-14);
}

TEST(LinearSystems, ZPlaneLowpassMapsButterworthToButterworth) {
  // The all-pass substitution maps the bilinear Butterworth at Wp onto the one at Wn. scipy.signal
  // butter(3, 0.3): b, a below; the prototype at Wp = (2/pi)*arctan(1/4) is butter(3, Wp).
  const std::vector<double> wantB{0.049532996357253181, 0.14859898907175956, 0.14859898907175956,
                                  0.049532996357253181};
  const std::vector<double> wantA{1, -1.1619174836717323, 0.6959427557896507, -0.13776130125989283};
  // With fs = 2 this is (2/pi)*arctan(1/4), the frequency that prewarps to 1 rad/s.
  const double wp = BilinearUnwarp(1, 2);
  // Digital Butterworth at Wp: bilinear transform of the analog one at 1 rad/s with FS = 2.
  TVec z, p;
  double k = 1;
  // The third-order analog Butterworth poles at 1 rad/s lie on the unit circle at angles of 120,
  // 180 and 240 degrees.
  SetRoots(p, {C(-0.5, 0.8660254037844386), C(-0.5, -0.8660254037844386), -1.0});
  // The bilinear map adds three zeros at -1, which gives the symmetric numerator seen in wantB.
  Bilinear(&z, &p, k, 2, true);
  TVec num, den;
  ZeroPoleToTransferFun(&num, &den, &z, &p, k);
  // The polynomial form of the Z-plane transform is checked first, on num and den built from the
  // roots.
  LowpassToLowpassZ(&num, &den, 0.3, wp);
  ExpectNearRel(RealOf(num), wantB, 1e-13);
  ExpectNearRel(RealOf(den), wantA, 1e-13);
  // The root form is then applied to the untouched z, p and k and must reach the same
  // coefficients.
  LowpassToLowpassZ(&z, &p, k, 0.3, wp);
  ZeroPoleToTransferFun(&num, &den, &z, &p, k);
  ExpectNearRel(RealOf(num), wantB, 1e-13);
  ExpectNearRel(RealOf(den), wantA, 1e-13);
}
