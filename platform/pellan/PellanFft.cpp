// Fourier and cosine transforms over FFTW. Plans are made once per (kind, length, placement) under a
// mutex, since FFTW's planner is not thread-safe; executing a plan on new arrays is, so transforms run
// outside the lock. FFTW_UNALIGNED lets one plan serve any array; FFTW_ESTIMATE keeps planning cheap
// and the chosen algorithm, hence the rounding, the same on every run.

#include "platform/pellan/Pellan.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

enum TPlanKind { pkCplxForw, pkCplxInv, pkRealForw, pkRealInv, pkDct2, pkDct3 };

class TPlanCache {
public:
  // The caller's arrays serve for planning: FFTW_ESTIMATE leaves them untouched, and they tell FFTW
  // the placement without a scratch allocation of the transform's size.
  fftw_plan Get(TPlanKind kind, size_t n, const void* in, void* out) {
    const bool inPlace = in == out;
    std::lock_guard<std::mutex> lock(FLock);
    auto key = std::make_tuple(kind, n, inPlace);
    auto it = FPlans.find(key);
    if (it != FPlans.end()) return it->second;
    fftw_plan plan = Make(kind, n, const_cast<void*>(in), out, inPlace);
    if (!plan) ERaise("nsp: FFTW could not plan a transform of length " + std::to_string(n));
    FPlans.emplace(key, plan);
    return plan;
  }

private:
  static fftw_plan Make(TPlanKind kind, size_t n, void* in, void* out, bool inPlace) {
    const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    const int len = static_cast<int>(n);
    auto* rin = static_cast<double*>(in);
    auto* rout = static_cast<double*>(out);
    auto* cin = static_cast<fftw_complex*>(in);
    auto* cout = static_cast<fftw_complex*>(out);
    switch (kind) {
      case pkCplxForw: return fftw_plan_dft_1d(len, cin, cout, FFTW_FORWARD, flags);
      case pkCplxInv: return fftw_plan_dft_1d(len, cin, cout, FFTW_BACKWARD, flags);
      case pkRealForw: return fftw_plan_dft_r2c_1d(len, rin, cout, flags);
      // The out-of-place inverse must leave its input (the caller's spectrum) alone.
      case pkRealInv:
        return fftw_plan_dft_c2r_1d(len, cin, rout, flags | (inPlace ? 0u : FFTW_PRESERVE_INPUT));
      case pkDct2: return fftw_plan_r2r_1d(len, rin, rout, FFTW_REDFT10, flags);
      case pkDct3: return fftw_plan_r2r_1d(len, rin, rout, FFTW_REDFT01, flags);
    }
    return nullptr;
  }

  std::mutex FLock;
  std::map<std::tuple<TPlanKind, size_t, bool>, fftw_plan> FPlans;
};

// Never destroyed: a transform run from another static's destructor must still find its plan.
TPlanCache& Plans() {
  static TPlanCache* cache = new TPlanCache();
  return *cache;
}

size_t LengthOf(const char* name, int order) {
  if (order < 0 || order > 30) ERaise(std::string(name) + ": order out of range");
  return size_t{1} << order;
}

// Direction of a complex transform; true for inverse.
bool IsInverse(const char* name, int flags) {
  if (flags == NSP_Forw) return false;
  if (flags == NSP_Inv || flags == (NSP_Inv | NSP_NoScale)) return true;
  ERaise(std::string(name) + ": unsupported flags " + std::to_string(flags));
}

void CheckInverse(const char* name, int flags) {
  if (flags != NSP_Inv && flags != (NSP_Inv | NSP_NoScale))
    ERaise(std::string(name) + ": unsupported flags " + std::to_string(flags));
}

void CheckForward(const char* name, int flags) {
  if (flags != NSP_Forw) ERaise(std::string(name) + ": unsupported flags " + std::to_string(flags));
}

// 1/N is exact for a power of two, so this equals dividing by N.
void ScaleInverse(double* x, size_t count, size_t n, int flags) {
  if (flags & NSP_NoScale) return;
  const double s = 1.0 / static_cast<double>(n);
  for (size_t i = 0; i < count; ++i) x[i] *= s;
}

fftw_complex* AsFftw(TCplx* p) { return reinterpret_cast<fftw_complex*>(p); }
fftw_complex* AsFftw(const TCplx* p) { return reinterpret_cast<fftw_complex*>(const_cast<TCplx*>(p)); }

}  // namespace

void nspzFftNip(const TCplx* inSamps, TCplx* outSamps, int order, int flags) {
  const size_t n = LengthOf("nspzFft", order);
  const bool inverse = IsInverse("nspzFft", flags);
  fftw_plan plan = Plans().Get(inverse ? pkCplxInv : pkCplxForw, n, inSamps, outSamps);
  fftw_execute_dft(plan, AsFftw(inSamps), AsFftw(outSamps));
  if (inverse) ScaleInverse(&outSamps[0].Re, 2 * n, n, flags);
}

void nspzFft(TCplx* samps, int order, int flags) { nspzFftNip(samps, samps, order, flags); }

void nspdRealFftNip(const double* inSamps, TCplx* outSamps, int order, int flags) {
  const size_t n = LengthOf("nspdRealFft", order);
  CheckForward("nspdRealFft", flags);
  fftw_plan plan = Plans().Get(pkRealForw, n, inSamps, outSamps);
  fftw_execute_dft_r2c(plan, const_cast<double*>(inSamps), AsFftw(outSamps));
}

void nspdRealFft(double* samps, int order, int flags) {
  nspdRealFftNip(samps, reinterpret_cast<TCplx*>(samps), order, flags);
}

void nspdCcsFftNip(const TCplx* inSamps, double* outSamps, int order, int flags) {
  const size_t n = LengthOf("nspdCcsFft", order);
  CheckInverse("nspdCcsFft", flags);
  fftw_plan plan = Plans().Get(pkRealInv, n, inSamps, outSamps);
  fftw_execute_dft_c2r(plan, AsFftw(inSamps), outSamps);
  ScaleInverse(outSamps, n, n, flags);
}

void nspdCcsFft(double* samps, int order, int flags) {
  nspdCcsFftNip(reinterpret_cast<const TCplx*>(samps), samps, order, flags);
}

// FFTW's REDFT10 is 2*sum x[j] cos(pi (j + 1/2) k / N), its REDFT01 x[0] + 2*sum x[j] cos(pi j (k + 1/2)
// / N); the factors below make them the orthonormal pair. Both run in place on dst, so src may be dst.
void nspdDct(const double* src, double* dst, int len, int flags) {
  if (flags != NSP_Forw && flags != NSP_Inv)
    ERaise("nspdDct: unsupported flags " + std::to_string(flags));
  if (len <= 0) return;
  const size_t n = static_cast<size_t>(len);
  const double dn = static_cast<double>(n);
  if (flags == NSP_Forw) {
    if (src != dst) std::memmove(dst, src, n * sizeof(double));
    fftw_execute_r2r(Plans().Get(pkDct2, n, dst, dst), dst, dst);
    dst[0] *= std::sqrt(1.0 / (4.0 * dn));
    const double s = std::sqrt(1.0 / (2.0 * dn));
    for (size_t k = 1; k < n; ++k) dst[k] *= s;
  } else {
    const double s = std::sqrt(1.0 / (2.0 * dn));
    dst[0] = src[0] * std::sqrt(1.0 / dn);
    for (size_t k = 1; k < n; ++k) dst[k] = src[k] * s;
    fftw_execute_r2r(Plans().Get(pkDct3, n, dst, dst), dst, dst);
  }
}
