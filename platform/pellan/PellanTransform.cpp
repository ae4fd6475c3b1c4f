// Convolution, correlation, Goertzel and down-sampling: direct loops over contiguous arrays, one
// template per operation over the four kind pairs.

#include "platform/pellan/PellanTransform.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The arithmetic the templates need, for either kind.
inline double Conj(double x) { return x; }
// Together with the real Conj above, which is the identity, this lets one template serve real and
// complex data alike.
inline TCplx Conj(const TCplx& z) { return {z.Re, -z.Im}; }
inline double Mul(double a, double b) { return a * b; }
inline TCplx Mul(const TCplx& a, double b) { return {a.Re * b, a.Im * b}; }
inline TCplx Mul(double a, const TCplx& b) { return {a * b.Re, a * b.Im}; }
inline TCplx Mul(const TCplx& a, const TCplx& b) { return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
inline void AddTo(double& s, double v) { s += v; }
inline void AddTo(TCplx& s, const TCplx& v) {
  s.Re += v.Re;
  s.Im += v.Im;
}
inline double Scaled(double v, double f) { return v * f; }
inline TCplx Scaled(const TCplx& v, double f) { return {v.Re * f, v.Im * f}; }

template <class R>
R Zero() {
  return R{};
}

template <class X, class H, class R>
void Conv(const X* x, int xLen, const H* h, int hLen, R* dst) {
  // Negative lengths count as empty, and n is formed in 64 bits; example xLen 3, hLen 2: n = 4
  // outputs.
  xLen = std::max(xLen, 0);
  hLen = std::max(hLen, 0);
  const int64_t n = int64_t{xLen} + hLen - 1;
  if (n < 1) return;
  // Zeroed first because the loop below only accumulates into dst.
  std::fill(dst, dst + n, Zero<R>());
  // Outer loop over x, inner over h: the inner loop runs over contiguous memory in both arrays.
  for (int i = 0; i < xLen; ++i) {
    const X xi = x[i];
    R* d = dst + i;
    // Adds x[i]·h[j] into dst[i + j], so each output gathers every pair whose indices sum to its
    // position.
    for (int j = 0; j < hLen; ++j) AddTo(d[j], Mul(xi, h[j]));
  }
}

// r[k] = sum x[n + k]·conj(y[n]) over 0 <= n < yLen, 0 <= n + k < xLen.
template <class X, class Y, class R>
R CorrAt(const X* x, int xLen, const Y* y, int yLen, int64_t k) {
  // Example xLen 5, yLen 3, k -1: n runs over 1 and 2, giving x[0]·conj(y[1]) + x[1]·conj(y[2]);
  // at k 4 only n 0 remains, giving x[4]·conj(y[0]); a lag with no overlap gives an empty range
  // and zero.
  const int64_t first = std::max<int64_t>(0, -k);
  const int64_t last = std::min<int64_t>(yLen, int64_t{xLen} - k);  // one past
  R s = Zero<R>();
  for (int64_t n = first; n < last; ++n) AddTo(s, Mul(x[n + k], Conj(y[n])));
  return s;
}

template <class X, class Y, class R>
void CrossCorr(const X* x, int xLen, const Y* y, int yLen, R* dst, int loLag, int hiLag) {
  xLen = std::max(xLen, 0);
  yLen = std::max(yLen, 0);
  // dst takes hiLag - loLag + 1 values, with dst[0] for loLag; loLag > hiLag writes none. k is
  // 64-bit, so ++k cannot overflow at the top of the int range.
  for (int64_t k = loLag; k <= hiLag; ++k) dst[k - loLag] = CorrAt<X, Y, R>(x, xLen, y, yLen, k);
}

template <class T>
void AutoCorr(const char* name, const T* src, int len, T* dst, int nLags, int type) {
  // Raises for any other type code before anything is written.
  if (type != NSP_Normal && type != NSP_Biased && type != NSP_UnBiased)
    ERaise(std::string(name) + ": unsupported kind " + std::to_string(type));
  len = std::max(len, 0);
  for (int k = 0; k < nLags; ++k) {
    // A lag at or past len has no overlapping terms; skipping it also keeps len - k at least 1 for
    // the unbiased division.
    if (k >= len) {
      dst[k] = Zero<T>();
      continue;
    }
    const T r = CorrAt<T, T, T>(src, len, src, len, k);
    // Example len 4, k 1: r sums three products; biased divides by 4, unbiased by 3, the count of
    // terms.
    if (type == NSP_Biased)
      dst[k] = Scaled(r, 1.0 / len);
    else if (type == NSP_UnBiased)
      dst[k] = Scaled(r, 1.0 / (len - k));
    else
      dst[k] = r;
  }
}

void GoertzInit(double freq, bool complex, NSPGoertzState* state) {
  state->Freq = freq;
  // The kind is recorded here and checked by each block call, which raises on a mismatch.
  state->Complex = complex;
  state->S1 = {0, 0};
  state->S2 = {0, 0};
  state->Count = 0;
}

// Clears the filter and the count but keeps Freq and Complex.
void GoertzReset(NSPGoertzState* state) {
  state->S1 = {0, 0};
  state->S2 = {0, 0};
  state->Count = 0;
}

inline TCplx AsCplx(double v) { return {v, 0}; }
inline TCplx AsCplx(const TCplx& z) { return z; }

// s[n] = x[n] + 2cos(w)·s[n-1] - s[n-2]. After N values, s[N-1] - exp(-iw)·s[N-2] is the DFT term
// times exp(iw(N-1)); the phase is taken in whole turns first so that long runs stay accurate.
template <class T>
TCplx Goertz(const char* name, bool complex, NSPGoertzState* state, const T* src, int len) {
  if (state->Complex != complex)
    ERaise(std::string(name) + ": state made for " + (state->Complex ? "complex" : "real") + " data");
  const double w = 2.0 * 3.141592653589793 * state->Freq;
  const double c = 2.0 * std::cos(w);
  TCplx s1 = state->S1, s2 = state->S2;
  for (int i = 0; i < len; ++i) {
    const TCplx x = AsCplx(src[i]);
    // c is real, so the recurrence runs on the real and imaginary parts separately; real data
    // enters with a zero imaginary part.
    const TCplx s0{x.Re + c * s1.Re - s2.Re, x.Im + c * s1.Im - s2.Im};
    s2 = s1;
    s1 = s0;
  }
  // The filter state carries across calls, so blocks fed in turn give the same result as one long
  // block.
  state->S1 = s1;
  state->S2 = s2;
  if (len > 0) state->Count += len;
  const int64_t n = state->Count;
  // Before any sample has been fed, the answer is zero.
  if (n == 0) return {0, 0};
  // s1 - exp(-iw)·s2 written out, with exp(-iw) = cos w - i·sin w.
  const TCplx y = {s1.Re - (std::cos(w) * s2.Re + std::sin(w) * s2.Im),
                   s1.Im - (std::cos(w) * s2.Im - std::sin(w) * s2.Re)};
  const double turns = state->Freq * static_cast<double>(n - 1);
  // Only the fractional turns enter the angle; example Freq 0.25, n 10: turns 2.25, a = -π/2, so y
  // is multiplied by -i.
  const double a = -2.0 * 3.141592653589793 * (turns - std::floor(turns));
  return Mul(y, TCplx{std::cos(a), std::sin(a)});
}

}  // namespace

void nspdConv(const double* x, int xLen, const double* h, int hLen, double* dst) { Conv(x, xLen, h, hLen, dst); }
void nspzConv(const TCplx* x, int xLen, const TCplx* h, int hLen, TCplx* dst) { Conv(x, xLen, h, hLen, dst); }
void nspzdConv(const TCplx* x, int xLen, const double* h, int hLen, TCplx* dst) { Conv(x, xLen, h, hLen, dst); }
void nspdzConv(const double* x, int xLen, const TCplx* h, int hLen, TCplx* dst) { Conv(x, xLen, h, hLen, dst); }

void nspdAutoCorr(const double* src, int len, double* dst, int nLags, int type) {
  AutoCorr("nspdAutoCorr", src, len, dst, nLags, type);
}
void nspzAutoCorr(const TCplx* src, int len, TCplx* dst, int nLags, int type) {
  AutoCorr("nspzAutoCorr", src, len, dst, nLags, type);
}

void nspdCrossCorr(const double* x, int xLen, const double* y, int yLen, double* dst, int loLag, int hiLag) {
  CrossCorr(x, xLen, y, yLen, dst, loLag, hiLag);
}
void nspzCrossCorr(const TCplx* x, int xLen, const TCplx* y, int yLen, TCplx* dst, int loLag, int hiLag) {
  CrossCorr(x, xLen, y, yLen, dst, loLag, hiLag);
}
void nspzdCrossCorr(const TCplx* x, int xLen, const double* y, int yLen, TCplx* dst, int loLag, int hiLag) {
  CrossCorr<TCplx, double, TCplx>(x, xLen, y, yLen, dst, loLag, hiLag);
}
void nspdzCrossCorr(const double* x, int xLen, const TCplx* y, int yLen, TCplx* dst, int loLag, int hiLag) {
  CrossCorr<double, TCplx, TCplx>(x, xLen, y, yLen, dst, loLag, hiLag);
}

void nspdGoertzInit(double freq, NSPGoertzState* state) { GoertzInit(freq, false, state); }
void nspzGoertzInit(double freq, NSPGoertzState* state) { GoertzInit(freq, true, state); }
void nspdGoertzReset(NSPGoertzState* state) { GoertzReset(state); }
void nspzGoertzReset(NSPGoertzState* state) { GoertzReset(state); }
TCplx nspdbGoertz(NSPGoertzState* state, const double* src, int len) {
  return Goertz("nspdbGoertz", false, state, src, len);
}
TCplx nspzbGoertz(NSPGoertzState* state, const TCplx* src, int len) {
  return Goertz("nspzbGoertz", true, state, src, len);
}

void nspzDownSample(const TCplx* src, int srcLen, TCplx* dst, int& dstLen, int factor, int phase) {
  if (factor < 1) ERaise("nspzDownSample: factor < 1");
  if (phase < 0 || phase >= factor) ERaise("nspzDownSample: phase out of range");
  int64_t count = 0;
  // dstLen is the room on entry and the count written on exit, and the loop stops when either the
  // source or the room runs out; example srcLen 10, factor 3, phase 1, room 10: src[1], src[4],
  // src[7] are copied and dstLen becomes 3.
  for (int64_t i = phase; i < srcLen && count < dstLen; i += factor) dst[count++] = src[i];
  dstLen = static_cast<int>(count);
}
