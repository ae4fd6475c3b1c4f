/*
 * Implements the scalar unit declared in core/ScalarMath.h: floating-point start-up, saturating
 * integer conversion, real and complex arithmetic, the complex order and number text. Most real
 * routines forward to the C library, while complex ones work on the Re and Im parts directly.
 * CompareCplx builds the complex order from squared magnitude and a quadrant code, and Bigger,
 * Smaller, CMax and CMin all go through it. For text, StrToVal sits under StrToCplx, and PosFrom
 * sits under NextField, which ExtractSample and ExtractCplx share through a 1-based position
 * advanced in place.
 */
#include "core/ScalarMath.h"

#include "platform/vcl/FloatText.h"
#include "platform/vcl/Fpu.h"

#include <cstring>

namespace {

constexpr uint16_t StartControlWord = 0x133F;  // all exceptions masked, 64-bit, to nearest

// IEEE 754 double layout: an all-ones exponent field marks NaN or infinity, and the mantissa field
// tells them apart, being zero only for infinity.
constexpr uint64_t ExponentBits = 0x7FF0000000000000;
constexpr uint64_t MantissaBits = 0x000FFFFFFFFFFFFF;

uint64_t BitsOf(double X) { return std::bit_cast<uint64_t>(X); }

// Saturating conversion of an already whole-valued double; NaN gives 0.
template <typename Int>
Int SaturateToInt(double Whole) {
  // NaN is caught first because every comparison below is false for it, so it would otherwise
  // reach the cast.
  if (std::isnan(Whole)) return 0;
  // The limits as doubles: min is a power of two and exact; max+1 is too.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // For int32_t, lo is -2147483648 and hiExclusive is 2147483648. Because Whole is already whole,
  // 2147483647.0 casts exactly, while 2147483648.0 saturates to max.
  constexpr double hiExclusive = -lo;
  if (Whole <= lo) return std::numeric_limits<Int>::min();
  if (Whole >= hiExclusive) return std::numeric_limits<Int>::max();
  return static_cast<Int>(Whole);
}

int32_t SaturateInt64ToInt(int64_t V) {
  if (V < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (V > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(V);
}

// Quadrant code of the complex order; a NaN part counts as negative.
int QuadrantCode(const TCplx& Z) {
  // Written as !(x >= 0) rather than x < 0 so that NaN counts as negative; -0 compares >= 0 and
  // counts as non-negative.
  const bool reNeg = !(Z.Re >= 0), imNeg = !(Z.Im >= 0);
  // Codes rise with the phase angle from -pi to pi: 1 when both parts are negative, 2 for (+,-), 3
  // for (+,+) and 4 for (-,+). For example, (1,-1) gets 2 and (1,1) gets 3.
  if (imNeg) return reNeg ? 1 : 2;
  return reNeg ? 4 : 3;
}

// -1, 0 or 1 as A is smaller than, level with or bigger than B in the complex order.
int CompareCplx(const TCplx& A, const TCplx& B) {
  // Squared magnitudes make the first key without a square root; equal magnitudes fall through to
  // the phase.
  const double ka = A.Re * A.Re + A.Im * A.Im;
  const double kb = B.Re * B.Re + B.Im * B.Im;
  if (ka > kb) return 1;
  if (ka < kb) return -1;
  const int qa = QuadrantCode(A), qb = QuadrantCode(B);
  if (qa != qb) return qa > qb ? 1 : -1;
  if (A.Re == B.Re) return 0;
  // In codes 1 and 2 the angle grows as Re grows, and in 3 and 4 it shrinks. With magnitude 5,
  // (3,-4) and (4,-3) share code 2, and (4,-3) has the larger Re and angle, so it is bigger.
  const bool largerReIsBigger = qa <= 2;
  const bool aLarger = A.Re > B.Re;
  if (!aLarger && !(A.Re < B.Re)) return 0;  // unordered (NaN)
  return aLarger == largerReIsBigger ? 1 : -1;
}

std::string UpperCase(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

bool Contains(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }

// The imaginary part with its sign and "i" as it follows a non-zero real part.
std::string SignedImaginary(double Im, int Digits) {
  if (Im == 1) return "+i";
  if (Im == -1) return "-i";
  std::string text = SampleToStr(Im, Digits);
  // A negative value, or text already starting with '-', gets no added sign; any other text gets
  // '+'.
  return (Im < 0 || text[0] == '-' ? "" : "+") + text + "i";
}

}  // namespace

// ---- Start-up, errors, environment ----

bool ScalarMathStartUp() {
  // The function-local static runs the lambda once even under concurrent first calls; later calls
  // return the stored true.
  static const bool started = [] {
    ClearFPU();
    SetFPUControlWord(StartControlWord);
    ClearFPU();
    return true;
  }();
  return started;
}

void ClearFPU() { ClearFPUFlags(); }

uint16_t SetFPUTrunc() {
  // The replaced word is returned so the caller can restore it with SetFPUControlWord after the
  // truncating section.
  const uint16_t saved = Get8087CW();
  Set8087CW(saved | 0x0F00);
  return saved;
}

void SetFPUControlWord(uint16_t W) { Set8087CW(W); }

// ---- Integer conversion ----

int32_t TruncToInt(double X) { return SaturateToInt<int32_t>(std::trunc(X)); }
int64_t TruncToInt64(double X) { return SaturateToInt<int64_t>(std::trunc(X)); }
// Example: 2.5 rounds to 2 and 3.5 to 4, and both then pass the range check in SaturateToInt.
int32_t RoundToInt(double X) { return SaturateToInt<int32_t>(std::nearbyint(X)); }
int64_t RoundToInt64(double X) { return SaturateToInt<int64_t>(std::nearbyint(X)); }

// ---- Real scalar routines ----

double Sin(double X) { return std::sin(X); }
double Cos(double X) { return std::cos(X); }
double Tan(double X) { return std::tan(X); }
void SinCos(double X, double& SinX, double& CosX) {
  SinX = std::sin(X);
  CosX = std::cos(X);
}
double Cot(double X) { return 1.0 / std::tan(X); }
double ArcSin(double X) { return std::asin(X); }
double ArcTan(double X) { return std::atan(X); }
double ArcTan2(double Y, double X) { return std::atan2(Y, X); }
double Ln(double X) { return std::log(X); }
double Log10(double X) { return std::log10(X); }
double LogN(double Base, double X) { return std::log(X) / std::log(Base); }
double Exp(double X) { return std::exp(X); }
double Exp2(double X) { return std::exp2(X); }
double Exp10(double X) { return std::pow(10.0, X); }

// The Exponent 0 or NaN case answers 1 before std::pow is called, since std::pow with a NaN
// exponent gives NaN unless Base is 1.
double Power(double Base, double Exponent) {
  if (Exponent == 0 || std::isnan(Exponent)) return 1.0;
  return std::pow(Base, Exponent);
}

double Sinh(double X) { return std::sinh(X); }
double Cosh(double X) { return std::cosh(X); }
double Tanh(double X) { return std::tanh(X); }
double Sech(double X) { return 1.0 / std::cosh(X); }
double ArcSinh(double X) { return std::asinh(X); }
double ArcCosh(double X) { return std::acosh(X); }

// For X = 7 the result is 7 - 2pi, about 0.717. For X = -7 it is about -0.717, because trunc keeps
// the sign of X.
double FixAngle(double X) { return X - TWOPI * std::trunc(X / TWOPI); }
double Rem(double X, double Y) { return X - Y * std::trunc(X / Y); }

// For X = 2.3, t is 2 and 0.3 > 0, so the answer is 3. For X = -2.3, t is -2 and -0.3 is not > 0,
// so it stays -2. The max test stops a saturated t from overflowing on +1.
int32_t Ceil(double X) {
  const int32_t t = TruncToInt(X);
  if (X - t > 0 && t < std::numeric_limits<int32_t>::max()) return t + 1;
  return t;
}

int32_t TruncDiv(double X, int32_t N) {
  if (N == 0) ERaise("TruncDiv: N = 0");
  // Truncation happens first and division goes toward zero: X = -7.9, N = 3 gives t = -7, then -7
  // / 3 = -2, answering -6.
  const int64_t t = TruncToInt64(X);
  if (N == -1) return SaturateInt64ToInt(t);  // t / -1 would overflow for the smallest t
  return SaturateInt64ToInt((t / N) * N);
}

int32_t TruncDiv(int32_t A, int32_t N) {
  if (N == 0) ERaise("TruncDiv: N = 0");
  // Widening A to 64 bits keeps INT32_MIN / -1 from overflowing; its result, 2147483648, then
  // saturates to 2147483647.
  return SaturateInt64ToInt((int64_t{A} / N) * N);
}

double SignOf(double X, double Y) { return Y >= 0 ? std::fabs(X) : -std::fabs(X); }

// With NaN the comparison is false, so Min answers A and Max answers B.
double Min(double A, double B) { return A > B ? B : A; }
double Max(double A, double B) { return A >= B ? A : B; }
int32_t Min(int32_t A, int32_t B) { return A > B ? B : A; }
int32_t Max(int32_t A, int32_t B) { return A >= B ? A : B; }

void Swap(double& A, double& B) {
  const double t = A;
  A = B;
  B = t;
}

void Swap(TCplx& A, TCplx& B) {
  const TCplx t = A;
  A = B;
  B = t;
}

double DegToRad(double X) { return X * 0.017453292519943295; }
double RadToDeg(double X) { return X * 57.29577951308232; }

// Since p starts at 2, any N <= 2 answers 2. For N = 5, p doubles to 4 and then 8, answering 8.
// The raise keeps p at or below 2^30.
int32_t LargestExp2(int32_t N) {
  if (N > (1 << 30)) ERaise("LargestExp2: N > 2^30");
  int32_t p = 2;
  while (p < N) p *= 2;
  return p;
}

// Example: N = 10 halves to 5, 2 and 1, counting 3.
int32_t LargestLog2(int32_t N) {
  int32_t count = 0;
  while (N > 1) {
    N /= 2;
    ++count;
  }
  return count;
}

// ---- Ranges and tolerances ----

bool CheckRange(double Lo, double X, double Hi) { return Lo <= X && X <= Hi; }
bool CheckRange(int32_t Lo, int32_t X, int32_t Hi) { return Lo <= X && X <= Hi; }
double EnsureRange(double Lo, double X, double Hi) { return X < Lo ? Lo : X > Hi ? Hi : X; }
int32_t EnsureRange(int32_t Lo, int32_t X, int32_t Hi) { return X < Lo ? Lo : X > Hi ? Hi : X; }
void LimitRange(double Lo, double& X, double Hi) { X = EnsureRange(Lo, X, Hi); }
void LimitRange(int32_t Lo, int32_t& X, int32_t Hi) { X = EnsureRange(Lo, X, Hi); }

bool Equal(double A, double B, double Eps) { return !(std::fabs(A - B) > Eps); }
bool Bigger(double A, double B, double Eps) { return A - Eps > B; }
bool Smaller(double A, double B, double Eps) { return A + Eps < B; }

// ---- Complex routines ----

TCplx Expj(double X) { return {std::cos(X), std::sin(X)}; }

TCplx Exp(const TCplx& Z) {
  const double r = std::exp(Z.Re);
  return {r * std::cos(Z.Im), r * std::sin(Z.Im)};
}

double CAbs(const TCplx& Z) { return std::hypot(Z.Re, Z.Im); }
TCplx CartToPolar(const TCplx& Z) { return {CAbs(Z), std::atan2(Z.Im, Z.Re)}; }
TCplx Conj(const TCplx& Z) { return {Z.Re, -Z.Im}; }
TCplx Neg(const TCplx& Z) { return {-Z.Re, -Z.Im}; }
TCplx CAdd(const TCplx& A, const TCplx& B) { return {A.Re + B.Re, A.Im + B.Im}; }
TCplx CSub(const TCplx& A, const TCplx& B) { return {A.Re - B.Re, A.Im - B.Im}; }
TCplx CMul(const TCplx& A, const TCplx& B) { return {A.Re * B.Re - A.Im * B.Im, A.Re * B.Im + B.Re * A.Im}; }

// One reciprocal of |B|^2 serves both parts. B = 0 is not checked, so s becomes infinite.
TCplx CDiv(const TCplx& A, const TCplx& B) {
  const double s = 1.0 / (B.Re * B.Re + B.Im * B.Im);
  return {s * (B.Re * A.Re + B.Im * A.Im), s * (B.Re * A.Im - B.Im * A.Re)};
}

TCplx CAdd(double X, const TCplx& Z) { return {Z.Re + X, Z.Im}; }
TCplx CSub(double X, const TCplx& Z) { return {X - Z.Re, -Z.Im}; }
TCplx CMul(const TCplx& Z, double X) { return {X * Z.Re, X * Z.Im}; }
TCplx CMul(double X, const TCplx& Z) { return {X * Z.Re, X * Z.Im}; }

// Example: X = 2 and Z = (1,1) give s = 1 and the result (1, -1).
TCplx CDiv(double X, const TCplx& Z) {
  const double s = X / (Z.Re * Z.Re + Z.Im * Z.Im);
  return {Z.Re * s, -Z.Im * s};
}

TCplx CDiv(const TCplx& Z, double X) {
  const double s = 1.0 / X;
  return {Z.Re * s, Z.Im * s};
}

TCplx CInv(const TCplx& Z) {
  const double s = 1.0 / (Z.Re * Z.Re + Z.Im * Z.Im);
  return {Z.Re * s, -Z.Im * s};
}

TCplx CSqr(const TCplx& Z) { return {Z.Re * Z.Re - Z.Im * Z.Im, 2 * Z.Re * Z.Im}; }

TCplx CSqrt(const TCplx& Z) {
  // Here c is the part of the root with the larger magnitude, and d = Im/(2c) is the other. For Z
  // = (-3,4), |Z| = 5 gives c = 2 and d = 1, and since Re < 0 the result is (1, 2), whose square
  // is -3+4i.
  const double c = std::sqrt((CAbs(Z) + std::fabs(Z.Re)) / 2);
  // Z = 0 gives c = 0, and the early return keeps Im/(2c) from dividing by zero.
  if (c == 0) return C_ZERO;
  const double d = Z.Im / (2 * c);
  if (Z.Re >= 0) return {c, d};
  return {std::fabs(d), Z.Im >= 0 ? c : -c};
}

TCplx Ln(const TCplx& Z) { return {std::log(CAbs(Z)), std::atan2(Z.Im, Z.Re)}; }

TCplx IntPower(const TCplx& Z, int32_t N) {
  if (N == 0) return C_ONE;
  // Negating in unsigned arithmetic lets N = INT32_MIN become 2^31 without signed overflow.
  uint32_t k = N < 0 ? 0u - static_cast<uint32_t>(N) : static_cast<uint32_t>(N);
  double base = CAbs(Z), r = 1.0;
  // Only the magnitude is raised, by square-and-multiply; the angle is multiplied by N afterwards.
  // For Z = (0,2) and N = 3, r = 8 and the angle is 3pi/2, giving about (0,-8).
  while (k != 0) {
    if (k & 1u) r *= base;
    base *= base;
    k >>= 1;
  }
  if (N < 0) r = 1.0 / r;
  const double angle = N * std::atan2(Z.Im, Z.Re);
  return {r * std::cos(angle), r * std::sin(angle)};
}

bool Equal(const TCplx& A, const TCplx& B) { return A.Re == B.Re && A.Im == B.Im; }
bool Bigger(const TCplx& A, const TCplx& B) { return CompareCplx(A, B) > 0; }
bool Smaller(const TCplx& A, const TCplx& B) { return CompareCplx(A, B) < 0; }

bool CMax(const TCplx& A, const TCplx& B, TCplx& C) {
  const bool test = Bigger(A, B);
  C = test ? A : B;
  return test;
}

bool CMin(const TCplx& A, const TCplx& B, TCplx& C) {
  const bool test = Smaller(A, B);
  C = test ? A : B;
  return test;
}

// ---- NaN and infinity ----

bool IsNanInf(double X) { return (BitsOf(X) & ExponentBits) == ExponentBits; }
bool IsNotNumber(double X) { return IsNanInf(X) && (BitsOf(X) & MantissaBits) != 0; }
bool IsInfinite(double X) { return IsNanInf(X) && (BitsOf(X) & MantissaBits) == 0; }
bool IsNotNumber(const TCplx& Z) { return IsNotNumber(Z.Re) || IsNotNumber(Z.Im); }
bool IsInfinite(const TCplx& Z) { return IsInfinite(Z.Re) || IsInfinite(Z.Im); }

// ---- Number text ----

std::string SampleToStr(double X, int Digits) { return FloatToStrGeneral(X, 15, Digits); }

std::string FormatSample(const std::string& Format, double X) {
  return Format.empty() ? SampleToStr(X, 0) : FormatFloat(Format, X);
}

std::string FormatSample(double X, const std::string& Format) { return FormatSample(Format, X); }

std::string CplxToStr(const TCplx& Z, int Digits) {
  if (Z.Im == 0) return SampleToStr(Z.Re, Digits);
  if (Z.Re == 0) {
    if (Z.Im == -1) return "-i";
    if (Z.Im == 1) return "i";
    return SampleToStr(Z.Im, Digits) + "i";
  }
  // Examples: (3,-1) gives 3-i, (0,2.5) gives 2.5i and (2,0) gives 2.
  return SampleToStr(Z.Re, Digits) + SignedImaginary(Z.Im, Digits);
}

std::string FormatCplx(const TCplx& Z, const std::string& ReFormat, const std::string& ImFormat) {
  if (ReFormat.empty() || ImFormat.empty()) return CplxToStr(Z, 0);
  if (Z.Im == 0) return FormatSample(ReFormat, Z.Re);
  // A format cannot place NaN or infinity: write those parts as CplxToStr does.
  if (IsNanInf(Z.Im)) return Z.Re == 0 ? SampleToStr(Z.Im, 0) + "i" : FormatSample(ReFormat, Z.Re) + SignedImaginary(Z.Im, 0);
  if (Z.Re == 0) return FormatSample(ImFormat, Z.Im);
  // Nothing is placed between the parts, so any sign comes from ImFormat. For instance, ReFormat
  // '0.0' with ImFormat '+0.0;-0.0' writes (1,2) as 1.0+2.0.
  return FormatSample(ReFormat, Z.Re) + FormatSample(ImFormat, Z.Im);
}

double StrToVal(const std::string& S) {
  double v = 0;
  if (TryStrToFloat(S, v)) return v;
  const std::string upper = UpperCase(S);
  // Only when the current separator fails are NaN and INF looked for, and a '-' anywhere in the
  // text makes them negative. The last retry uses the other separator, so '1,5' reads as 1.5 when
  // the separator is '.'.
  const bool minus = Contains(upper, "-");
  if (Contains(upper, "NAN")) return minus ? -NAN : NAN;
  if (Contains(upper, "INF")) return minus ? -INF : INF;
  if (!TryTextToFloat(upper, v, DecimalSeparator == '.' ? ',' : '.')) RaiseFloatConvertError(upper);
  return v;
}

double StrToSample(const std::string& S) { return StrToVal(S); }

void StrToCplx(const std::string& S, TCplx& Z) {
  const size_t p = S.find('i');
  if (p == std::string::npos) {
    Z = {StrToVal(S), 0.0};
    return;
  }
  // The sign that starts the imaginary part; a sign right after an exponent letter is not it.
  size_t k = p;
  bool found = false;
  while (k > 0) {
    --k;
    if ((S[k] == '+' || S[k] == '-') && (k == 0 || (S[k - 1] != 'E' && S[k - 1] != 'e'))) {
      found = true;
      break;
    }
  }
  if (!found) {
    const std::string im = S.substr(0, p);
    // With no sign, all text before 'i' is imaginary, and 'i' alone means 1.
    Z = {0.0, im.empty() ? 1.0 : StrToVal(im)};
    return;
  }
  const std::string im = S.substr(k, p - k);
  // A bare sign means a unit imaginary part, so '3-i' gives -1.
  const double imValue = im == "+" ? 1.0 : im == "-" ? -1.0 : StrToVal(im);
  const std::string re = S.substr(0, k);
  double reValue = 0.0;
  // An empty or single-space real part, as in '-4i', leaves Re at 0 without parsing.
  if (!re.empty() && re != " ") {
    try {
      reValue = StrToVal(re);
    } catch (const EConvertError&) {
      reValue = 0.0;  // an unreadable real part counts as 0
    }
  }
  Z = {reValue, imValue};
}

int PosFrom(const std::string& Substr, const std::string& S, int Offset) {
  if (Offset < 1) ERaise("Offset < 1");
  // last is the highest 1-based start where Substr still fits. Working in 64 bits makes it
  // negative, not wrapped, when Substr is longer than S.
  const int64_t last = static_cast<int64_t>(S.size()) - static_cast<int64_t>(Substr.size()) + 1;
  if (Offset > last) return 0;
  const size_t found = S.find(Substr, static_cast<size_t>(Offset - 1));
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

namespace {

// The field of a delimited line at Pos, advancing Pos; Found is false at the end of the text.
std::string NextField(const std::string& Src, int& Pos, const std::string& Delimiter, bool& Found) {
  while (PosFrom(Delimiter, Src, Pos) == Pos) ++Pos;
  const int length = static_cast<int>(Src.size());
  // Leading delimiters are already skipped, so q ends the field, or is 0 when none follows. For
  // Src ';;3;4' and Pos 1, the field is '3' and Pos becomes 5.
  const int q = PosFrom(Delimiter, Src, Pos);
  Found = true;
  if (q > 0) {
    std::string field = Src.substr(static_cast<size_t>(Pos - 1), static_cast<size_t>(q - Pos));
    Pos = q + static_cast<int>(Delimiter.size());
    return field;
  }
  // Past the text there is no field, so Found turns false and callers answer 0 or C_ZERO; Pos is
  // parked one past the end either way.
  Found = Pos <= length;
  std::string field = Found ? Src.substr(static_cast<size_t>(Pos - 1)) : std::string();
  Pos = length + 1;
  return field;
}

}  // namespace

double ExtractSample(const std::string& Src, int& Pos, const std::string& Delimiter) {
  bool found = false;
  const std::string field = NextField(Src, Pos, Delimiter, found);
  return found ? StrToVal(field) : 0.0;
}

TCplx ExtractCplx(const std::string& Src, int& Pos, const std::string& Delimiter) {
  bool found = false;
  const std::string field = NextField(Src, Pos, Delimiter, found);
  if (!found) return C_ZERO;
  TCplx z = C_ZERO;
  StrToCplx(field, z);
  return z;
}
