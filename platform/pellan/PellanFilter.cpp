// FIR, IIR and median kernels. The FIR works chunk by chunk in a buffer that holds the branch
// history followed by the chunk's input, de-interleaved for complex data, so every inner product runs
// over contiguous doubles. Every output is summed in ascending tap order whatever the block split,
// which makes streaming exact.

#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanDispatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// ----------------------------------------------------------------------------------------- FIR

constexpr int kFirChunk = 1024;  // inputs per pass through the work buffer
constexpr int kFirBlock = 16;    // outputs summed side by side in the single-rate kernel
// Outputs side by side in the AVX2 kernel of real taps on real data (single rate and decimating): eight
// accumulators of four, enough independent sums to hide the latency of the additions (sixteen outputs
// leave it waiting half the time).
constexpr int kFirWide = 32;
constexpr int kPhaseChunk = 4096;  // inputs per pass through the phase split of a decimating filter
// The phase split serves down factors up to this many splits (a chunk then still gives a block of
// outputs side by side); larger factors run one output at a time and allocate nothing per factor.
constexpr int kMaxPhaseSplits = kPhaseChunk / kFirBlock;


void InitFir(NSPFirState* s, const double* re, const TCplx* cplx, int tapsLen, int up, int upPhase,
             int down, int downPhase, bool dataComplex) {
  if (!s) ERaise("nspFirInit: state = nil");
  if (tapsLen < 1) ERaise("nspFirInit: tapsLen < 1");
  if (up < 1 || down < 1) ERaise("nspFirInitMr: (downFactor < 1) or (upFactor < 1)");
  if (upPhase < 0 || upPhase >= up) ERaise("nspFirInitMr: upPhase outside 0 .. upFactor-1");
  if (downPhase < 0 || downPhase >= down) ERaise("nspFirInitMr: downPhase outside 0 .. downFactor-1");
  nspFirFree(s);
  const size_t t = static_cast<size_t>(tapsLen);
  s->TapsLen = tapsLen;
  s->UpFactor = up;
  s->UpPhase = upPhase;
  s->DownFactor = down;
  s->DownPhase = downPhase;
  s->TapsComplex = cplx != nullptr;
  s->DataComplex = dataComplex;
  s->TapsRe.resize(t);
  if (cplx) {
    s->TapsIm.resize(t);
    for (size_t k = 0; k < t; ++k) {
      s->TapsRe[k] = cplx[k].Re;
      s->TapsIm[k] = cplx[k].Im;
    }
  } else {
    std::copy(re, re + t, s->TapsRe.begin());
  }
  s->SubLen = (tapsLen - 1) / up + 1;
  const size_t work = static_cast<size_t>(s->SubLen) + kFirChunk;
  s->WorkRe.assign(work, 0.0);
  if (dataComplex) s->WorkIm.assign(work, 0.0);
  if (up == 1 && down > 1 && down <= kMaxPhaseSplits) {
    const size_t values = static_cast<size_t>(s->SubLen) + kPhaseChunk;  // history and a chunk
    s->PhaseStride = (values + down - 1) / down;
    s->PhasesRe.assign(s->PhaseStride * down, 0.0);
    if (dataComplex) s->PhasesIm.assign(s->PhaseStride * down, 0.0);
    s->TapPhaseAt.assign(t, 0);
  }
  s->NextOut = downPhase;
  s->Live = true;
}

void CheckFir(const NSPFirState* s, bool tapsComplex, bool dataComplex, const char* name) {
  if (!s || !s->Live) ERaise(std::string(name) + ": state not initialized");
  if (s->TapsComplex != tapsComplex || s->DataComplex != dataComplex)
    ERaise(std::string(name) + ": state made for other taps or data");
}

// Sum of one polyphase branch: taps p, p+U, ... against x[0], x[-1], ... (64-bit index: p + U may
// pass the int range for a huge up factor).
inline double BranchSum(const double* h, int tapsLen, int up, int p, const double* x) {
  double acc = 0.0;
  for (int64_t j = p, l = 0; j < tapsLen; j += up, ++l) acc += h[j] * x[-l];
  return acc;
}

inline TCplx BranchSumCplx(const double* hr, const double* hi, int tapsLen, int up, int p,
                           const double* xr, const double* xi) {
  double re = 0.0, im = 0.0;
  for (int64_t j = p, l = 0; j < tapsLen; j += up, ++l) {
    re += hr[j] * xr[-l] - hi[j] * xi[-l];
    im += hr[j] * xi[-l] + hi[j] * xr[-l];
  }
  return TCplx{re, im};
}

// Where the kernels find the inputs of tap l for the first output of a block (the next outputs' inputs
// follow contiguously). Single rate: x[-l] of the block's newest input x.
struct TSlide {
  const double* X;
  const double* operator()(int l) const { return X - l; }
  TSlide Later(int b) const { return TSlide{X + b}; }  // for the outputs b later
};
// Decimation: the work values split by phase, and per tap the offset of its first input there.
struct TPhaseTable {
  const double* Base;
  const int64_t* TapAt;
  int64_t Out;  // the block's first output
  const double* operator()(int l) const { return Base + TapAt[l] + Out; }
  TPhaseTable Later(int b) const { return TPhaseTable{Base, TapAt, Out + b}; }
};

// BranchSum and BranchSumCplx over taps 0, 1, ... whose inputs at(l)[0] finds.
template <typename TAt>
inline double AtSum(const double* h, int tapsLen, TAt at) {
  double acc = 0.0;
  for (int l = 0; l < tapsLen; ++l) acc += h[l] * at(l)[0];
  return acc;
}

template <typename TAt>
inline TCplx AtSumCplx(const double* hr, const double* hi, int tapsLen, TAt atRe, TAt atIm) {
  double re = 0.0, im = 0.0;
  for (int l = 0; l < tapsLen; ++l) {
    const double xr = atRe(l)[0], xi = atIm(l)[0];
    re += hr[l] * xr - hi[l] * xi;
    im += hr[l] * xi + hi[l] * xr;
  }
  return TCplx{re, im};
}

// Outs (kFirBlock) consecutive outputs y[b] = sum_l h[l] x_l[b], x_l = at(l), each summed in the same order as
// BranchSum. Written with the compiler's vector types so that the outputs, not the taps, go side by
// side (left alone, the compiler vectorises over the taps and spends its time shuffling). V holds W
// doubles; the same source serves a 2-wide SSE2 build and a 4-wide AVX2 build chosen at run time. Both
// do the same IEEE products and sums (no contraction), so results are identical.
typedef double TVec2 __attribute__((vector_size(16)));
typedef double TVec4 __attribute__((vector_size(32)));

template <typename V, int W, typename TAt, int Outs = kFirBlock>
[[gnu::always_inline]] inline void BlockSumT(const double* h, int tapsLen, TAt at, double* out) {
  constexpr int n = Outs / W;
  V acc[n] = {};
  for (int l = 0; l < tapsLen; ++l) {
    const double* xs = at(l);
    V hl;
    for (int w = 0; w < W; ++w) hl[w] = h[l];
    for (int v = 0; v < n; ++v) {
      V xv;
      std::memcpy(&xv, xs + W * v, sizeof(V));
      acc[v] += hl * xv;
    }
  }
  std::memcpy(out, acc, sizeof(acc));
}

// Complex: eight outputs per pass, so that both accumulator sets stay in registers.
template <typename V, int W, typename TAt>
[[gnu::always_inline]] inline void BlockSumCplxT(const double* hr, const double* hi, int tapsLen, TAt atRe,
                                                 TAt atIm, double* outRe, double* outIm) {
  constexpr int pass = 8, n = pass / W;
  for (int o = 0; o < kFirBlock; o += pass) {
    V accRe[n] = {}, accIm[n] = {};
    for (int l = 0; l < tapsLen; ++l) {
      V hrl, hil;
      for (int w = 0; w < W; ++w) {
        hrl[w] = hr[l];
        hil[w] = hi[l];
      }
      const double* xrs = atRe(l) + o;
      const double* xis = atIm(l) + o;
      for (int v = 0; v < n; ++v) {
        V a, b;
        std::memcpy(&a, xrs + W * v, sizeof(V));
        std::memcpy(&b, xis + W * v, sizeof(V));
        accRe[v] += hrl * a - hil * b;
        accIm[v] += hrl * b + hil * a;
      }
    }
    std::memcpy(outRe + o, accRe, sizeof(accRe));
    std::memcpy(outIm + o, accIm, sizeof(accIm));
  }
}

template <typename TAt>
void BlockSumSse(const double* h, int tapsLen, TAt at, double* out) {
  BlockSumT<TVec2, 2>(h, tapsLen, at, out);
}
template <typename TAt>
void BlockSumCplxSse(const double* hr, const double* hi, int tapsLen, TAt atRe, TAt atIm, double* outRe,
                     double* outIm) {
  BlockSumCplxT<TVec2, 2>(hr, hi, tapsLen, atRe, atIm, outRe, outIm);
}

#if defined(__x86_64__) || defined(__i386__)
template <typename TAt>
[[gnu::target("avx2")]] void BlockSumAvx(const double* h, int tapsLen, TAt at, double* out) {
  BlockSumT<TVec4, 4>(h, tapsLen, at, out);
}
template <typename TAt>
[[gnu::target("avx2")]] void BlockSumWideAvx(const double* h, int tapsLen, TAt at, double* out) {
  BlockSumT<TVec4, 4, TAt, kFirWide>(h, tapsLen, at, out);
}
template <typename TAt>
[[gnu::target("avx2")]] void BlockSumCplxAvx(const double* hr, const double* hi, int tapsLen, TAt atRe,
                                             TAt atIm, double* outRe, double* outIm) {
  BlockSumCplxT<TVec4, 4>(hr, hi, tapsLen, atRe, atIm, outRe, outIm);
}

template <typename TAt>
inline void BlockSum(const double* h, int tapsLen, TAt at, double* out) {
  NspHasAvx2() ? BlockSumAvx(h, tapsLen, at, out) : BlockSumSse(h, tapsLen, at, out);
}

// kFirWide outputs; without AVX2 as blocks of kFirBlock, which sum alike.
template <typename TAt>
inline void BlockSumWide(const double* h, int tapsLen, TAt at, double* out) {
  if (NspHasAvx2()) {
    BlockSumWideAvx(h, tapsLen, at, out);
    return;
  }
  for (int b = 0; b < kFirWide; b += kFirBlock) BlockSumSse(h, tapsLen, at.Later(b), out + b);
}

template <typename TAt>
inline void BlockSumCplx(const double* hr, const double* hi, int tapsLen, TAt atRe, TAt atIm, double* outRe,
                         double* outIm) {
  NspHasAvx2() ? BlockSumCplxAvx(hr, hi, tapsLen, atRe, atIm, outRe, outIm)
            : BlockSumCplxSse(hr, hi, tapsLen, atRe, atIm, outRe, outIm);
}
#else
template <typename TAt>
inline void BlockSum(const double* h, int tapsLen, TAt at, double* out) {
  BlockSumSse(h, tapsLen, at, out);
}

template <typename TAt>
inline void BlockSumWide(const double* h, int tapsLen, TAt at, double* out) {
  for (int b = 0; b < kFirWide; b += kFirBlock) BlockSumSse(h, tapsLen, at.Later(b), out + b);
}

template <typename TAt>
inline void BlockSumCplx(const double* hr, const double* hi, int tapsLen, TAt atRe, TAt atIm, double* outRe,
                         double* outIm) {
  BlockSumCplxSse(hr, hi, tapsLen, atRe, atIm, outRe, outIm);
}
#endif

// Deals groups of eight contiguous values to eight rows (value b of group g to rows[b][g]), four
// groups at a time as two 4x4 transposes in registers. A copy, so every build gives the same values.
template <typename V>
[[gnu::always_inline]] inline void DealEightsT(double* const* rows, const double* x, int groups) {
  int g = 0;
  for (; g + 4 <= groups; g += 4, x += 32) {
    __builtin_prefetch(x + 512);  // the caller's data stream in from memory
    for (int h = 0; h < 2; ++h) {
      V a, b, c, d;
      std::memcpy(&a, x + 4 * h, sizeof(V));
      std::memcpy(&b, x + 8 + 4 * h, sizeof(V));
      std::memcpy(&c, x + 16 + 4 * h, sizeof(V));
      std::memcpy(&d, x + 24 + 4 * h, sizeof(V));
      const V t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
      const V t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
      const V t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
      const V t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
      const V cols[4] = {__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
                         __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
      for (int j = 0; j < 4; ++j) std::memcpy(rows[4 * h + j] + g, &cols[j], sizeof(V));
    }
  }
  for (; g < groups; ++g, x += 8)
    for (int b = 0; b < 8; ++b) rows[b][g] = x[b];
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void DealEightsAvx(double* const* rows, const double* x, int groups) {
  DealEightsT<TVec4>(rows, x, groups);
}
void DealEightsSse(double* const* rows, const double* x, int groups) { DealEightsT<TVec4>(rows, x, groups); }
inline void DealEights(double* const* rows, const double* x, int groups) {
  NspHasAvx2() ? DealEightsAvx(rows, x, groups) : DealEightsSse(rows, x, groups);
}
#else
inline void DealEights(double* const* rows, const double* x, int groups) { DealEightsT<TVec4>(rows, x, groups); }
#endif

// Puts count values (every step-th double of x) as work values first .. first+count-1 into their splits:
// work value i goes to position i div d of split i mod d, splits stride doubles apart. Whole groups of
// d are read in order and dealt to the splits, without a division per value (d <= kMaxPhaseSplits).
inline void SplitValues(double* splits, int64_t stride, int d, const double* x, int count, int64_t first,
                        int step = 1) {
  if (d < 1 || d > kMaxPhaseSplits) ERaise("nspFir: phase split of " + std::to_string(d) + " not supported");
  int64_t i = first;
  int k = 0;
  for (; k < count && i % d != 0; ++k, ++i) splits[(i % d) * stride + i / d] = x[int64_t(k) * step];
  const int groups = (count - k) / d;
  const int64_t at = i / d;
  double* rows[kMaxPhaseSplits];
  for (int b = 0; b < d; ++b) rows[b] = splits + b * stride + at;
  const double* from = x + int64_t(k) * step;
  if (d == 8 && step == 1) {
    DealEights(rows, from, groups);
  } else {
    for (int g = 0; g < groups; ++g, from += int64_t(d) * step)
      for (int b = 0; b < d; ++b) rows[b][g] = from[int64_t(b) * step];
  }
  k += groups * d;
  i += int64_t(groups) * d;
  for (; k < count; ++k, ++i) splits[(i % d) * stride + i / d] = x[int64_t(k) * step];
}

// The four kinds as one template: TC complex taps, DC complex data; the output is complex when
// either is.
template <bool TC, bool DC>
struct TFirKind {
  static constexpr bool CplxOut = TC || DC;
  using TIn = std::conditional_t<DC, TCplx, double>;
  using TOut = std::conditional_t<CplxOut, TCplx, double>;

  static void Load(NSPFirState& s, const TIn* src, int len) {
    double* re = s.WorkRe.data() + s.SubLen;
    if constexpr (DC) {
      double* im = s.WorkIm.data() + s.SubLen;
      for (int i = 0; i < len; ++i) {
        re[i] = src[i].Re;
        im[i] = src[i].Im;
      }
    } else {
      std::memcpy(re, src, static_cast<size_t>(len) * sizeof(double));
    }
  }

  static void KeepHistory(NSPFirState& s, int len) {
    const size_t bytes = static_cast<size_t>(s.SubLen) * sizeof(double);
    std::memmove(s.WorkRe.data(), s.WorkRe.data() + len, bytes);
    if constexpr (DC) std::memmove(s.WorkIm.data(), s.WorkIm.data() + len, bytes);
  }

  // Output whose newest input is x[q] of the chunk, on branch p.
  static TOut One(const NSPFirState& s, int p, int q) {
    const double* xr = s.WorkRe.data() + s.SubLen + q;
    const double* hr = s.TapsRe.data();
    const int t = s.TapsLen, u = s.UpFactor;
    if constexpr (TC && DC) {
      return BranchSumCplx(hr, s.TapsIm.data(), t, u, p, xr, s.WorkIm.data() + s.SubLen + q);
    } else if constexpr (TC) {
      return TCplx{BranchSum(hr, t, u, p, xr), BranchSum(s.TapsIm.data(), t, u, p, xr)};
    } else if constexpr (DC) {
      return TCplx{BranchSum(hr, t, u, p, xr), BranchSum(hr, t, u, p, s.WorkIm.data() + s.SubLen + q)};
    } else {
      return BranchSum(hr, t, u, p, xr);
    }
  }

  // kFirBlock outputs whose inputs atRe and atIm (the latter for complex data only) find.
  template <typename TAt>
  static void Block(const NSPFirState& s, TAt atRe, TAt atIm, TOut* dst) {
    double re[kFirBlock], im[kFirBlock];
    const double* hr = s.TapsRe.data();
    const int t = s.TapsLen;
    if constexpr (TC && DC) {
      BlockSumCplx(hr, s.TapsIm.data(), t, atRe, atIm, re, im);
    } else if constexpr (TC) {
      BlockSum(hr, t, atRe, re);
      BlockSum(s.TapsIm.data(), t, atRe, im);
    } else if constexpr (DC) {
      BlockSum(hr, t, atRe, re);
      BlockSum(hr, t, atIm, im);
    } else {
      BlockSum(hr, t, atRe, re);
    }
    for (int b = 0; b < kFirBlock; ++b) {
      if constexpr (CplxOut) dst[b] = TCplx{re[b], im[b]};
      else dst[b] = re[b];
    }
  }

  // kFirBlock single-rate outputs from x[q] on.
  static void SlideBlock(const NSPFirState& s, int q, TOut* dst) {
    const TSlide re{s.WorkRe.data() + s.SubLen + q};
    if constexpr (DC) Block(s, re, TSlide{s.WorkIm.data() + s.SubLen + q}, dst);
    else Block(s, re, re, dst);
  }

  // Splits the history and a chunk of inputs (together the work values w) by index mod D: w[i] goes to
  // split i mod D at position i div D. Then points each tap at the first input it meets, that of the
  // output at x[q]: tap l reads w[SubLen + q - l], and the outputs after it read the values that follow
  // in the same split.
  static void SplitPhases(NSPFirState& s, const TIn* src, int len, int64_t q) {
    const int d = s.DownFactor;
    const int64_t stride = static_cast<int64_t>(s.PhaseStride);
    SplitValues(s.PhasesRe.data(), stride, d, s.WorkRe.data(), s.SubLen, 0);
    if constexpr (DC) {
      SplitValues(s.PhasesIm.data(), stride, d, s.WorkIm.data(), s.SubLen, 0);
      SplitValues(s.PhasesRe.data(), stride, d, &src[0].Re, len, s.SubLen, 2);
      SplitValues(s.PhasesIm.data(), stride, d, &src[0].Im, len, s.SubLen, 2);
    } else {
      SplitValues(s.PhasesRe.data(), stride, d, src, len, s.SubLen);
    }
    // The tap's index falls by one per tap: step back through the splits instead of dividing.
    const int64_t e0 = s.SubLen + q;
    int64_t split = e0 % d, at = e0 / d;
    for (int l = 0; l < s.TapsLen; ++l) {
      s.TapPhaseAt[l] = split * stride + at;
      if (split == 0) {
        split = d - 1;
        --at;
      } else {
        --split;
      }
    }
  }

  // One output from the split, summed as One sums it.
  static TOut PhaseOne(const NSPFirState& s, int64_t out) {
    const TPhaseTable re{s.PhasesRe.data(), s.TapPhaseAt.data(), out};
    const double* hr = s.TapsRe.data();
    const int t = s.TapsLen;
    if constexpr (DC) {
      const TPhaseTable im{s.PhasesIm.data(), s.TapPhaseAt.data(), out};
      if constexpr (TC) return AtSumCplx(hr, s.TapsIm.data(), t, re, im);
      else return TCplx{AtSum(hr, t, re), AtSum(hr, t, im)};
    } else if constexpr (TC) {
      return TCplx{AtSum(hr, t, re), AtSum(s.TapsIm.data(), t, re)};
    } else {
      return AtSum(hr, t, re);
    }
  }

  // The last SubLen work values stay as the history.
  static void KeepHistoryFrom(NSPFirState& s, const TIn* src, int len) {
    const int h = s.SubLen, kept = std::max(h - len, 0);
    std::memmove(s.WorkRe.data(), s.WorkRe.data() + h - kept, static_cast<size_t>(kept) * sizeof(double));
    if constexpr (DC) std::memmove(s.WorkIm.data(), s.WorkIm.data() + h - kept, static_cast<size_t>(kept) * sizeof(double));
    for (int i = kept, j = len - (h - kept); i < h; ++i, ++j) {
      if constexpr (DC) {
        s.WorkRe[i] = src[j].Re;
        s.WorkIm[i] = src[j].Im;
      } else {
        s.WorkRe[i] = src[j];
      }
    }
  }

  // Decimation without up-sampling, straight from the caller's chunk: outputs at x[q], x[q + D], ...,
  // kFirBlock of them side by side over the split, the rest one by one; both sum as One does.
  static int Decimate(NSPFirState& s, const TIn* src, int len, TOut* dst) {
    const int d = s.DownFactor;
    const int64_t q = s.NextOut;
    const int total = q < len ? static_cast<int>((len - q + d - 1) / d) : 0;
    if (total > 0) {
      SplitPhases(s, src, len, q);
      int count = 0;
      if constexpr (!CplxOut)  // real taps on real data: the wide kernel, in place
        for (; count + kFirWide <= total; count += kFirWide)
          BlockSumWide(s.TapsRe.data(), s.TapsLen, TPhaseTable{s.PhasesRe.data(), s.TapPhaseAt.data(), count}, dst + count);
      for (; count + kFirBlock <= total; count += kFirBlock) {
        const TPhaseTable re{s.PhasesRe.data(), s.TapPhaseAt.data(), count};
        if constexpr (DC) Block(s, re, TPhaseTable{s.PhasesIm.data(), s.TapPhaseAt.data(), count}, dst + count);
        else Block(s, re, re, dst + count);
      }
      for (; count < total; ++count) dst[count] = PhaseOne(s, count);
    }
    KeepHistoryFrom(s, src, len);
    s.NextOut = q + int64_t(total) * d - len;
    return total;
  }

  // Outputs of one loaded chunk of len inputs; returns their count.
  static int Chunk(NSPFirState& s, int len, TOut* dst) {
    const int u = s.UpFactor, d = s.DownFactor;
    int count = 0;
    if (u == 1 && d == 1) {
      int m = 0;
      if constexpr (!CplxOut) {
        // Real taps on real data: the wide kernel writes its outputs in place.
        const double* x = s.WorkRe.data() + s.SubLen;
        for (; m + kFirWide <= len; m += kFirWide) BlockSumWide(s.TapsRe.data(), s.TapsLen, TSlide{x + m}, dst + m);
      }
      for (; m + kFirBlock <= len; m += kFirBlock) SlideBlock(s, m, dst + m);
      for (; m < len; ++m) dst[m] = One(s, 0, m);
      count = len;
    } else {
      const int64_t end = static_cast<int64_t>(len) * u;
      int64_t m = s.NextOut;
      for (; m < end; m += d) {
        // Up-sampled position m - UpPhase holds input floor((m - UpPhase) / U); m >= 0 keeps q >= -1.
        const int64_t r = m - s.UpPhase + u;  // shifted to stay non-negative
        const int p = static_cast<int>(r % u);
        const int q = static_cast<int>(r / u) - 1;
        dst[count++] = One(s, p, q);
      }
      s.NextOut = m - end;
    }
    return count;
  }

  static int Run(NSPFirState* s, const TIn* src, TOut* dst, int n, const char* name) {
    CheckFir(s, TC, DC, name);
    nspFirOutCount(s, n);  // raises before any work when the count passes the int range
    int out = 0;
    if (!s->PhasesRe.empty()) {
      for (int start = 0; start < n; start += kPhaseChunk)
        out += Decimate(*s, src + start, std::min(kPhaseChunk, n - start), dst + out);
      return out;
    }
    for (int start = 0; start < n; start += kFirChunk) {
      const int len = std::min(kFirChunk, n - start);
      Load(*s, src + start, len);
      out += Chunk(*s, len, dst + out);
      KeepHistory(*s, len);
    }
    return out;  // equals nspFirOutCount(s, n) taken before the call
  }
};

// ----------------------------------------------------------------------------------------- IIR

inline TCplx Mul(TCplx a, TCplx b) { return TCplx{a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
inline TCplx Mul(double a, TCplx b) { return TCplx{a * b.Re, a * b.Im}; }
inline TCplx Mul(TCplx a, double b) { return TCplx{a.Re * b, a.Im * b}; }
inline double Mul(double a, double b) { return a * b; }
inline TCplx Add(TCplx a, TCplx b) { return TCplx{a.Re + b.Re, a.Im + b.Im}; }
inline double Add(double a, double b) { return a + b; }
inline TCplx Sub(TCplx a, TCplx b) { return TCplx{a.Re - b.Re, a.Im - b.Im}; }
inline double Sub(double a, double b) { return a - b; }

TCplx Div(TCplx a, TCplx b) {
  if (b.Im == 0.0) return TCplx{a.Re / b.Re, a.Im / b.Re};
  const double den = b.Re * b.Re + b.Im * b.Im;
  return TCplx{(a.Re * b.Re + a.Im * b.Im) / den, (a.Im * b.Re - a.Re * b.Im) / den};
}

void InitIir(int iirType, const TCplx* cplx, const double* re, int order, NSPIirState* s, bool dataComplex) {
  if (!s) ERaise("nspIirInit: state = nil");
  if (iirType != NSP_IirDefault) ERaise("nspIirInit: unsupported filter kind " + std::to_string(iirType));
  if (order < 0) ERaise("nspIirInit: order < 0");
  const size_t n = static_cast<size_t>(order) + 1;
  auto tap = [&](size_t k) { return cplx ? cplx[k] : TCplx{re[k], 0.0}; };
  const TCplx a0 = tap(n);
  if (a0.Re == 0.0 && a0.Im == 0.0) ERaise("nspIirInit: a0 = 0");
  nspIirFree(s);
  s->Order = order;
  s->TapsComplex = cplx != nullptr;
  s->DataComplex = dataComplex;
  s->B.resize(n);
  s->A.resize(n);
  for (size_t k = 0; k < n; ++k) {
    s->B[k] = Div(tap(k), a0);
    s->A[k] = Div(tap(n + k), a0);
  }
  s->A[0] = TCplx{1.0, 0.0};
  s->Z.assign(static_cast<size_t>(order), TCplx{0.0, 0.0});
  s->Live = true;
}

void CheckIir(const NSPIirState* s, bool tapsComplex, bool dataComplex, const char* name) {
  if (!s || !s->Live) ERaise(std::string(name) + ": state not initialized");
  if (s->TapsComplex != tapsComplex || s->DataComplex != dataComplex)
    ERaise(std::string(name) + ": state made for other taps or data");
}

// Real taps and real delays are kept as the real parts of the record's complex arrays.
template <typename T>
T FromRecord(const TCplx& c) {
  if constexpr (std::is_same_v<T, double>) return c.Re;
  else return c;
}
inline TCplx ToRecord(double v) { return TCplx{v, 0.0}; }
inline TCplx ToRecord(const TCplx& v) { return v; }

// Transposed direct form II: y = b0 x + z0; z[i] = (b[i+1] x + z[i+1]) - a[i+1] y; z[N-1] = b[N] x - a[N] y.
// b x + z does not wait for y, so each sample's chain is one product and one subtraction.
template <typename TT, typename TIn, typename TOut>
[[gnu::always_inline]] inline void IirSamples(const TT* b, const TT* a, TOut* z, int m, const TIn* src,
                                              TOut* dst, int n) {
  for (int k = 0; k < n; ++k) {
    const TIn x = src[k];
    const TOut y = Add(Mul(b[0], x), z[0]);
    for (int i = 0; i + 1 < m; ++i) z[i] = Sub(Add(Mul(b[i + 1], x), z[i + 1]), Mul(a[i + 1], y));
    z[m - 1] = Sub(Mul(b[m], x), Mul(a[m], y));
    dst[k] = y;
  }
}

// Runs the record's filter of order m (>= 1) on local copies of its taps and delays, so that no store
// to dst forces a reload; ORD > 0 fixes the order at compile time, which keeps them in registers.
// Orders beyond 64 copy to the heap.
template <int ORD, typename TT, typename TIn, typename TOut>
void IirLoop(NSPIirState& s, int m, const TIn* src, TOut* dst, int n) {
  constexpr int kLocal = ORD > 0 ? ORD : 64;
  TT bLocal[kLocal + 1], aLocal[kLocal + 1];
  TOut zLocal[kLocal];
  std::vector<TT> bHeap, aHeap;
  std::vector<TOut> zHeap;
  TT* b = bLocal;
  TT* a = aLocal;
  TOut* z = zLocal;
  if (m > kLocal) {
    bHeap.resize(static_cast<size_t>(m) + 1);
    aHeap.resize(static_cast<size_t>(m) + 1);
    zHeap.resize(static_cast<size_t>(m));
    b = bHeap.data();
    a = aHeap.data();
    z = zHeap.data();
  }
  for (int k = 0; k <= m; ++k) {
    b[k] = FromRecord<TT>(s.B[k]);
    a[k] = FromRecord<TT>(s.A[k]);
  }
  for (int i = 0; i < m; ++i) z[i] = FromRecord<TOut>(s.Z[i]);
  IirSamples(b, a, z, ORD > 0 ? ORD : m, src, dst, n);
  for (int i = 0; i < m; ++i) s.Z[i] = ToRecord(z[i]);
}

template <bool TC, bool DC>
void RunIir(NSPIirState* s, const std::conditional_t<DC, TCplx, double>* src,
            std::conditional_t<TC || DC, TCplx, double>* dst, int n, const char* name) {
  using TT = std::conditional_t<TC, TCplx, double>;
  using TIn = std::conditional_t<DC, TCplx, double>;
  using TOut = std::conditional_t<TC || DC, TCplx, double>;
  CheckIir(s, TC, DC, name);
  const int m = s->Order;
  switch (m) {
    case 0: {
      const TT b0 = FromRecord<TT>(s->B[0]);
      for (int k = 0; k < n; ++k) dst[k] = Mul(b0, src[k]);
      return;
    }
    case 1: return IirLoop<1, TT, TIn, TOut>(*s, m, src, dst, n);
    case 2: return IirLoop<2, TT, TIn, TOut>(*s, m, src, dst, n);
    case 3: return IirLoop<3, TT, TIn, TOut>(*s, m, src, dst, n);
    case 4: return IirLoop<4, TT, TIn, TOut>(*s, m, src, dst, n);
    case 5: return IirLoop<5, TT, TIn, TOut>(*s, m, src, dst, n);
    case 6: return IirLoop<6, TT, TIn, TOut>(*s, m, src, dst, n);
    case 7: return IirLoop<7, TT, TIn, TOut>(*s, m, src, dst, n);
    case 8: return IirLoop<8, TT, TIn, TOut>(*s, m, src, dst, n);
    default: return IirLoop<0, TT, TIn, TOut>(*s, m, src, dst, n);
  }
}

// -------------------------------------------------------------------------------------- median

// A total order for the window: NaN above everything, so sorting and searching stay defined.
inline bool MedianLess(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

constexpr int kMaxMedianMask = 1 << 24;

}  // namespace

// --------------------------------------------------------------------------------------- FIR API

void nspdFirInit(const double* taps, int tapsLen, NSPFirState* state) {
  InitFir(state, taps, nullptr, tapsLen, 1, 0, 1, 0, false);
}
void nspdzFirInit(const TCplx* taps, int tapsLen, NSPFirState* state) {
  InitFir(state, nullptr, taps, tapsLen, 1, 0, 1, 0, false);
}
void nspzdFirInit(const double* taps, int tapsLen, NSPFirState* state) {
  InitFir(state, taps, nullptr, tapsLen, 1, 0, 1, 0, true);
}
void nspzFirInit(const TCplx* taps, int tapsLen, NSPFirState* state) {
  InitFir(state, nullptr, taps, tapsLen, 1, 0, 1, 0, true);
}

void nspdFirInitMr(const double* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                   int downPhase, NSPFirState* state) {
  InitFir(state, taps, nullptr, tapsLen, upFactor, upPhase, downFactor, downPhase, false);
}
void nspdzFirInitMr(const TCplx* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                    int downPhase, NSPFirState* state) {
  InitFir(state, nullptr, taps, tapsLen, upFactor, upPhase, downFactor, downPhase, false);
}
void nspzdFirInitMr(const double* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                    int downPhase, NSPFirState* state) {
  InitFir(state, taps, nullptr, tapsLen, upFactor, upPhase, downFactor, downPhase, true);
}
void nspzFirInitMr(const TCplx* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                   int downPhase, NSPFirState* state) {
  InitFir(state, nullptr, taps, tapsLen, upFactor, upPhase, downFactor, downPhase, true);
}

int nspFirOutCount(const NSPFirState* state, int n) {
  if (!state || !state->Live) ERaise("nspFirOutCount: state not initialized");
  if (n <= 0) return 0;
  const int64_t end = static_cast<int64_t>(n) * state->UpFactor;
  if (state->NextOut >= end) return 0;
  const int64_t count = (end - state->NextOut + state->DownFactor - 1) / state->DownFactor;
  if (count > INT_MAX) ERaise("nspFirOutCount: output count beyond the integer range");
  return static_cast<int>(count);
}

int nspdbFir(NSPFirState* state, const double* src, double* dst, int n) {
  return TFirKind<false, false>::Run(state, src, dst, n, "nspdbFir");
}
int nspdzbFir(NSPFirState* state, const double* src, TCplx* dst, int n) {
  return TFirKind<true, false>::Run(state, src, dst, n, "nspdzbFir");
}
int nspzdbFir(NSPFirState* state, const TCplx* src, TCplx* dst, int n) {
  return TFirKind<false, true>::Run(state, src, dst, n, "nspzdbFir");
}
int nspzbFir(NSPFirState* state, const TCplx* src, TCplx* dst, int n) {
  return TFirKind<true, true>::Run(state, src, dst, n, "nspzbFir");
}

double nspdFir(NSPFirState* state, double sample) {
  CheckFir(state, false, false, "nspdFir");
  if (state->UpFactor != 1 || state->DownFactor != 1) ERaise("nspdFir: state is multi-rate");
  double y = 0.0;
  nspdbFir(state, &sample, &y, 1);
  return y;
}

void nspFirFree(NSPFirState* state) {
  if (!state) return;
  *state = NSPFirState{};
}

// --------------------------------------------------------------------------------------- IIR API

void nspdIirInit(int iirType, const double* taps, int order, NSPIirState* state) {
  InitIir(iirType, nullptr, taps, order, state, false);
}
void nspdzIirInit(int iirType, const TCplx* taps, int order, NSPIirState* state) {
  InitIir(iirType, taps, nullptr, order, state, false);
}
void nspzdIirInit(int iirType, const double* taps, int order, NSPIirState* state) {
  InitIir(iirType, nullptr, taps, order, state, true);
}
void nspzIirInit(int iirType, const TCplx* taps, int order, NSPIirState* state) {
  InitIir(iirType, taps, nullptr, order, state, true);
}

void nspdbIir(NSPIirState* state, const double* src, double* dst, int n) {
  RunIir<false, false>(state, src, dst, n, "nspdbIir");
}
void nspdzbIir(NSPIirState* state, const double* src, TCplx* dst, int n) {
  RunIir<true, false>(state, src, dst, n, "nspdzbIir");
}
void nspzdbIir(NSPIirState* state, const TCplx* src, TCplx* dst, int n) {
  RunIir<false, true>(state, src, dst, n, "nspzdbIir");
}
void nspzbIir(NSPIirState* state, const TCplx* src, TCplx* dst, int n) {
  RunIir<true, true>(state, src, dst, n, "nspzbIir");
}

void nspIirFree(NSPIirState* state) {
  if (!state) return;
  *state = NSPIirState{};
}

// ------------------------------------------------------------------------------------ median API

// A sorted window slides along the values: each step takes out the value that leaves and puts in
// the one that enters, so a step costs one shift of at most mask values.
void nspdbMedianFilter2(const double* src, double* dst, int len, int mask) {
  if (len <= 0 || mask <= 0) return;
  if (mask > kMaxMedianMask) ERaise("nspdbMedianFilter: mask too large");
  const int h = mask / 2;  // an even mask widens to 2h + 1
  auto at = [&](int64_t i) { return src[std::clamp<int64_t>(i, 0, len - 1)]; };
  std::vector<double> win(static_cast<size_t>(2 * h + 1));
  for (int j = 0; j <= 2 * h; ++j) win[static_cast<size_t>(j)] = at(j - h);
  std::sort(win.begin(), win.end(), MedianLess);
  std::vector<double> out(static_cast<size_t>(len));  // src may be dst
  out[0] = win[static_cast<size_t>(h)];
  for (int i = 1; i < len; ++i) {
    const double leaving = at(static_cast<int64_t>(i) - 1 - h);
    const double entering = at(static_cast<int64_t>(i) + h);
    auto pos = std::lower_bound(win.begin(), win.end(), leaving, MedianLess);
    win.erase(pos);
    win.insert(std::upper_bound(win.begin(), win.end(), entering, MedianLess), entering);
    out[static_cast<size_t>(i)] = win[static_cast<size_t>(h)];
  }
  std::copy(out.begin(), out.end(), dst);
}

void nspdbMedianFilter1(double* vals, int len, int mask) { nspdbMedianFilter2(vals, vals, len, mask); }
