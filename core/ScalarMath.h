#pragma once
// Scalars and complex numbers: the complex type, the dynamic array types every interface uses,
// constants, the floating-point environment, real and complex arithmetic,
// the complex order, and number text in both directions.
//
// Choices:
// - NAN and INF: <cmath> defines NAN as a macro. This header includes <cmath> first, #undefs the
//   macro and declares NAN and INF as inline constexpr doubles (positive quiet NaN 0x7FF8000000000000
//   and +infinity). Since <cmath> and <math.h> are include-guarded, a later include of them does not
//   bring the macro back. No start-up step has to make the NaN positive: the constants are
//   positive from compile time on, as are C_NAN, C_INF and the factorial table (computed at compile
//   time by repeated multiplication).
// - Unit start-up (clear the flags, load the control word 0x133F, clear the flags again) runs once
//   per process from the initializer of the inline variable ScalarMathStarted, guarded by a
//   function-local static in ScalarMathStartUp. Being an inline variable defined in this header, it
//   is initialised before the static variables that follow the include in any unit.
// - Every conversion of a double to an integer goes through TruncToInt/RoundToInt (and their 64-bit
//   forms): NaN gives 0, values beyond the integer range saturate at its ends. Rounding to nearest
//   is ties to even.
// - The elementary functions use the C library (std::sinh, std::tanh, std::asinh, std::pow, ...):
//   they give the same values as the textbook formulas where those are sound and the right values
//   where the formulas overflow or cancel (large |X| in Tanh, Sech, ArcSinh; negative bases in
//   Power). CAbs uses std::hypot, so it does not overflow for parts above 1e154.
// - TruncDiv raises "TruncDiv: N = 0" for N = 0 and saturates a result beyond the Integer range;
//   LargestExp2 raises "LargestExp2: N > 2^30" when the answer would not fit an Integer.
// - StrToVal's retry with the other decimal separator passes that separator to the conversion
//   instead of switching the process-wide one, so the retry does not disturb other threads.

#include <cmath>
#undef NAN

#include "platform/pellan/PellanTypes.h"
#include "platform/vcl/SysUtils.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// ---- Constants ----
inline constexpr double PI = 3.141592653589793;
inline constexpr double LN10 = 2.302585092994046;
inline constexpr double TWOPI = 6.283185307179586;
inline constexpr double SQRT2 = 1.4142135623730951;
inline constexpr double SQRT2DIV2 = 0.7071067811865476;
// One unit above the smallest normal double.
inline constexpr double MINNUM = std::bit_cast<double>(uint64_t{0x0010000000000001});
// The largest double (rounded to 16 digits); thresholded reciprocals use 1/MAXNUM.
inline constexpr double MAXNUM = 1.797693134862315e308;
inline constexpr double NAN = std::bit_cast<double>(uint64_t{0x7FF8000000000000});
inline constexpr double INF = std::bit_cast<double>(uint64_t{0x7FF0000000000000});
inline constexpr TCplx C_ZERO{0.0, 0.0};
inline constexpr TCplx C_ONE{1.0, 0.0};
inline constexpr TCplx C_NAN{NAN, NAN};
inline constexpr TCplx C_INF{INF, INF};

// k! for k = 0..30, built by repeated multiplication.
inline constexpr std::array<double, 31> FactorialTable = [] {
  std::array<double, 31> t{};
  t[0] = 1.0;
  for (int k = 1; k <= 30; ++k) t[k] = k * t[k - 1];
  return t;
}();

// Registry key below which dialogs, numeric edits and viewers keep their settings.
inline std::string DefaultRegistryPath = "\\Software\\Orvanth\\Quorbel";
// A default folder held for applications; nothing in the library reads it.
inline std::string DefaultFileFolder = "C:\\";

// ---- Unit start-up ----
// Clears the floating-point flags, loads the control word 0x133F (all exceptions masked, rounding to
// nearest) and clears the flags again; runs once per process, later calls only answer true.
bool ScalarMathStartUp();
inline const bool ScalarMathStarted = ScalarMathStartUp();

// ---- Floating-point environment ----
// Clears the pending floating-point exception flags.
void ClearFPU();
// Loads the current control word with the bits 0x0F00 set (rounding toward zero) and answers the
// word it replaced.
uint16_t SetFPUTrunc();
// Loads the control word W (0x133F puts back rounding to nearest).
void SetFPUControlWord(uint16_t W);

// ---- Conversion to integers (defined for every double) ----
// Truncation toward zero; NaN gives 0, values beyond the range give its nearest end.
int32_t TruncToInt(double X);
int64_t TruncToInt64(double X);
// Rounding to nearest, ties to even (in the current rounding mode); NaN gives 0, saturating.
int32_t RoundToInt(double X);
int64_t RoundToInt64(double X);

// ---- Real scalar routines ----
double Sin(double X);
double Cos(double X);
double Tan(double X);
void SinCos(double X, double& SinX, double& CosX);
double Cot(double X);  // 1 / Tan(X)
double ArcSin(double X);
double ArcTan(double X);
double ArcTan2(double Y, double X);
double Ln(double X);
double Log10(double X);
double LogN(double Base, double X);  // Ln(X) / Ln(Base)
double Exp(double X);
double Exp2(double X);
double Exp10(double X);
// 1 when Exponent is 0 or NaN; otherwise Base to the power Exponent (a negative Base with an
// integral Exponent gives the signed real power, with any other Exponent NaN).
double Power(double Base, double Exponent);
double Sinh(double X);
double Cosh(double X);
double Tanh(double X);
double Sech(double X);  // 1 / Cosh(X)
double ArcSinh(double X);
double ArcCosh(double X);
// X minus a whole number of turns, truncating: the result lies in (-2*pi, 2*pi) with the sign of X.
double FixAngle(double X);
// Truncating remainder X - Y*Trunc(X/Y), with the sign of X.
double Rem(double X, double Y);
// The smallest Integer >= X (saturating; NaN gives 0).
int32_t Ceil(double X);
// (Trunc(X) div N) * N with a 64-bit truncation; raises "TruncDiv: N = 0" for N = 0.
int32_t TruncDiv(double X, int32_t N);
// (A div N) * N, dividing toward zero; raises "TruncDiv: N = 0" for N = 0.
int32_t TruncDiv(int32_t A, int32_t N);
// |X| when Y >= 0 (also for Y = -0), else -|X|.
double SignOf(double X, double Y);
// Min gives B when A > B, else A; Max gives A when A >= B, else B.
double Min(double A, double B);
double Max(double A, double B);
int32_t Min(int32_t A, int32_t B);
int32_t Max(int32_t A, int32_t B);
void Swap(double& A, double& B);
void Swap(TCplx& A, TCplx& B);
double DegToRad(double X);
double RadToDeg(double X);
// The smallest power of two >= N, at least 2; raises "LargestExp2: N > 2^30" above 2^30.
int32_t LargestExp2(int32_t N);
// How often N can be halved while above 1: floor(log2 N) for N >= 1, 0 for N <= 1.
int32_t LargestLog2(int32_t N);

// ---- Ranges (argument order Lo, X, Hi) ----
bool CheckRange(double Lo, double X, double Hi);
bool CheckRange(int32_t Lo, int32_t X, int32_t Hi);
double EnsureRange(double Lo, double X, double Hi);
int32_t EnsureRange(int32_t Lo, int32_t X, int32_t Hi);
void LimitRange(double Lo, double& X, double Hi);
void LimitRange(int32_t Lo, int32_t& X, int32_t Hi);

// ---- Tolerance comparisons ----
bool Equal(double A, double B, double Eps);    // not (|A - B| > Eps)
bool Bigger(double A, double B, double Eps);   // A - Eps > B
bool Smaller(double A, double B, double Eps);  // A + Eps < B

// ---- Complex routines ----
TCplx Expj(double X);  // (Cos X, Sin X)
TCplx Exp(const TCplx& Z);
double CAbs(const TCplx& Z);
TCplx CartToPolar(const TCplx& Z);  // magnitude in Re, phase in Im
TCplx Conj(const TCplx& Z);
TCplx Neg(const TCplx& Z);
TCplx CAdd(const TCplx& A, const TCplx& B);
TCplx CSub(const TCplx& A, const TCplx& B);
TCplx CMul(const TCplx& A, const TCplx& B);
TCplx CDiv(const TCplx& A, const TCplx& B);
TCplx CAdd(double X, const TCplx& Z);
TCplx CSub(double X, const TCplx& Z);
TCplx CMul(const TCplx& Z, double X);
TCplx CMul(double X, const TCplx& Z);
TCplx CDiv(double X, const TCplx& Z);
TCplx CDiv(const TCplx& Z, double X);
TCplx CInv(const TCplx& Z);
TCplx CSqr(const TCplx& Z);
// Principal square root; 0 for 0.
TCplx CSqrt(const TCplx& Z);
TCplx Ln(const TCplx& Z);
// Z to the integer power N through magnitude and angle; (1, 0) for N = 0.
TCplx IntPower(const TCplx& Z, int32_t N);
bool Equal(const TCplx& A, const TCplx& B);  // both parts exactly equal

// The complex order: squared magnitude first, then the phase angle from -pi up to pi.
bool Bigger(const TCplx& A, const TCplx& B);
bool Smaller(const TCplx& A, const TCplx& B);
// C := A when Bigger(A, B) (Smaller for CMin), else B; answers that test.
bool CMax(const TCplx& A, const TCplx& B, TCplx& C);
bool CMin(const TCplx& A, const TCplx& B, TCplx& C);

// ---- NaN and infinity tests on the bit pattern ----
bool IsNanInf(double X);
bool IsNotNumber(double X);
bool IsInfinite(double X);
bool IsNotNumber(const TCplx& Z);  // either part
bool IsInfinite(const TCplx& Z);   // either part

// ---- Number text ----
// The general format with precision 15 and at least Digits exponent digits.
std::string SampleToStr(double X, int Digits);
// X formatted with a format string such as "0.0000;-0.0000"; SampleToStr(X, 0) for an empty one.
std::string FormatSample(const std::string& Format, double X);
std::string FormatSample(double X, const std::string& Format);
// "3+4i", "3-i", "-i", "2", "0"; a NaN imaginary part is written "+NANi".
std::string CplxToStr(const TCplx& Z, int Digits);
// The parts formatted with their own formats, side by side; CplxToStr(Z, 0) when either is empty.
// A NaN or infinite imaginary part, which no format can place, is written as CplxToStr writes it.
std::string FormatCplx(const TCplx& Z, const std::string& ReFormat, const std::string& ImFormat);
// Reads a number with either decimal separator, or a text naming NaN or infinity; raises
// EConvertError "'<text>' is not a valid floating point value" otherwise.
double StrToVal(const std::string& S);
double StrToSample(const std::string& S);
// Reads "3-4i", "-i", "2.5i", "1E-3+2i", "2e-3i" or a plain real; raises EConvertError when the
// imaginary part, or a text without "i", is not a number.
void StrToCplx(const std::string& S, TCplx& Z);
// First 1-based position >= Offset of Substr in S, 0 when none; raises "Offset < 1".
int PosFrom(const std::string& Substr, const std::string& S, int Offset);
// The next Delimiter-separated field of Src from Pos (1-based, advanced past the field); repeated
// delimiters are skipped; 0 (C_ZERO) at the end of the text.
double ExtractSample(const std::string& Src, int& Pos, const std::string& Delimiter);
TCplx ExtractCplx(const std::string& Src, int& Pos, const std::string& Delimiter);
