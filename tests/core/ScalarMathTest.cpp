/*
 * Checks the scalar maths unit against exact bit patterns, saturation rules and reference values:
 * constants, the floating-point control word and rounding mode, integer conversion, real and
 * complex functions, the order on complex numbers, number text in both directions, and field
 * extraction from delimited lines. The helpers compare doubles by their bits or within a
 * tolerance, and complex values part by part. The ScalarText fixture restores the global
 * DecimalSeparator, because some tests set it to ',' and later text tests expect '.'. The
 * floating-point tests rely on the unit's start-up having loaded round-to-nearest before any test
 * runs, and each test that changes the mode must restore it.
 */
#include "core/ScalarMath.h"

#include "platform/vcl/FloatText.h"
#include "platform/vcl/Fpu.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>

namespace {

// Comparing bits lets NaN match NaN, which == never does, and tells 0.0 from -0.0.
bool SameBits(double A, double B) { return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B); }

// The tolerance is absolute and applies to each part on its own.
void ExpectCplxNear(const TCplx& Got, const TCplx& Want, double Tol = 1e-14) {
  EXPECT_NEAR(Got.Re, Want.Re, Tol);
  EXPECT_NEAR(Got.Im, Want.Im, Tol);
}

// Exact per part, though 0.0 and -0.0 still compare equal here.
void ExpectCplxEq(const TCplx& Got, const TCplx& Want) {
  EXPECT_EQ(Got.Re, Want.Re);
  EXPECT_EQ(Got.Im, Want.Im);
}

// Puts the decimal separator back whatever a test does with it.
class ScalarText : public ::testing::Test {
protected:
  // DecimalSeparator is global, so a ',' left behind would change the parsing in later tests.
  void TearDown() override { DecimalSeparator = '.'; }
};

// ---- Constants and start-up ----

TEST(ScalarMathConstants, BitPatternsAndTable) {
  // NAN must be the positive quiet NaN with no payload, and INF positive infinity.
  EXPECT_EQ(std::bit_cast<uint64_t>(NAN), 0x7FF8000000000000u);
  EXPECT_EQ(std::bit_cast<uint64_t>(INF), 0x7FF0000000000000u);
  EXPECT_EQ(std::bit_cast<uint64_t>(MINNUM), 0x0010000000000001u);
  // Checked bit for bit because NaN parts never compare equal.
  EXPECT_TRUE(SameBits(C_NAN.Re, NAN) && SameBits(C_NAN.Im, NAN));
  EXPECT_TRUE(C_INF.Re == INF && C_INF.Im == INF);
  ExpectCplxEq(C_ZERO, Cplx(0, 0));
  ExpectCplxEq(C_ONE, Cplx(1, 0));
  EXPECT_EQ(TWOPI, 2 * PI);
  EXPECT_EQ(LN10, std::log(10.0));
  EXPECT_EQ(SQRT2, std::sqrt(2.0));
  // Exact up to 22!; 25! and 30! from Python's math.factorial, converted to double.
  EXPECT_EQ(FactorialTable[0], 1);
  // 20! is still exact in double, so exact equality applies.
  EXPECT_EQ(FactorialTable[20], 2432902008176640000.0);
  // Beyond the exact range a relative tolerance of 1e-15 is used.
  EXPECT_NEAR(FactorialTable[25], 1.5511210043330986e+25, 1.5511210043330986e+25 * 1e-15);
  EXPECT_NEAR(FactorialTable[30], 2.6525285981219107e+32, 2.6525285981219107e+32 * 1e-15);
  EXPECT_EQ(DefaultRegistryPath, "\\Software\\Orvanth\\Quorbel");
  EXPECT_EQ(DefaultFileFolder, "C:\\");
}

// ---- Floating-point environment ----

TEST(ScalarMathFpu, StartUpLoadsRoundToNearest) {
  // This checks the state that start-up left, before any test changes it.
  EXPECT_TRUE(ScalarMathStarted);
  EXPECT_EQ(Get8087CW(), 0x133F);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(ScalarMathFpu, TruncBracketRoundsTowardZeroAndBack) {
  // Volatile operands make each operation happen at run time under the rounding mode in force at
  // that point.
  volatile double x = 2.7, tie = 2.5, one = 1.0, ten = 10.0;
  // SetFPUTrunc returns the previous control word and switches the C library rounding mode to
  // toward zero as well.
  const uint16_t saved = SetFPUTrunc();
  EXPECT_EQ(saved, 0x133F);
  EXPECT_EQ(Get8087CW(), 0x1F3F);
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  // nearbyint follows the current mode: 2.7 gives 2 toward zero but 3 to nearest, and the tie 2.5
  // goes to the even 2.
  EXPECT_EQ(std::nearbyint(x), 2.0);
  EXPECT_EQ(std::nearbyint(-x), -2.0);
  // 1/10 is not exact in binary. Truncation gives the double just below the one that nearest
  // rounding picks.
  const double truncated = one / ten;
  // Restoring the saved word puts round-to-nearest back for every later test.
  SetFPUControlWord(saved);
  EXPECT_EQ(Get8087CW(), 0x133F);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_EQ(std::nearbyint(x), 3.0);
  EXPECT_EQ(std::nearbyint(tie), 2.0);
  const double nearest = one / ten;
  EXPECT_LT(truncated, nearest);  // 0.1 rounds up to nearest, down toward zero
  EXPECT_EQ(nearest, 0.1);
}

TEST(ScalarMathFpu, ClearFPUClearsPendingFlags) {
  volatile double zero = 0.0;
  volatile double r = 1.0 / zero;
  (void)r;
  // Dividing by zero sets the flag first, so ClearFPU has something to clear.
  ASSERT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  ClearFPU();
  EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT));
}

// ---- Integer conversion ----

TEST(ScalarMathConvert, SaturatesAndMapsNaNToZero) {
  // Both conversions saturate at the int32 limits and map NaN to 0. Rounding sends halves to even:
  // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  struct Case {
    double X;
    int32_t Trunc, Round;
  } cases[] = {
      {2.7, 2, 3},          {-2.7, -2, -3},       {2.5, 2, 2},          {3.5, 3, 4},
      {-2.5, -2, -2},       {0.5, 0, 0},          {NAN, 0, 0},          {INF, INT32_MAX, INT32_MAX},
      {-INF, INT32_MIN, INT32_MIN},              {3e9, INT32_MAX, INT32_MAX},
      {-3e9, INT32_MIN, INT32_MIN},              {2147483647.9, INT32_MAX, INT32_MAX},
      {-2147483648.9, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncToInt(c.X), c.Trunc) << c.X;
    EXPECT_EQ(RoundToInt(c.X), c.Round) << c.X;
  }
  // Plus and minus 1e19 lie outside int64 and saturate to its limits.
  EXPECT_EQ(TruncToInt64(1e19), INT64_MAX);
  EXPECT_EQ(TruncToInt64(-1e19), INT64_MIN);
  EXPECT_EQ(RoundToInt64(NAN), 0);
  // An integer-valued double within int64 converts exactly, with no off-by-one from rounding.
  EXPECT_EQ(RoundToInt64(-4503599627370497.0), -4503599627370497);
}

// ---- Real routines ----

TEST(ScalarMathReal, DocumentedValues) {
  // The result takes the sign of the dividend: -7 with 2 gives -1, and 7 with -2 gives 1.
  EXPECT_EQ(Rem(-7, 2), -1);
  EXPECT_EQ(Rem(7, -2), 1);
  // One turn of 2 pi is added or taken away, so 7 becomes about 0.717, while 1 is already in
  // range.
  EXPECT_EQ(FixAngle(7), 7 - 2 * PI);
  EXPECT_EQ(FixAngle(-7), -7 + 2 * PI);
  EXPECT_EQ(FixAngle(1), 1);
  EXPECT_EQ(Ceil(-1.5), -1);
  EXPECT_EQ(Ceil(2), 2);
  EXPECT_EQ(Ceil(2.1), 3);
  // Ceil returns an int: NaN gives 0 and 1e10 saturates.
  EXPECT_EQ(Ceil(NAN), 0);
  EXPECT_EQ(Ceil(1e10), INT32_MAX);
  // Gives the smallest power of two at least n, and never less than 2: 5 gives 8, and 1 or -5 give
  // 2.
  EXPECT_EQ(LargestExp2(1), 2);
  EXPECT_EQ(LargestExp2(2), 2);
  EXPECT_EQ(LargestExp2(5), 8);
  EXPECT_EQ(LargestExp2(-5), 2);
  EXPECT_EQ(LargestExp2(1 << 30), 1 << 30);
  // Gives the floor of log2, or 0 for n up to 1: 1023 gives 9 and INT32_MAX gives 30.
  EXPECT_EQ(LargestLog2(1), 0);
  EXPECT_EQ(LargestLog2(0), 0);
  EXPECT_EQ(LargestLog2(-8), 0);
  EXPECT_EQ(LargestLog2(1024), 10);
  EXPECT_EQ(LargestLog2(1023), 9);
  EXPECT_EQ(LargestLog2(INT32_MAX), 30);
  // The magnitude of A with the sign of B, where both 0.0 and -0.0 count as positive.
  EXPECT_EQ(SignOf(-3, 0.0), 3);
  EXPECT_EQ(SignOf(-3, -0.0), 3);
  EXPECT_EQ(SignOf(3, -1), -3);
  // Exact equality pins the conversion to a single multiplication by these factors.
  EXPECT_EQ(DegToRad(180), 180 * 0.017453292519943295);
  EXPECT_EQ(RadToDeg(PI), PI * 57.29577951308232);
  EXPECT_NEAR(LogN(2, 1024), 10, 1e-15);
  EXPECT_EQ(Exp10(3), 1000);
  EXPECT_EQ(Exp2(10), 1024);
  EXPECT_NEAR(Cot(PI / 4), 1, 3e-15);
  double s = 0, c = 0;
  SinCos(PI / 6, s, c);
  EXPECT_NEAR(s, 0.5, 1e-15);
  EXPECT_NEAR(c, std::sqrt(3.0) / 2, 1e-15);
  EXPECT_TRUE(std::isnan(ArcSin(1.5)));
  EXPECT_NEAR(ArcSin(0.5), PI / 6, 1e-15);
}

TEST(ScalarMathReal, TruncDivDividesTowardZeroAndRefusesZero) {
  // The result is N times the quotient truncated toward zero: 17.9 / 5 truncates to 3, giving 15,
  // and 17 / -5 gives -3 times -5, which is 15.
  EXPECT_EQ(TruncDiv(17.9, 5), 15);
  EXPECT_EQ(TruncDiv(-17.9, 5), -15);
  EXPECT_EQ(TruncDiv(17, -5), 15);
  EXPECT_EQ(TruncDiv(-17, 5), -15);
  EXPECT_EQ(TruncDiv(INT32_MIN, -1), INT32_MIN);  // A div -1 would overflow; the product is A again
  // Results outside int32 saturate, and NaN gives 0.
  EXPECT_EQ(TruncDiv(1e30, 3), INT32_MAX);
  EXPECT_EQ(TruncDiv(NAN, 3), 0);
  EXPECT_EQ(TruncDiv(-1e300, -1), INT32_MIN);
  // The double overload must raise with this exact message.
  ExpectRaise([&] { TruncDiv(5.0, 0); }, "TruncDiv: N = 0");
  // The integer overload raises too.
  EXPECT_THROW(TruncDiv(5, 0), Exception);
}

TEST(ScalarMathReal, LargestExp2RefusesWhatDoesNotFit) {
  // Both inputs would need 2^31, which does not fit in an int32.
  EXPECT_THROW(LargestExp2((1 << 30) + 1), Exception);
  EXPECT_THROW(LargestExp2(INT32_MAX), Exception);
}

TEST(ScalarMathReal, HyperbolicFunctionsStayRightForLargeArguments) {
  // References from Python's math module: asinh, tanh, 1/cosh.
  EXPECT_DOUBLE_EQ(ArcSinh(-1e200), -461.2101657793691);
  EXPECT_DOUBLE_EQ(ArcSinh(-1e10), -23.7189981105004);
  // ArcSinh is exactly odd, with no rounding difference between the two signs.
  EXPECT_EQ(ArcSinh(-1e10), -ArcSinh(1e10));
  // Tanh reaches exactly plus or minus 1, even at 711, which is past the point where exp
  // overflows.
  EXPECT_EQ(Tanh(800), 1);
  EXPECT_EQ(Tanh(-800), -1);
  EXPECT_EQ(Tanh(711), 1);
  EXPECT_DOUBLE_EQ(Sech(1), 0.6480542736638855);
  // Sech goes to 0 for large arguments of either sign.
  EXPECT_EQ(Sech(800), 0);
  EXPECT_EQ(Sech(-800), 0);
  // A tiny argument keeps full relative precision.
  EXPECT_DOUBLE_EQ(Sinh(1e-10), 1e-10);
  EXPECT_EQ(Cosh(0), 1);
  EXPECT_TRUE(std::isnan(ArcCosh(0.5)));
  EXPECT_DOUBLE_EQ(ArcCosh(1), 0);
}

TEST(ScalarMathReal, Power) {
  // Raising to 0 gives 1 for every base, including NaN and the infinities.
  for (double x : {0.0, -3.0, 2.0, NAN, INF, -INF}) {
    EXPECT_EQ(Power(x, 0), 1) << x;
    EXPECT_EQ(Power(x, NAN), 1) << x;  // a NaN exponent counts as 0, as the library always did
  }
  // A negative base with an integer exponent keeps its sign.
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(-2, 2), 4);
  EXPECT_EQ(Power(-1.5, 5), -7.59375);
  EXPECT_EQ(Power(-2, -1), -0.5);
  // A negative base with a non-integer exponent gives NaN, and 0 to the power -1 gives INF.
  EXPECT_TRUE(std::isnan(Power(-8, 1.0 / 3)));
  EXPECT_EQ(Power(2, 0.5), std::sqrt(2.0));
  EXPECT_EQ(Power(0, -1), INF);
}

TEST(ScalarMathReal, MinMaxRangesAndTolerances) {
  EXPECT_EQ(Max(1.0, 2.0), 2);
  EXPECT_EQ(Min(1.0, 2.0), 1);
  // A when A >= B, else B: with a NaN the second argument wins, unlike std::max.
  EXPECT_EQ(Max(NAN, 1.0), 1);
  EXPECT_TRUE(std::isnan(Max(1.0, NAN)));
  EXPECT_TRUE(std::isnan(Min(NAN, 1.0)));
  EXPECT_EQ(Min(1.0, NAN), 1);
  EXPECT_TRUE(std::signbit(Max(-0.0, 0.0)));  // equal: A
  EXPECT_EQ(Max(3, 4), 4);
  EXPECT_EQ(Min(3, 4), 3);
  double a = 1, b = 2;
  Swap(a, b);
  EXPECT_TRUE(a == 2 && b == 1);
  TCplx za = Cplx(1, 2), zb = Cplx(3, 4);
  Swap(za, zb);
  ExpectCplxEq(za, Cplx(3, 4));
  ExpectCplxEq(zb, Cplx(1, 2));

  // The bounds are inclusive, and NaN is never in range.
  EXPECT_TRUE(CheckRange(0.0, 0.0, 1.0));
  EXPECT_FALSE(CheckRange(0.0, NAN, 1.0));
  EXPECT_FALSE(CheckRange(0, 2, 1));
  // EnsureRange(Min, X, Max) returns X clamped to the bounds: -1 becomes 0 and 5 becomes 1.
  EXPECT_EQ(EnsureRange(0.0, -1.0, 1.0), 0);
  EXPECT_EQ(EnsureRange(0.0, 5.0, 1.0), 1);
  EXPECT_EQ(EnsureRange(0, 5, 10), 5);
  int i = 12;
  // LimitRange clamps the middle argument in place.
  LimitRange(0, i, 10);
  EXPECT_EQ(i, 10);
  double d = -0.5;
  LimitRange(0.0, d, 1.0);
  EXPECT_EQ(d, 0);

  // Bigger and Smaller need the gap to exceed Eps, so 1.05 against 1.0 with Eps 0.1 counts as
  // neither.
  EXPECT_TRUE(Equal(1.0, 1.05, 0.1));
  EXPECT_FALSE(Equal(1.0, 1.2, 0.1));
  EXPECT_TRUE(Equal(NAN, 1.0, 0.1));  // not (|A - B| > Eps)
  EXPECT_TRUE(Bigger(1.2, 1.0, 0.1));
  EXPECT_FALSE(Bigger(1.05, 1.0, 0.1));
  EXPECT_TRUE(Smaller(1.0, 1.2, 0.1));
  EXPECT_FALSE(Smaller(1.0, 1.05, 0.1));
}

TEST(ScalarMathReal, NanAndInfinityTests) {
  // IsNanInf is true for any value that is not finite.
  EXPECT_TRUE(IsNanInf(INF));
  EXPECT_TRUE(IsNanInf(-INF));
  EXPECT_TRUE(IsNanInf(NAN));
  EXPECT_FALSE(IsNanInf(1e308));
  EXPECT_FALSE(IsNotNumber(INF));
  EXPECT_TRUE(IsNotNumber(-NAN));
  EXPECT_TRUE(IsInfinite(-INF));
  EXPECT_FALSE(IsInfinite(NAN));
  // The complex tests are true when either part qualifies. A NaN part alone does not make a value
  // infinite.
  EXPECT_TRUE(IsNotNumber(Cplx(0, NAN)));
  EXPECT_FALSE(IsNotNumber(Cplx(INF, 0)));
  EXPECT_TRUE(IsInfinite(Cplx(0, -INF)));
  EXPECT_FALSE(IsInfinite(Cplx(NAN, 1)));
}

// ---- Complex routines ----

TEST(ScalarMathComplex, Arithmetic) {
  const TCplx a = Cplx(1, 2), b = Cplx(3, -4);
  ExpectCplxEq(CAdd(a, b), Cplx(4, -2));
  ExpectCplxEq(CSub(a, b), Cplx(-2, 6));
  // (1+2i)(3-4i) = 3 - 4i + 6i + 8 = 11+2i, exactly.
  ExpectCplxEq(CMul(a, b), Cplx(11, 2));
  // Division is not exact in binary, so a tolerance is used.
  ExpectCplxNear(CDiv(a, b), Cplx(-0.2, 0.4));  // Python: (1+2j)/(3-4j)
  ExpectCplxEq(CAdd(2.0, a), Cplx(3, 2));
  ExpectCplxEq(CSub(2.0, a), Cplx(1, -2));
  ExpectCplxEq(CMul(a, 2.0), Cplx(2, 4));
  ExpectCplxEq(CMul(2.0, a), Cplx(2, 4));
  ExpectCplxNear(CDiv(10.0, b), Cplx(1.2, 1.6));
  ExpectCplxEq(CDiv(a, 2.0), Cplx(0.5, 1));
  ExpectCplxNear(CInv(b), Cplx(0.12, 0.16));
  ExpectCplxEq(CSqr(a), Cplx(-3, 4));
  ExpectCplxEq(Conj(a), Cplx(1, -2));
  ExpectCplxEq(Neg(a), Cplx(-1, -2));
  EXPECT_EQ(CAbs(Cplx(3, -4)), 5);
  EXPECT_DOUBLE_EQ(CAbs(Cplx(3e200, 4e200)), 5e200);  // squares would overflow
  // Magnitude and phase are packed into Re and Im: -2i gives magnitude 2 and phase -pi/2.
  ExpectCplxNear(CartToPolar(Cplx(0, -2)), Cplx(2, -PI / 2));
  ExpectCplxNear(Expj(PI / 2), Cplx(0, 1));
  // Python cmath.exp(1+2j), cmath.log(-1-1j)
  ExpectCplxNear(Exp(Cplx(1, 2)), Cplx(-1.1312043837568135, 2.4717266720048188));
  ExpectCplxNear(Ln(Cplx(-1, -1)), Cplx(0.34657359027997264, -2.356194490192345));
  // Complex Equal rejects a difference of 1e-10 in one part.
  EXPECT_TRUE(Equal(a, Cplx(1, 2)));
  EXPECT_FALSE(Equal(a, Cplx(1, 2.0000000001)));
}

TEST(ScalarMathComplex, SquareRootIsThePrincipalRoot) {
  // Python cmath.sqrt; the root of 0 is 0.
  ExpectCplxEq(CSqrt(C_ZERO), C_ZERO);
  // The negative zero input still gives an exact zero.
  ExpectCplxEq(CSqrt(Cplx(-0.0, 0)), C_ZERO);
  ExpectCplxNear(CSqrt(Cplx(3, 4)), Cplx(2, 1));
  // The principal root has a non-negative real part, and its imaginary sign follows the input:
  // -3-4i gives 1-2i.
  ExpectCplxNear(CSqrt(Cplx(-3, -4)), Cplx(1, -2));
  ExpectCplxNear(CSqrt(Cplx(-3, 4)), Cplx(1, 2));
  ExpectCplxNear(CSqrt(Cplx(-4, 0)), Cplx(0, 2));
  ExpectCplxNear(CSqrt(Cplx(4, 0)), Cplx(2, 0));
}

TEST(ScalarMathComplex, IntPower) {
  ExpectCplxEq(IntPower(Cplx(3, 4), 0), C_ONE);
  // A zero exponent gives 1 even for a NaN base.
  ExpectCplxEq(IntPower(C_NAN, 0), C_ONE);
  // Python: (1+1j)**4, (2j)**-2, (1+2j)**7
  ExpectCplxNear(IntPower(Cplx(1, 1), 4), Cplx(-4, 0));
  // A negative exponent inverts: (2i)^2 = -4, so the result is -0.25.
  ExpectCplxNear(IntPower(Cplx(0, 2), -2), Cplx(-0.25, 0));
  // The result has magnitude near 280, so the absolute tolerance is wider.
  ExpectCplxNear(IntPower(Cplx(1, 2), 7), Cplx(29, 278), 3e-12);
  // INT32_MIN cannot be negated as an int, yet 1 to that power must still give 1.
  const TCplx big = IntPower(Cplx(1, 0), INT32_MIN);
  ExpectCplxNear(big, Cplx(1, 0));
}

TEST(ScalarMathComplex, OrderDocumentedCases) {
  // Magnitude is compared first and phase breaks ties: i (phase pi/2) beats 1 (phase 0), and -1
  // (phase pi) beats -i (phase -pi/2).
  EXPECT_FALSE(Bigger(Cplx(1, 0), Cplx(0, 1)));
  EXPECT_TRUE(Bigger(Cplx(0, 1), Cplx(1, 0)));
  EXPECT_TRUE(Bigger(Cplx(-1, 0), Cplx(0, -1)));
  EXPECT_TRUE(Bigger(Cplx(0, 2), Cplx(-1, 0)));  // magnitude first
  EXPECT_TRUE(Smaller(Cplx(1, 0), Cplx(0, 1)));
  EXPECT_FALSE(Bigger(Cplx(1, 1), Cplx(1, 1)));
  EXPECT_FALSE(Smaller(Cplx(1, 1), Cplx(1, 1)));
  TCplx c{};
  // CMax returns true when its first argument is the larger one, and always writes the larger
  // value to c.
  EXPECT_TRUE(CMax(Cplx(0, 1), Cplx(1, 0), c));
  ExpectCplxEq(c, Cplx(0, 1));
  EXPECT_FALSE(CMax(Cplx(1, 0), Cplx(0, 1), c));
  // Even when CMax returns false, c receives the larger value.
  ExpectCplxEq(c, Cplx(0, 1));
  EXPECT_TRUE(CMin(Cplx(1, 0), Cplx(0, 1), c));
  ExpectCplxEq(c, Cplx(1, 0));
  EXPECT_FALSE(CMin(Cplx(2, 2), Cplx(2, 2), c));
}

TEST(ScalarMathComplex, OrderOfEqualMagnitudesFollowsThePhase) {
  // Twelve values of magnitude 5, shuffled; sorted by the order they must come out in the order
  // of their phase from -pi up to pi, as atan2 gives it.
  std::vector<TCplx> values = {{4, 3},  {-3, -4}, {0, 5},  {-5, 0}, {3, -4}, {-4, 3},
                               {4, -3}, {5, 0},   {-4, -3}, {3, 4}, {0, -5}, {-3, 4}};
  std::vector<TCplx> byOrder = values, byPhase = values;
  // Smaller is a strict order, so std::sort can use it directly.
  std::sort(byOrder.begin(), byOrder.end(), [](const TCplx& a, const TCplx& b) { return Smaller(a, b); });
  std::sort(byPhase.begin(), byPhase.end(),
            [](const TCplx& a, const TCplx& b) { return std::atan2(a.Im, a.Re) < std::atan2(b.Im, b.Re); });
  for (size_t i = 0; i < values.size(); ++i) ExpectCplxEq(byOrder[i], byPhase[i]);
}

// ---- Number text ----

TEST_F(ScalarText, SampleToStrAndFormatSample) {
  // The second argument is the minimum number of exponent digits; 0 adds no padding.
  EXPECT_EQ(SampleToStr(1.5, 0), "1.5");
  // NaN prints as "NAN" whatever its sign bit.
  EXPECT_EQ(SampleToStr(NAN, 0), "NAN");
  EXPECT_EQ(SampleToStr(-NAN, 0), "NAN");
  EXPECT_EQ(SampleToStr(-INF, 0), "-INF");
  EXPECT_EQ(SampleToStr(1e-6, 2), "1E-06");
  // The format and the value may come in either order. An empty format gives the shortest text.
  EXPECT_EQ(FormatSample("0.0000;-0.0000", -2.5), "-2.5000");
  EXPECT_EQ(FormatSample(-2.5, "0.0000;-0.0000"), "-2.5000");
  EXPECT_EQ(FormatSample("", 0.25), "0.25");
  EXPECT_EQ(FormatSample(0.25, ""), "0.25");
}

// An imaginary part of plus or minus 1 prints as a bare "i", zero parts are left out, and NaN or
// infinite parts print by name.
TEST_F(ScalarText, CplxToStr) {
  struct Case {
    TCplx Z;
    const char* Text;
  } cases[] = {
      {{3, 4}, "3+4i"},    {{3, -1}, "3-i"},       {{3, 1}, "3+i"},           {{0, -1}, "-i"},
      {{0, 1}, "i"},       {{2, 0}, "2"},          {{0, 0}, "0"},             {{0, 2.5}, "2.5i"},
      {{1.5, -2.5}, "1.5-2.5i"},                   {{-1e-7, 2e20}, "-1E-7+2E20i"},
      {{3, NAN}, "3+NANi"}, {{0, NAN}, "NANi"},    {{NAN, 0}, "NAN"},         {{NAN, NAN}, "NAN+NANi"},
      {{1, INF}, "1+INFi"}, {{1, -INF}, "1-INFi"}, {{-INF, 2}, "-INF+2i"},
  };
  for (const auto& c : cases) EXPECT_EQ(CplxToStr(c.Z, 0), c.Text);
  // A minimum of 3 exponent digits pads both exponents.
  EXPECT_EQ(CplxToStr(Cplx(1e20, 1e-20), 3), "1E020+1E-020i");
}

// The imaginary format has a positive and a negative section. If either format is empty, the whole
// value is written as plain text.
TEST_F(ScalarText, FormatCplx) {
  const std::string re = "0.00", im = "+0.00i;-0.00i";
  EXPECT_EQ(FormatCplx(Cplx(3, 4), re, im), "3.00+4.00i");
  EXPECT_EQ(FormatCplx(Cplx(3, -4), re, im), "3.00-4.00i");
  EXPECT_EQ(FormatCplx(Cplx(0, -4), re, im), "-4.00i");
  EXPECT_EQ(FormatCplx(Cplx(3, 0), re, im), "3.00");
  EXPECT_EQ(FormatCplx(Cplx(3, NAN), re, im), "3.00+NANi");
  EXPECT_EQ(FormatCplx(Cplx(3, 4), "", im), "3+4i");
  EXPECT_EQ(FormatCplx(Cplx(3, 4), re, ""), "3+4i");
}

TEST_F(ScalarText, StrToValNamesAndSeparators) {
  // The names nan and inf are read in any case.
  EXPECT_TRUE(std::isnan(StrToVal("nan")));
  EXPECT_EQ(StrToVal("-Inf"), -INF);
  EXPECT_EQ(StrToVal("INF"), INF);
  // The other separator is also accepted, through a retry.
  EXPECT_EQ(StrToVal("1,5"), 1.5);
  EXPECT_EQ(StrToVal(" 2.5e1 "), 25);
  EXPECT_EQ(StrToSample("1,5e1"), 15);
  EXPECT_EQ(DecimalSeparator, '.');  // the retry leaves the separator alone
  DecimalSeparator = ',';
  EXPECT_EQ(StrToVal("1.5"), 1.5);
  EXPECT_EQ(StrToVal("1,5"), 1.5);
  EXPECT_EQ(DecimalSeparator, ',');
}

TEST_F(ScalarText, StrToValRaisesTheConversionErrorOfTheUpperCasedText) {
  // The message quotes the upper-cased input.
  ExpectRaise<EConvertError>([&] { StrToVal("abc"); }, "'ABC' is not a valid floating point value");
  EXPECT_THROW(StrToVal(""), EConvertError);
  EXPECT_THROW(StrToVal("1.5.5"), EConvertError);
  EXPECT_EQ(DecimalSeparator, '.');
}

TEST_F(ScalarText, StrToCplx) {
  struct Case {
    const char* Text;
    TCplx Z;
  } cases[] = {
      {"i", {0, 1}},           {"-i", {0, -1}},          {"+i", {0, 1}},
      {"3+i", {3, 1}},         {"5", {5, 0}},            {"3-4i", {3, -4}},
      {"2.5i", {0, 2.5}},      {"1E-3+2i", {0.001, 2}},  {"2e-3i", {0, 0.002}},
      {"2E-3i", {0, 0.002}},   {"1e-3-2e-3i", {0.001, -0.002}},
      {"-2.5e+2-1.5E-1i", {-250, -0.15}},               {"x+2i", {0, 2}},
      {" +2i", {0, 2}},        {"3+INFi", {3, INF}},     {"-INF-INFi", {-INF, -INF}},
  };
  for (const auto& c : cases) {
    // Starting from -99 shows that both parts are written for every text.
    TCplx z = Cplx(-99, -99);
    StrToCplx(c.Text, z);
    EXPECT_EQ(z.Re, c.Z.Re) << c.Text;
    EXPECT_EQ(z.Im, c.Z.Im) << c.Text;
  }
  TCplx z{};
  // An imaginary part that cannot be parsed raises, as does text with no number at all.
  EXPECT_THROW(StrToCplx("3+xi", z), EConvertError);
  EXPECT_THROW(StrToCplx("abc", z), EConvertError);
}

TEST_F(ScalarText, ComplexTextRoundTrips) {
  // A NaN imaginary part must survive the round trip; it is compared with isnan because NaN never
  // equals NaN.
  for (TCplx z : {Cplx(3, 4), Cplx(-1.25, -1e-7), Cplx(0, -1), Cplx(2e20, 1), Cplx(1, NAN), Cplx(0, NAN)}) {
    TCplx back{};
    StrToCplx(CplxToStr(z, 0), back);
    EXPECT_EQ(back.Re, z.Re);
    EXPECT_TRUE(back.Im == z.Im || (std::isnan(back.Im) && std::isnan(z.Im))) << CplxToStr(z, 0);
  }
}

TEST(ScalarTextFields, PosFrom) {
  // PosFrom gives the 1-based position of the first argument in the second, searching from Offset,
  // and 0 when it is not found. The search is case-sensitive, and an empty pattern matches at
  // Offset only inside the text.
  EXPECT_EQ(PosFrom("b", "abcb", 1), 2);
  EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
  EXPECT_EQ(PosFrom("b", "abcb", 5), 0);
  EXPECT_EQ(PosFrom("cb", "abcb", 3), 3);
  EXPECT_EQ(PosFrom("cb", "abcb", 4), 0);
  EXPECT_EQ(PosFrom("", "abc", 2), 2);
  EXPECT_EQ(PosFrom("", "abc", 5), 0);
  EXPECT_EQ(PosFrom("B", "abcb", 1), 0);
  // An Offset below 1 raises.
  ExpectRaise([&] { PosFrom("a", "abc", 0); }, "Offset < 1");
}

TEST(ScalarTextFields, ExtractSampleSkipsRepeatedDelimiters) {
  const std::string line = "1;;2";
  // pos is 1-based and moves past the delimiter after each field, while a run of repeated
  // delimiters is skipped on the next call. At the end the result is 0 and pos stays at the length
  // plus one.
  int pos = 1;
  EXPECT_EQ(ExtractSample(line, pos, ";"), 1);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(ExtractSample(line, pos, ";"), 2);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(ExtractSample(line, pos, ";"), 0);
  EXPECT_EQ(pos, 5);

  pos = 1;
  const std::string tabs = "1.5\t\t-2e3\t";
  EXPECT_EQ(ExtractSample(tabs, pos, "\t"), 1.5);
  EXPECT_EQ(ExtractSample(tabs, pos, "\t"), -2000);
  EXPECT_EQ(ExtractSample(tabs, pos, "\t"), 0);
  EXPECT_EQ(pos, static_cast<int>(tabs.size()) + 1);

  pos = 1;
  EXPECT_EQ(ExtractSample("7", pos, ""), 0);  // an empty delimiter matches everywhere: ends, no loop
  EXPECT_EQ(pos, 2);
  pos = 1;
  // pos = 3 starts on the field "x", which is not a number.
  EXPECT_THROW(ExtractSample("1;x;2", pos = 3, ";"), EConvertError);
}

TEST(ScalarTextFields, ExtractCplx) {
  // A blank field raises yet still advances pos, since the next call reads i. The empty field in
  // ",," is skipped as a repeated delimiter, and reading past the end gives zero.
  const std::string line = "3-4i, ,i,,5";
  int pos = 1;
  ExpectCplxEq(ExtractCplx(line, pos, ","), Cplx(3, -4));
  EXPECT_THROW(ExtractCplx(line, pos, ","), EConvertError);  // a blank field is not a number
  ExpectCplxEq(ExtractCplx(line, pos, ","), Cplx(0, 1));
  ExpectCplxEq(ExtractCplx(line, pos, ","), Cplx(5, 0));
  ExpectCplxEq(ExtractCplx(line, pos, ","), C_ZERO);
}

}  // namespace
