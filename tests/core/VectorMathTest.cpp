// Element-wise vector math: complex functions against reference values, mixed real and complex
// operands, check order and messages, fills, dot products, conversions and reordering.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {


// Exact for Tol 0 and for infinities, within Tol otherwise.
void ExpectValue(double Actual, double Expected, double Tol, const std::string& What, int i) {
  // Infinities are compared exactly, because the difference of two equal infinities is NaN, which
  // no tolerance accepts.
  if (Tol == 0 || std::isinf(Expected))
    EXPECT_EQ(Actual, Expected) << What << " value " << i;
  else
    EXPECT_NEAR(Actual, Expected, Tol) << What << " value " << i;
}

void ExpectCplx(TVec& V, const std::vector<TCplx>& Expected, double Tol, const std::string& What) {
  // These ASSERTs return only from this helper. Checking kind and length first keeps the loop from
  // reading past Expected.
  ASSERT_TRUE(V.Complex()) << What;
  ASSERT_EQ(V.Length(), static_cast<int>(Expected.size())) << What;
  for (int i = 0; i < V.Length(); ++i) {
    ExpectValue(V.CValues()[i].Re, Expected[i].Re, Tol, What, i);
    ExpectValue(V.CValues()[i].Im, Expected[i].Im, Tol, What, i);
  }
}

void ExpectReal(TVec& V, const std::vector<double>& Expected, double Tol, const std::string& What) {
  ASSERT_FALSE(V.Complex()) << What;
  ASSERT_EQ(V.Length(), static_cast<int>(Expected.size())) << What;
  for (int i = 0; i < V.Length(); ++i) ExpectValue(V.Values()[i], Expected[i], Tol, What, i);
}

}  // namespace

// Reference values: Python 3.11 cmath (sin, cos, tan, exp, log, sqrt, log10, log(z)/log(2)) at
// z = 0.5+1.2i, -1.3-0.7i, 2, 3i.
TEST(VectorMathFunctions, ComplexFunctionsMatchReference) {
  // These are points in the first and third quadrants, on the positive real axis and on the
  // imaginary axis.
  const std::vector<TCplx> z = {{0.5, 1.2}, {-1.3, -0.7}, {2, 0}, {0, 3}};
  struct Case {
    const char* Name;
    std::function<void(TVec&)> Apply;
    std::vector<TCplx> Expected;
  };
  const std::vector<Case> cases = {
      {"Sin", [](TVec& v) { v.Sin(); },
       {{0.8680745205911871, 1.324676963357129}, {-1.209428369457654, -0.2029202516557784}, {0.9092974268256817, 0}, {0.0, 10.017874927409903}}},
      {"Cos", [](TVec& v) { v.Cos(); },
       {{1.5889997514735912, -0.7236743233207111}, {0.3357562387321653, -0.7309395352315577}, {-0.4161468365471424, 0}, {10.067661995777765, 0}}},
      {"Tan", [](TVec& v) { v.Tan(); },
       {{0.13800829186292585, 0.8965073904275905}, {-0.3983751953569774, -1.4716284458736202}, {-2.185039863261519, 0}, {0.0, 0.9950547536867305}}},
      {"Exp", [](TVec& v) { v.Exp(); },
       {{0.5974269374088264, 1.5366726661580714}, {0.20844381268869772, -0.17556980140711267}, {7.38905609893065, 0}, {-0.9899924966004454, 0.1411200080598672}}},
      {"Ln", [](TVec& v) { v.Ln(); },
       {{0.26236426446749106, 1.176005207095135}, {0.3896624384004988, -2.647651284670212}, {0.6931471805599453, 0}, {1.0986122886681098, 1.5707963267948966}}},
      {"Sqrt", [](TVec& v) { v.Sqrt(); },
       {{0.9486832980505138, 0.6324555320336759}, {0.2970541247174831, -1.1782364588704892}, {1.4142135623730951, 0}, {1.224744871391589, 1.2247448713915892}}},
      {"Log10", [](TVec& v) { v.Log10(); },
       {{0.11394335230683676, 0.510732572130908}, {0.1692282468023024, -1.1498603429363288}, {0.30102999566398114, 0}, {0.47712125471966244, 0.6821881769209206}}},
      {"LogN(2)", [](TVec& v) { v.LogN(2); },
       {{0.37851162325372983, 1.6966168803357498}, {0.5621640675011008, -3.8197533783970083}, {1.0, 0}, {1.5849625007211563, 2.266180070913597}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh vector, since every function works in place.
    TVec v;
    v.SetCplx(z);
    c.Apply(v);
    ExpectCplx(v, c.Expected, 1e-13, c.Name);
  }
  // The from-source and ranged forms give the same values.
  TVec x, y;
  x.SetCplx(z);
  y.Sin(&x);
  ExpectCplx(y, cases[0].Expected, 1e-13, "Sin(X)");
  y.Tan(&x);
  ExpectCplx(y, cases[2].Expected, 1e-13, "Tan(X)");
  y.Sqrt(&x);
  ExpectCplx(y, cases[5].Expected, 1e-13, "Sqrt(X)");
  y.Size(5, true);
  y.SetZero();
  // Three values go from x starting at 1 into y starting at 2: y[2..4] take cos of x[1..3], and
  // y[0..1] keep their zeros.
  y.Cos(&x, 1, 2, 3);
  ExpectCplx(y, {{0, 0}, {0, 0}, cases[1].Expected[1], cases[1].Expected[2], cases[1].Expected[3]}, 1e-13, "Cos(X, 1, 2, 3)");
}

// Closed forms of the real functions.
TEST(VectorMathFunctions, RealFunctionsAndSquares) {
  TVec v;
  v.SetIt(false, {4, 0.25, -1});
  v.Sqrt();
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(v[1], 0.5);
  // On a real vector the root of -1 is NaN, and the vector does not turn complex.
  EXPECT_TRUE(std::isnan(v[2]));
  v.SetIt(false, {1, 100, 0});
  v.Log10();
  ExpectReal(v, {0, 2, -INFINITY}, 0, "Log10");
  v.SetIt(false, {8, 0.5});
  v.LogN(2);
  ExpectReal(v, {3, -1}, 5e-15, "LogN");
  v.SetIt(false, {0, PI / 2, PI / 4});
  v.Sin();
  ExpectReal(v, {0, 1, SQRT2DIV2}, 5e-15, "Sin");
  v.SetIt(false, {-3, 2});
  v.Sqr();
  ExpectReal(v, {9, 4}, 0, "Sqr");
  v.SetCplx({{1, 2}});
  v.Sqr();  // (1+2i)^2 = -3+4i
  ExpectCplx(v, {{-3, 4}}, 0, "complex Sqr");
  EXPECT_EQ(MessageOf([&] { v.LogN(0); }), "N = 0");
  // A NaN base is refused with the same message as a zero base.
  EXPECT_EQ(MessageOf([&] { v.LogN(NAN); }), "N = 0");
}

TEST(VectorMathFunctions, AbsMagAndExpj) {
  TVec v, m;
  v.SetCplx({{3, 4}, {-5, 12}});
  // Abs of a complex vector leaves real magnitudes: |3+4i| = 5 and |-5+12i| = 13.
  v.Abs();
  ExpectReal(v, {5, 13}, 0, "Abs of complex");
  v.SetCplx({{3, 4}, {-5, 12}});
  // The ranged in-place Abs refuses a complex vector.
  EXPECT_EQ(MessageOf([&] { v.Abs(0, 1); }), "Vec.Complex <> Complex");
  v.SetIt(false, {-1, -2, -3, 4});
  v.Abs(1);  // Len -1: to the end
  ExpectReal(v, {-1, 2, 3, 4}, 0, "Abs(1)");
  // Index 2 with length 3 needs positions 2..4 of a vector of four values.
  EXPECT_EQ(MessageOf([&] { v.Abs(2, 3); }), "(Index + Len) > Length");
  TVec c;
  c.SetCplx({{3, 4}, {0, -2}, {1e200, 1e200}});
  m.Mag(&c);
  // Each part squared would be 1e400, past the double range. The expected 1e200*sqrt(2) shows the
  // magnitude is formed without that overflow.
  ExpectReal(m, {5, 2, 1e200 * SQRT2}, 1e186, "Mag without overflow");
  m.Size(4, false);
  m.SetZero();
  // Two values go from c starting at 1 into m starting at 2, and m[0..1] keep their zeros.
  m.Mag(&c, 1, 2, 2);
  ExpectReal(m, {0, 0, 2, 1e200 * SQRT2}, 1e186, "ranged Mag");
  TVec w;
  w.SetIt(false, {0, PI / 2});
  // Expj turns a real vector of angles into e^(ix), so a second call finds it complex and raises.
  w.Expj();
  ExpectCplx(w, {{1, 0}, {0, 1}}, 1e-15, "Expj");
  EXPECT_EQ(MessageOf([&] { w.Expj(); }), "Complex = True");
  TVec omega;
  omega.SetIt(false, {PI});
  w.Expj(&omega);
  ExpectCplx(w, {{-1, 0}}, 1e-15, "Expj(Omega)");
  EXPECT_EQ(MessageOf([&] { w.Expj(&w); }), "Self = Omega");
}

// A real operand meeting a complex one is widened to (v, v).
TEST(VectorMathMixed, RealOperandIsWidenedToEqualParts) {
  struct Case {
    const char* Name;
    std::function<void(TVec& Self, TVec& Other)> Apply;
    std::vector<TCplx> SelfCplx;  // empty: Self real {Real values}
    std::vector<double> SelfReal;
    std::vector<TCplx> OtherCplx;
    std::vector<double> OtherReal;
    std::vector<TCplx> Expected;
  };
  // Add and Sub treat the real operand as both parts. So 5 - (1+2i) gives (5-1, 5-2) = (4, 3)
  // rather than 4-2i, and (1+2i) - 3 gives (-2, -1). Scaling by a real multiplies both parts, as
  // in (2+4i)/2 = 1+2i.
  const std::vector<Case> cases = {
      {"Mul complex by real", [](TVec& s, TVec& o) { s.Mul(&o); }, {{1, 2}, {3, 0}}, {}, {}, {2, 2}, {{2, 4}, {6, 0}}},
      {"Mul real by complex", [](TVec& s, TVec& o) { s.Mul(&o); }, {}, {2, 3}, {{1, 2}, {3, -1}}, {}, {{2, 4}, {9, -3}}},
      {"Add real to complex", [](TVec& s, TVec& o) { s.Add(&o, 1, 0); }, {{1, 2}}, {}, {}, {1}, {{2, 3}}},
      {"Add complex to real", [](TVec& s, TVec& o) { s.Add(&o); }, {}, {5}, {{1, 2}}, {}, {{6, 7}}},
      {"Sub real from complex", [](TVec& s, TVec& o) { s.Sub(&o); }, {{1, 2}}, {}, {}, {3}, {{-2, -1}}},
      {"Sub complex from real", [](TVec& s, TVec& o) { s.Sub(&o); }, {}, {5}, {{1, 2}}, {}, {{4, 3}}},
      {"Divide complex by real", [](TVec& s, TVec& o) { s.Divide(&o, 0); }, {{2, 4}}, {}, {}, {2}, {{1, 2}}},
      {"Divide real by complex", [](TVec& s, TVec& o) { s.Divide(&o, 0); }, {}, {2}, {{0, 2}}, {}, {{0, -1}}},
  };
  for (const Case& c : cases) {
    TVec s, o;
    if (c.SelfCplx.empty())
      s.SetIt(false, std::span<const double>(c.SelfReal));
    else
      s.SetCplx(c.SelfCplx);
    if (c.OtherCplx.empty())
      o.SetIt(false, std::span<const double>(c.OtherReal));
    else
      o.SetCplx(c.OtherCplx);
    c.Apply(s, o);
    ExpectCplx(s, c.Expected, 1e-15, c.Name);
  }
  // From two sources: the complex result has Vec1's length.
  TVec a, b, r;
  a.SetIt(false, {2, 3});
  b.SetCplx({{1, 1}, {0, -1}});
  // The unranged two-source Mul accepts mixed kinds and makes r complex: 2*(1+i) = 2+2i and 3*(-i)
  // = -3i.
  r.Mul(&a, &b);
  ExpectCplx(r, {{2, 2}, {0, -3}}, 0, "Mul(real, complex)");
  // ConjMul conjugates its second operand. A real one is unchanged by that, so the result equals
  // Mul.
  r.ConjMul(&b, &a);
  ExpectCplx(r, {{2, 2}, {0, -3}}, 0, "ConjMul(complex, real)");
  // Here b is the conjugated operand: 2*(1-i) = 2-2i and 3*i = 3i.
  r.ConjMul(&a, &b);
  ExpectCplx(r, {{2, -2}, {0, 3}}, 0, "ConjMul(real, complex)");
}

TEST(VectorMathArithmetic, FactorsRangesAndDivision) {
  TVec s, v;
  s.SetCplx({{1, 1}, {2, 0}});
  v.SetCplx({{1, 0}, {0, 1}});
  s.Add(&v, 0, 2);  // += 2i*v
  // (1+i) + 2i*1 = 1+3i, and 2 + 2i*i = 0.
  ExpectCplx(s, {{1, 3}, {0, 0}}, 0, "Add with factor (ZAXPY)");
  TVec r, q;
  r.SetIt(false, {1, 2, 3});
  q.SetIt(false, {1, 1, 1});
  r.Add(&q, 3, 5);  // Im ignored on real vectors (DAXPY)
  ExpectReal(r, {4, 5, 6}, 0, "Add with factor (DAXPY)");
  // s has length 2 and is complex. The length check runs first, so the length message is the one
  // raised.
  EXPECT_EQ(MessageOf([&] { r.Add(&s, 2, 0); }), "Vec.Length <> Length");
  q.SetCplx({{1, 0}, {1, 0}, {1, 0}});
  // With equal lengths, the kind mismatch is reported.
  EXPECT_EQ(MessageOf([&] { r.Add(&q, 2, 0); }), "TVec.Add: Vec.Complex <> Complex");

  r.SetIt(false, {1, 2, 3, 4});
  q.SetIt(false, {10, 20, 30});
  // Two values go from q starting at 1 into r starting at 2: r[2] = 3*20 = 60 and r[3] = 4*30 =
  // 120.
  r.Mul(&q, 1, 2, 2);
  ExpectReal(r, {1, 2, 60, 120}, 0, "ranged Mul");
  // r[0] = 1 - 10 = -9.
  r.Sub(&q, 0, 0, 1);
  ExpectReal(r, {-9, 2, 60, 120}, 0, "ranged Sub");
  // With factor 2+0i, one value of q from 0 is added into r at 1: r[1] = 2 + 2*10 = 22.
  r.Add(&q, 0, 1, 1, 2, 0);
  ExpectReal(r, {-9, 22, 60, 120}, 0, "ranged Add with factor");

  TVec num, den, out;
  num.SetIt(false, {1, -1, 0});
  den.SetIt(false, {0, 0, 0});
  // Real division by zero gives IEEE results without raising: 1/0 = inf, -1/0 = -inf and 0/0 =
  // NaN.
  out.DivideVec(&num, &den);
  EXPECT_EQ(out[0], INFINITY);
  EXPECT_EQ(out[1], -INFINITY);
  EXPECT_TRUE(std::isnan(out[2]));
  num.SetCplx({{1, 1}, {3, 4}});
  den.SetCplx({{0, 1}, {3, 4}});
  // (1+i)/i = 1-i, and (3+4i)/(3+4i) = 1.
  out.DivideVec(&num, &den);
  ExpectCplx(out, {{1, -1}, {1, 0}}, 1e-15, "complex DivideVec");
  // The one-argument form divides Self by Vec in place.
  num.DivideVec(&den);
  ExpectCplx(num, {{1, -1}, {1, 0}}, 1e-15, "DivideVec(Vec)");
}

// The thresholded reciprocal: |x| < T gives sign(x)/T; complex passes the root of T in place.
TEST(VectorMathArithmetic, InvThresholds) {
  TVec v;
  v.SetIt(false, {4, 0.01, -0.01, 0});
  // 0.01 and -0.01 fall below 0.1 and give 1/0.1 with their signs. Zero counts as positive, so it
  // also gives 10.
  v.Inv(0.1);
  ExpectReal(v, {0.25, 10, -10, 10}, 1e-15, "real Inv");
  v.SetCplx({{0, 2}, {0.1, 0}, {0, 0}});
  v.Inv(0.25);  // threshold sqrt(0.25) = 0.5
  // 1/(2i) = -0.5i, while 0.1 and 0 fall below 0.5 and give 1/0.5 = 2.
  ExpectCplx(v, {{0, -0.5}, {2, 0}, {2, 0}}, 1e-15, "complex Inv");
  TVec src;
  src.SetCplx({{0.1, 0}});
  v.Inv(&src, 0.25);  // threshold as given
  ExpectCplx(v, {{4, 0}}, 1e-15, "Inv(Vec)");
}

TEST(VectorMathScalar, OffsetScaleFillsAndRamps) {
  TVec v;
  v.SetIt(false, {5, 6});
  // A complex offset makes the real vector complex: (5+1, 0+2).
  v.Offset(Cplx(1, 2));
  ExpectCplx(v, {{6, 2}, {7, 2}}, 0, "Offset(Z) of a real vector");
  // The unranged real offset adds to real parts only, while the ranged form adds to both parts.
  // The two forms are not interchangeable.
  v.Offset(1.0);
  ExpectCplx(v, {{7, 2}, {8, 2}}, 0, "Offset(X) touches real parts");
  v.Offset(1.0, 0, v.Length());
  ExpectCplx(v, {{8, 3}, {9, 3}}, 0, "ranged Offset(X) touches both parts");
  v.Offset(Cplx(0, 1), 1, 1);
  ExpectCplx(v, {{8, 3}, {9, 4}}, 0, "ranged Offset(Z)");

  TVec r;
  r.SetIt(false, {1, -2});
  r.Scale(1.0);
  ExpectReal(r, {1, -2}, 0, "Scale(1)");
  // Scaling by the complex one changes no value but turns the vector complex.
  r.Scale(C_ONE);
  ExpectCplx(r, {{1, 0}, {-2, 0}}, 0, "Scale(C_ONE) of a real vector");
  r.Scale(Cplx(0, 1));
  ExpectCplx(r, {{0, 1}, {0, -2}}, 0, "Scale(i)");
  r.Scale(2.0, 1, 1);
  ExpectCplx(r, {{0, 1}, {0, -4}}, 0, "ranged Scale(X)");
  // With index 0 and length 1, only i*i = -1 changes.
  r.Scale(Cplx(0, 1), 0, 1);
  ExpectCplx(r, {{-1, 0}, {0, -4}}, 0, "ranged Scale(Z)");
  // Sign negates each element here: (-1,0) becomes (1,0) and (0,-4) becomes (0,4).
  r.Sign();
  ExpectCplx(r, {{1, 0}, {0, 4}}, 0, "Sign");

  TVec c;
  c.Size(3, true);
  // Ramp on a complex vector fills the real parts with 0, 1, 2 and zeroes the imaginary parts.
  c.Ramp();
  ExpectCplx(c, {{0, 0}, {1, 0}, {2, 0}}, 0, "Ramp of complex");
  c.Ramp(1, 0.5);
  ExpectCplx(c, {{1, 0}, {1.5, 0}, {2, 0}}, 0, "Ramp(Offset, Step)");
  // With offset -1 and step -1 from index 1 for 2 values, the ramp starts at the offset at the
  // first index, giving -1 and -2.
  c.Ramp(-1, -1, 1, 2);
  ExpectCplx(c, {{1, 0}, {-1, 0}, {-2, 0}}, 0, "ranged Ramp");
  // A real value written into a complex vector zeroes the imaginary parts.
  c.SetVal(2.0);
  ExpectCplx(c, {{2, 0}, {2, 0}, {2, 0}}, 0, "SetVal(X) of complex");
  c.SetVal(Cplx(1, 1), 2, 1);
  c.SetVal(5.0, 0, 1);
  ExpectCplx(c, {{5, 0}, {2, 0}, {1, 1}}, 0, "ranged SetVal");
  c.SetZero(1, 2);
  ExpectCplx(c, {{5, 0}, {0, 0}, {0, 0}}, 0, "ranged SetZero");
  TVec d;
  d.SetIt(false, {1, 2});
  // A complex value written into a real vector keeps only its real part, and the vector stays
  // real.
  d.SetVal(Cplx(7, 8));
  ExpectReal(d, {7, 7}, 0, "SetVal(Z) of real");
  d.SetVal(1.0, -1, 1);  // nothing for a negative index
  // A negative length writes nothing here, unlike Abs, where -1 runs to the end.
  d.SetZero(0, -1);
  ExpectReal(d, {7, 7}, 0, "ranged fills that do nothing");
}

TEST(VectorMathDotProd, RangesLenAndConjugation) {
  TVec a, b;
  a.SetIt(false, {1, 2, 3});
  b.SetIt(false, {4, 5});
  EXPECT_EQ(a.DotProd(&b), 14.0);  // Len -1: the shorter
  // Len -1 with b starting at 0 and a starting at 1 takes the two values left: a[1..2] with
  // b[0..1].
  EXPECT_EQ(a.DotProd(&b, 0, 1, -1), 2 * 4 + 3 * 5.0);
  EXPECT_EQ(a.DotProd(&b, 1, 0, 1), 5.0);
  // A length of 0 gives NaN for the real result.
  EXPECT_TRUE(std::isnan(a.DotProd(&b, 0, 0, 0)));
  // The whole range is checked, so a range past either vector raises instead of reading beyond it.
  EXPECT_EQ(MessageOf([&] { a.DotProd(&b, 1, 1, 2); }), "VecIndex + Len) > Vec.Length");
  EXPECT_EQ(MessageOf([&] { a.DotProd(&b, 0, 2, 2); }), "(Index + Len) > Length");
  // Length 3 is more than the shorter vector, b, which has length 2.
  EXPECT_EQ(MessageOf([&] { a.DotProd(&b, 0, 0, 3); }), "not CheckRange(0,ALength,Min(Vec.Length,Length))");
  EXPECT_EQ(MessageOf([&] { a.DotProd(&b, -1, 0, 1); }), "(Index < 0) or (VecIndex < 0)");

  TVec z, w;
  TCplx r{9, 9};
  z.SetCplx({{1, 2}, {3, -1}});
  w.SetCplx({{0, 1}, {2, 2}});
  z.DotProd(&w, r, false);  // (1+2i)i + (3-i)(2+2i) = (-2+i) + (8+4i)
  EXPECT_EQ(r.Re, 6);
  EXPECT_EQ(r.Im, 5);
  z.DotProd(&w, r, true);  // conj(i)(1+2i) + conj(2+2i)(3-i) = (2-i) + (4-8i)
  EXPECT_EQ(r.Re, 6);
  EXPECT_EQ(r.Im, -9);
  // A complex vector times a real one is allowed without conjugation.
  z.DotProd(&a, r, false, 0, 0, 2);  // (1+2i)*1 + (3-i)*2
  EXPECT_EQ(r.Re, 7);
  EXPECT_EQ(r.Im, 0);
  a.DotProd(&z, r, false, 0, 1, 2);  // 2(1+2i) + 3(3-i)
  EXPECT_EQ(r.Re, 11);
  EXPECT_EQ(r.Im, 1);
  // A length of 0 gives zero for the complex result, unlike the NaN of the real form.
  z.DotProd(&w, r, false, 0, 0, 0);
  EXPECT_EQ(r.Re, 0);
  EXPECT_EQ(r.Im, 0);
  // Conjugation with a complex Self and a real Vec is refused.
  EXPECT_EQ(MessageOf([&] { z.DotProd(&a, r, true); }), "Operation not supported: Conj(complex vector)*(real vector)!");
  // The complex-result form needs at least one complex operand, while the real-result form below
  // refuses any complex one.
  EXPECT_EQ(MessageOf([&] { a.DotProd(&b, r, false); }), "not (Vec.Complex or Complex)");
  EXPECT_EQ(MessageOf([&] { (void)a.DotProd(&z); }), "Vec.Complex or Self.Complex");
}

TEST(VectorMathConversions, PartsPolarAndExtension) {
  TVec z, re, im;
  z.SetCplx({{3, 4}, {0, -2}});
  // CplxToReal splits the parts and RealToCplx joins them, so the round trip restores z exactly.
  z.CplxToReal(&re, &im);
  ExpectReal(re, {3, 0}, 0, "CplxToReal re");
  ExpectReal(im, {4, -2}, 0, "CplxToReal im");
  TVec back;
  back.RealToCplx(&re, &im);
  ExpectCplx(back, {{3, 4}, {0, -2}}, 0, "RealToCplx");
  TVec amp, ph;
  z.CartToPolar(&amp, &ph);
  ExpectReal(amp, {5, 2}, 0, "CartToPolar amp");
  ExpectReal(ph, {std::atan2(4.0, 3.0), -PI / 2}, 1e-15, "CartToPolar phase");
  TVec out;
  // PowerSpectrum gives |z|^2: 9+16 = 25, and 4.
  out.PowerSpectrum(&z);
  ExpectReal(out, {25, 4}, 0, "PowerSpectrum");
  out.PhaseSpectrum(&z);
  ExpectReal(out, {std::atan2(4.0, 3.0), -PI / 2}, 1e-15, "PhaseSpectrum");
  out.ImagPart(&z);
  ExpectReal(out, {4, -2}, 0, "ImagPart");
  out.RealPart(&z);
  ExpectReal(out, {3, 0}, 0, "RealPart");
  z.Conj();
  ExpectCplx(z, {{3, -4}, {0, 2}}, 0, "Conj");

  TVec r;
  r.SetIt(false, {1, 2});
  // With Zeros true, the new imaginary parts are zero.
  r.ExtendToComplex(true);
  ExpectCplx(r, {{1, 0}, {2, 0}}, 0, "ExtendToComplex(Zeros)");
  r.ExtendToComplex(false);  // complex: left
  ExpectCplx(r, {{1, 0}, {2, 0}}, 0, "ExtendToComplex of complex");
  TVec s, e;
  s.SetIt(false, {1, 2});
  // With Zeros false, the imaginary parts copy the real parts, giving (1,1) and (2,2).
  e.ExtendToComplex(&s, false);
  ExpectCplx(e, {{1, 1}, {2, 2}}, 0, "ExtendToComplex(Vec, false)");

  // An empty complex source leaves Self real and its length as it was.
  TVec empty, p;
  empty.Size(0, true);
  p.SetIt(false, {1, 2, 3});
  p.PowerSpectrum(&empty);
  EXPECT_FALSE(p.Complex());
  EXPECT_EQ(p.Length(), 3);
}

// The checks run before anything changes: Self keeps its kind and values when a check fails.
TEST(VectorMathChecks, PowerSpectrumAndConjMulChangeNothingOnFailure) {
  TVec self, real;
  self.SetCplx({{1, 2}});
  real.SetIt(false, {1, 2});
  EXPECT_EQ(MessageOf([&] { self.PowerSpectrum(&real); }), "Vec.Complex = False");
  ExpectCplx(self, {{1, 2}}, 0, "Self after failed PowerSpectrum");
  EXPECT_EQ(MessageOf([&] { self.PowerSpectrum(&self); }), "Self = Vec");
  ExpectCplx(self, {{1, 2}}, 0, "Self after PowerSpectrum of itself");

  // Ranged ConjMul gives Vec back unconjugated also when the product fails.
  TVec v, s;
  v.SetCplx({{1, 1}, {2, 2}});
  s.SetIt(false, {1, 1});
  EXPECT_EQ(MessageOf([&] { s.ConjMul(&v, 0, 0, 2); }), "Complex <> Vec.Complex");
  ExpectCplx(v, {{1, 1}, {2, 2}}, 0, "Vec after failed ConjMul");
  s.SetCplx({{1, 0}, {0, 1}});
  // s*conj(v) over two values gives 1*(1-i) = 1-i and i*(2-2i) = 2+2i.
  s.ConjMul(&v, 0, 0, 2);
  ExpectCplx(s, {{1, -1}, {2, 2}}, 0, "ranged ConjMul");
  ExpectCplx(v, {{1, 1}, {2, 2}}, 0, "Vec after ConjMul");
}

// Messages of the checks, in the order they run.
TEST(VectorMathChecks, MessagesInOrder) {
  // Fresh operands for every case: s real (1, 2, 3), w real (4, 5, 6), v real (1, 2), c complex of length 3.
  struct TOperands {
    TVec s, w, v, c;
    // sp points at s, so passing it gives Self as the operand, which the alias checks must catch.
    TVec* sp = &s;
    TOperands() {
      s.SetIt(false, {1, 2, 3});
      w.SetIt(false, {4, 5, 6});
      v.SetIt(false, {1, 2});
      c.SetCplx({{1, 0}, {2, 0}, {3, 0}});
    }
  };
  struct Case {
    std::function<void(TOperands&)> Call;
    const char* Message;
  };
  // In ranged Mul the checks run in this order: signs of Len and indices, Vec's range, Self's
  // range, kinds, then aliasing. With VecIndex 1 and Index 9 both out of range, Vec's range is
  // reported. DivideVec likewise compares the kinds of Num and Den before aliasing.
  const std::vector<Case> cases = {
      {[](TOperands& o) { o.s.Mul(&o.v); }, "Length <> Vec.Length"},
      {[](TOperands& o) { o.s.Mul(o.sp); }, "Self = Vec"},
      {[](TOperands& o) { o.s.Mul(&o.v, -1, 0, 1); }, "(Len <= 0) or (Index < 0) or (VecIndex < 0)"},
      {[](TOperands& o) { o.s.Mul(&o.v, 0, 0, -1); }, "(Len <= 0) or (Index < 0) or (VecIndex < 0)"},
      {[](TOperands& o) { o.s.Mul(&o.v, 1, 9, 2); }, "VecIndex + Len) > Vec.Length"},
      {[](TOperands& o) { o.s.Mul(&o.v, 0, 2, 2); }, "(Index + Len) > Length"},
      {[](TOperands& o) { o.s.Mul(&o.c, 0, 0, 2); }, "Complex <> Vec.Complex"},
      {[](TOperands& o) { o.s.Mul(o.sp, 0, 1, 2); }, "Self = Vec"},
      {[](TOperands& o) { o.s.Mul(&o.v, &o.c, 0, 0, 0, 2); }, "Vec1.Complex  <> Vec2.Complex"},
      {[](TOperands& o) { o.s.Mul(&o.c, &o.c, 0, 0, 0, 2); }, "Complex <> Vec1.Complex"},
      {[](TOperands& o) { o.s.Mul(&o.v, &o.v, 1, 0, 0, 2); }, "(Vec1Index + Len) > Vec1.Length"},
      {[](TOperands& o) { o.s.Mul(o.sp, &o.v, 0, 0, 0, 2); }, "(Self = Vec1) or (Self = Vec2)"},
      {[](TOperands& o) { o.s.Mul(&o.v, &o.c); }, "Vec1.Length <> Vec2.Length"},
      {[](TOperands& o) { o.s.Mul(o.sp, &o.c); }, "(Self = Vec1) or (Self = Vec2)"},
      {[](TOperands& o) { o.s.Add(o.sp); }, "TVec.Add: Self = Vec"},
      {[](TOperands& o) { o.s.Add(&o.v); }, "Vec.Length <> Length"},
      {[](TOperands& o) { o.s.Add(&o.s, &o.c); }, "Vec1.Complex <> Vec2.Complex"},
      {[](TOperands& o) { o.s.Sub(o.sp); }, "Vec = Src"},
      {[](TOperands& o) { o.s.Sub(&o.w, o.sp); }, "(Self = Vec1) or (Self = Vec2)"},
      {[](TOperands& o) { o.s.Sub(&o.s, &o.c); }, "Vec1.Complex  <> Vec2.Complex"},
      {[](TOperands& o) { o.s.Divide(&o.v, 0); }, "TVec.Divide: Length <> Vec.Length"},
      {[](TOperands& o) { o.s.Divide(o.sp, 0); }, "TVec.Divide: Self = Vec"},
      {[](TOperands& o) { o.s.DivideVec(&o.c, &o.s); }, "Num.Complex  <> Den.Complex"},
      {[](TOperands& o) { o.s.DivideVec(o.sp, &o.c); }, "Num.Complex  <> Den.Complex"},
      {[](TOperands& o) { o.s.DivideVec(o.sp, &o.w); }, "(Self = Num) or (Self = Den)"},
      {[](TOperands& o) { o.s.DivideVec(&o.v); }, "Vec.Length <> Length"},
      {[](TOperands& o) { o.s.DivideVec(&o.c); }, "Vec.Complex  <> Complex"},
      {[](TOperands& o) { o.s.ConjMul(&o.c, &o.v); }, "Vec1.Length <> Vec2.Length"},
      {[](TOperands& o) { o.s.ConjMul(&o.w, o.sp); }, "(Self = Vec1) or (Self = Vec2)"},
      {[](TOperands& o) { o.s.ConjMul(&o.v, 1, 0, 2); }, "VecIndex+Len > Vec.Length"},
      {[](TOperands& o) { o.s.Offset(1.0, -1, 1); }, "(Len <= 0) or (Index < 0)"},
      {[](TOperands& o) { o.s.Offset(1.0, 2, 2); }, "(Index + Len) > Length"},
      {[](TOperands& o) { o.s.Scale(2.0, 2, 2); }, "Index+Len > Length"},
      {[](TOperands& o) { o.s.Scale(C_ONE, 2, 2); }, "Index+Len > Length"},
      {[](TOperands& o) { o.s.SetVal(1.0, 2, 2); }, "Index+Len > Length"},
      {[](TOperands& o) { o.s.SetZero(2, 2); }, "Len + Index > Length"},
      {[](TOperands& o) { o.s.Ramp(0, 1, 2, 2); }, "Index+Len > fLength"},
      {[](TOperands& o) { o.s.Abs(&o.v, 0, 2, 2); }, "(Index + Len) > Length"},
      {[](TOperands& o) { o.s.Abs(&o.v, 1, 0, 2); }, "VecIndex + Len) > Vec.Length"},
      {[](TOperands& o) { o.s.Abs(&o.v, 0, 0, -1); }, "(Len <= 0) or (Index < 0) or (VecIndex < 0)"},
      {[](TOperands& o) { o.s.Abs(o.sp, 0, 0, 1); }, "Self = Vec"},
      {[](TOperands& o) { o.s.Abs(o.sp); }, "Self = Vec"},
      {[](TOperands& o) { o.s.Mag(&o.v); }, "Complex = False"},
      {[](TOperands& o) { o.s.Mag(&o.v, 0, 0, 1); }, "Vec.Complex = False"},
      {[](TOperands& o) { o.c.Mag(&o.c); }, "Self = Vec"},
      {[](TOperands& o) { o.s.Sqr(&o.v, 0, -1, 1); }, "(Len < 0) or (Index < 0) or (VecIndex < 0)"},
      {[](TOperands& o) { o.s.Sqr(&o.c, 0, 0, 1); }, "Complex <> Vec.Complex"},
      {[](TOperands& o) { o.s.Sin(&o.v, 1, 0, 2); }, "XIndex + Len) > X.Length"},
      {[](TOperands& o) { o.s.Cos(&o.c, 0, 0, 1); }, "Complex <> X.Complex"},
      {[](TOperands& o) { o.c.Expj(&o.v, 0, 2, 2); }, "(Index + Len) > Length"},
      {[](TOperands& o) { o.c.Expj(&o.c, 0, 0, 1); }, "Self = Omega"},
      {[](TOperands& o) { o.s.Expj(&o.v, 0, 0, 1); }, "Complex = False"},
      {[](TOperands& o) { o.c.Expj(&o.c); }, "Self = Omega"},
      {[](TOperands& o) { o.s.RealPart(o.sp); }, "Self = Vec"},
      {[](TOperands& o) { o.s.ImagPart(&o.v); }, "Vec.Complex = False"},
      {[](TOperands& o) { o.c.ImagPart(&o.c); }, "Self = Vec"},
      {[](TOperands& o) { o.s.PhaseSpectrum(&o.v); }, "Vec.Complex = False"},
      {[](TOperands& o) { o.s.CartToPolar(&o.v, &o.v); }, "TVec.CartToPolar: Not complex!"},
      {[](TOperands& o) { o.c.CartToPolar(&o.c, &o.v); }, "(Self = AmpVec) or (Self = PhaseVec)"},
      {[](TOperands& o) { o.s.CplxToReal(&o.v, &o.v); }, "Complex = False"},
      {[](TOperands& o) { o.c.CplxToReal(&o.v, &o.c); }, "(Self = ReVec) or (Self = ImVec)"},
      {[](TOperands& o) { o.s.RealToCplx(&o.v, &o.s); }, "ReVec.Length <> ImVec.Length"},
      {[](TOperands& o) { o.s.RealToCplx(o.sp, &o.s); }, "(Self = ReVec) or (Self = ImVec)"},
      {[](TOperands& o) { o.s.ExtendToComplex(o.sp, true); }, "Self = Src"},
      {[](TOperands& o) { o.s.Reverse(&o.v, 1, 0, 2); }, "(Len + VecIndex) > Vec.Length"},
      {[](TOperands& o) { o.s.Reverse(&o.v, 0, 2, 2); }, "(Len + Index) > fLength"},
      {[](TOperands& o) { o.s.Reverse(&o.c, 0, 0, 2); }, "Vec.Complex <> Complex"},
      {[](TOperands& o) { o.s.Mul(nullptr); }, "Vec = nil"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case gets a fresh set of operands, so no case sees another's changes.
    TOperands o;
    EXPECT_EQ(MessageOf([&] { cases[i].Call(o); }), cases[i].Message) << "case " << i;
    // A failed call changes nothing.
    ExpectReal(o.s, {1, 2, 3}, 0, "s after case " + std::to_string(i));
    ExpectReal(o.v, {1, 2}, 0, "v after case " + std::to_string(i));
    ExpectCplx(o.c, {{1, 0}, {2, 0}, {3, 0}}, 0, "c after case " + std::to_string(i));
  }
}

// Without ConditionCheck only the checks that cannot lead outside the storage are skipped.
TEST(VectorMathChecks, ConditionCheckSkipsOnlyHarmlessChecks) {
  TVec s, v;
  s.SetIt(false, {1, 2, 3});
  v.SetIt(false, {1, 2});
  // Turning the check off on s lets it be its own operand, but range and length checks still
  // raise.
  s.SetConditionCheck(false);
  // s[1..2] *= s[0..1]: 2*1 = 2 and 3*2 = 6.
  s.Mul(&s, 0, 1, 2);  // Self = Vec allowed
  ExpectReal(s, {1, 2, 6}, 0, "ranged Mul of itself");
  s.Add(&s);
  ExpectReal(s, {2, 4, 12}, 0, "Add of itself");
  EXPECT_EQ(MessageOf([&] { s.Mul(&v, 0, 2, 2); }), "(Index + Len) > Length");
  EXPECT_EQ(MessageOf([&] { s.Add(&v); }), "Vec.Length <> Length");
  EXPECT_EQ(MessageOf([&] { s.Mul(&v, 1, 0, 2); }), "VecIndex + Len) > Vec.Length");
}

// Reference roll: the value at p moves to (p + Offset) mod n, a positive Offset towards higher indices.
TEST(VectorMathReorder, RotateMatchesReferenceRoll) {
  const int n = 5;
  for (int offset = -7; offset <= 7; ++offset) {
    TVec v, c;
    v.SetIt(false, {0, 1, 2, 3, 4});
    c.SetCplx({{0, 0}, {1, -1}, {2, -2}, {3, -3}, {4, -4}});
    v.Rotate(offset);
    c.Rotate(offset);
    for (int p = 0; p < n; ++p) {
      // C++ % keeps the dividend's sign, so adding n and taking the remainder again maps negatives
      // into 0..n-1. For p = 0 and offset -7: -7 % 5 = -2, and (-2 + 5) % 5 = 3.
      const int to = ((p + offset) % n + n) % n;
      EXPECT_EQ(v[to], p) << "offset " << offset << " from " << p;
      EXPECT_EQ(c.CValues()[to].Re, p) << "complex offset " << offset << " from " << p;
      EXPECT_EQ(c.CValues()[to].Im, -p) << "complex offset " << offset << " from " << p;
    }
  }
  TVec t;
  t.SetIt(false, {1, 2, 3});
  // Rotate(1) moves the last value, 3, to the front.
  t.Rotate(1);
  ExpectReal(t, {3, 1, 2}, 0, "Rotate(1)");
  t.Rotate(-2);
  ExpectReal(t, {2, 3, 1}, 0, "Rotate(-2)");
  t.Rotate(INT32_MIN);  // -2147483648 = 1 (mod 3)
  ExpectReal(t, {1, 2, 3}, 0, "Rotate(MinInt)");
  TVec empty;
  empty.Rotate(3);  // the shift is taken modulo the length: none here, and no division by zero
  EXPECT_EQ(empty.Length(), 0);
}

TEST(VectorMathReorder, ReverseThreshAndReplace) {
  TVec v;
  v.SetIt(false, {1, 2, 3, 4});
  v.Reverse();
  ExpectReal(v, {4, 3, 2, 1}, 0, "Reverse");
  TVec src;
  src.SetIt(false, {10, 20, 30});
  // Two values go from src starting at 1 into v at 0, reversed: 30, 20.
  v.Reverse(&src, 1, 0, 2);
  ExpectReal(v, {30, 20, 2, 1}, 0, "ranged Reverse");
  // The source v[0..2] = 30, 20, 2 is reversed into v[1..3] as 2, 20, 30, so the source is read as
  // it was before the writes.
  v.Reverse(&v, 0, 1, 3);  // overlapping ranges of itself
  ExpectReal(v, {30, 2, 20, 30}, 0, "ranged Reverse of itself");

  v.SetIt(false, {-1, 0.5, 2, NAN});
  // Values below 1 are raised to 1. NaN fails the comparison and stays.
  v.ThreshBottom(1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  EXPECT_TRUE(std::isnan(v[3]));
  TVec c;
  c.SetCplx({{0.3, 0.4}, {0, 0}, {3, 4}});
  // Complex values below magnitude 1 are scaled to magnitude 1 in the same direction. So 0.3+0.4i,
  // of magnitude 0.5, becomes 0.6+0.8i, zero becomes 1, and 3+4i stays.
  c.ThreshBottom(1);
  ExpectCplx(c, {{0.6, 0.8}, {1, 0}, {3, 4}}, 1e-15, "complex ThreshBottom");

  TVec r;
  r.SetIt(false, {NAN, 1, INFINITY, -INFINITY, 1.05});
  r.Replace(NAN, 0, 0);
  ExpectReal(r, {0, 1, INFINITY, -INFINITY, 1.05}, 0, "Replace(NAN)");
  // INF matches both infinities.
  r.Replace(INF, 0, 0);
  ExpectReal(r, {0, 1, 0, 0, 1.05}, 0, "Replace(INF)");
  // A tolerance of 0.1 around 1 also catches 1.05.
  r.Replace(1, 7, 0.1);
  ExpectReal(r, {0, 7, 0, 0, 7}, 0, "Replace(1, 7, 0.1)");
  r.SetIt(false, {NAN, 5});
  // Replacing 5 leaves NaN alone.
  r.Replace(5, 0, 0);
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_EQ(r[1], 0);
  TVec z;
  z.SetCplx({{1, 0}, {1, 1}, {NAN, 2}, {3, -INFINITY}});
  // On complex values, 1 matches only 1+0i. An element with a NaN or -infinity part is replaced
  // whole, with its imaginary part set to 0.
  z.Replace(1, 9, 0);
  z.Replace(NAN, -1, 0);
  z.Replace(-INF, -2, 0);
  ExpectCplx(z, {{9, 0}, {1, 1}, {-1, 0}, {-2, 0}}, 0, "complex Replace");
}

TEST(VectorMathFunctions, RangedFormsTouchOnlyTheirRange) {
  TVec src, dst;
  src.SetIt(false, {-1, -2, -3});
  dst.SetIt(false, {9, 9, 9, 9});
  // Two values go from src at 1 into dst at 2: |-2| and |-3|.
  dst.Abs(&src, 1, 2, 2);
  ExpectReal(dst, {9, 9, 2, 3}, 0, "ranged Abs");
  TVec z, zs;
  z.SetCplx({{1, 1}, {0, 2}});
  zs.SetCplx({{5, 5}, {5, 5}, {5, 5}});
  zs.Sqr(&z, 0, 1, 2);  // (1+i)^2 = 2i, (2i)^2 = -4
  ExpectCplx(zs, {{5, 5}, {0, 2}, {-4, 0}}, 0, "ranged Sqr");
  TVec omega;
  omega.SetIt(false, {0, PI, PI / 2});
  // From omega at 1 into zs at 0: e^(i pi) = -1 and e^(i pi/2) = i, while zs[2] keeps -4.
  zs.Expj(&omega, 1, 0, 2);
  ExpectCplx(zs, {{-1, 0}, {0, 1}, {-4, 0}}, 1e-15, "ranged Expj");
  zs.Expj(&omega, -1, 0, 2);  // nothing for a negative index
  ExpectCplx(zs, {{-1, 0}, {0, 1}, {-4, 0}}, 1e-15, "ranged Expj that does nothing");
  TVec r;
  r.SetIt(false, {0, 0, 0});
  r.Sin(&omega, 0, 1, 2);
  // sin(PI) is a tiny nonzero value, not 0, and the 1e-300 tolerance requires the same result as
  // std::sin.
  ExpectReal(r, {0, 0, std::sin(PI)}, 1e-300, "ranged Sin");
}
