// Fourier and cosine transforms over FFTW, with the plan cache and wisdom file of PellanFftPlans.h.

#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanFftPlans.h"
#include "platform/vcl/FileReplacement.h"

#include <fftw3.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum TPlanKind { pkCplxForw, pkCplxInv, pkRealForw, pkRealInv, pkDct2, pkDct3 };

// The library's planner calls, wisdom calls and plan destruction run under this lock, so that its
// threads plan one at a time and its wisdom calls never meet its own planning. FFTW's planner lock,
// installed with it, serialises every plan made or destroyed in the process, the program's own too.
std::mutex& PlannerLock() {
  static std::mutex* lock = [] {
    fftw_make_planner_thread_safe();
    return new std::mutex();  // never destroyed, as the plan cache
  }();
  return *lock;
}

struct TPlanKey {
  TPlanKind Kind;
  size_t N;
  bool InPlace;
  bool Aligned;  // both arrays start where FFTW's SIMD code wants them
  auto Tie() const { return std::tie(Kind, N, InPlace, Aligned); }
  bool operator<(const TPlanKey& o) const { return Tie() < o.Tie(); }
};

bool IsAligned(const void* p) { return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0; }

// Flags that every plan of the key carries besides its planning effort.
unsigned KeyFlags(const TPlanKey& key) {
  unsigned flags = key.Aligned ? 0u : FFTW_UNALIGNED;
  // The out-of-place inverse real transform must leave its input (the caller's spectrum) alone.
  if (key.Kind == pkRealInv && !key.InPlace) flags |= FFTW_PRESERVE_INPUT;
  return flags;
}

fftw_plan MakePlan(const TPlanKey& key, void* in, void* out, unsigned flags) {
  const int len = static_cast<int>(key.N);
  auto* rin = static_cast<double*>(in);
  auto* rout = static_cast<double*>(out);
  auto* cin = static_cast<fftw_complex*>(in);
  auto* cout = static_cast<fftw_complex*>(out);
  switch (key.Kind) {
    case pkCplxForw: return fftw_plan_dft_1d(len, cin, cout, FFTW_FORWARD, flags);
    case pkCplxInv: return fftw_plan_dft_1d(len, cin, cout, FFTW_BACKWARD, flags);
    case pkRealForw: return fftw_plan_dft_r2c_1d(len, rin, cout, flags);
    case pkRealInv: return fftw_plan_dft_c2r_1d(len, cin, rout, flags);
    case pkDct2: return fftw_plan_r2r_1d(len, rin, rout, FFTW_REDFT10, flags);
    case pkDct3: return fftw_plan_r2r_1d(len, rin, rout, FFTW_REDFT01, flags);
  }
  return nullptr;
}

// Arrays for planning with measurement, which overwrites them: FFTW's allocator aligns them as an
// aligned plan needs, and room for N complex values serves every kind. Pages no planner touches are
// never faulted in, so planning from wisdom costs no memory traffic.
class TScratch {
public:
  explicit TScratch(const TPlanKey& key)
      : FIn(fftw_alloc_real(2 * key.N + 2)), FOut(key.InPlace ? nullptr : fftw_alloc_real(2 * key.N + 2)) {
    if (!FIn || (!key.InPlace && !FOut)) ERaise("nsp: no memory to plan a transform");
  }
  ~TScratch() {
    fftw_free(FIn);
    fftw_free(FOut);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  double* In() const { return FIn; }
  double* Out() const { return FOut ? FOut : FIn; }

private:
  double* FIn;
  double* FOut;
};

// A measured plan from wisdom alone (nullptr when the wisdom holds none). Under the planner lock.
fftw_plan PlanFromWisdom(const TPlanKey& key) {
  TScratch scratch(key);
  return MakePlan(key, scratch.In(), scratch.Out(), FFTW_MEASURE | FFTW_WISDOM_ONLY | KeyFlags(key));
}

// ---- wisdom file ----

constexpr size_t kMaxWisdomBytes = 16u << 20;

std::string ProcessorName() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned regs[12] = {};
  if (__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3]) && regs[0] >= 0x80000004u) {
    for (unsigned leaf = 0; leaf < 3; ++leaf)
      __get_cpuid(0x80000002u + leaf, &regs[4 * leaf], &regs[4 * leaf + 1], &regs[4 * leaf + 2], &regs[4 * leaf + 3]);
    std::string name(reinterpret_cast<const char*>(regs), sizeof regs);
    name = name.c_str();  // up to the first NUL
    const size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    if (first != std::string::npos) return name.substr(first, last - first + 1);
  }
#endif
  return "generic";
}

// First line of a wisdom file of this FFTW build on this processor.
std::string WisdomHeader() {
  static const std::string header = std::string("zundra fftw wisdom; ") + fftw_version + "; " + ProcessorName();
  return header;
}

// Merges the wisdom of file into FFTW's. Under the planner lock.
bool ImportWisdomText(const std::string& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxWisdomBytes) return false;
  std::ifstream in(file, std::ios::binary);
  std::string header;
  if (!std::getline(in, header) || header != WisdomHeader()) return false;
  std::ostringstream rest;
  rest << in.rdbuf();
  // FFTW keeps its wisdom as it was when the text is not accepted.
  return fftw_import_wisdom_from_string(rest.str().c_str()) != 0;
}

struct TPlanEntry {
  fftw_plan Estimated = nullptr;
  std::atomic<fftw_plan> Measured{nullptr};
};

class TPlanCache {
public:
  // Installs FFTW's planner lock and reads the wisdom file.
  TPlanCache() : FWisdomFile(FftWisdomFile()) {
    std::lock_guard<std::mutex> lock(PlannerLock());
    if (!FWisdomFile.empty()) ImportWisdomText(FWisdomFile);
  }

  // The plan for the key of (in, out): the measured one when there is one, else the estimated one.
  // The caller's arrays serve for the estimate, which leaves them untouched.
  fftw_plan Get(TPlanKind kind, size_t n, const void* in, void* out) {
    const TPlanKey key{kind, n, in == out, IsAligned(in) && IsAligned(out)};
    TPlanEntry* entry = Find(key);
    if (!entry) entry = Add(key, const_cast<void*>(in), out);
    fftw_plan measured = entry->Measured.load(std::memory_order_acquire);
    return measured ? measured : entry->Estimated;
  }

  // Measures every plan that has no measured one yet, one after the other on the calling thread, and
  // writes the wisdom file once when any was made.
  void MeasureAll() {
    std::vector<std::pair<TPlanKey, TPlanEntry*>> pending;
    {
      std::lock_guard<std::mutex> lock(FMapLock);
      for (const auto& [key, entry] : FPlans)
        if (!entry->Measured.load(std::memory_order_relaxed)) pending.emplace_back(key, entry.get());
    }
    bool made = false;
    for (const auto& [key, entry] : pending) made = Measure(key, *entry) || made;
    if (made && !FWisdomFile.empty()) FftSaveWisdom(FWisdomFile);
  }

private:
  TPlanEntry* Find(const TPlanKey& key) {
    std::lock_guard<std::mutex> lock(FMapLock);
    auto it = FPlans.find(key);
    return it == FPlans.end() ? nullptr : it->second.get();
  }

  TPlanEntry* Add(const TPlanKey& key, void* in, void* out) {
    auto entry = std::make_unique<TPlanEntry>();
    {
      std::lock_guard<std::mutex> lock(PlannerLock());
      entry->Estimated = MakePlan(key, in, out, FFTW_ESTIMATE | KeyFlags(key));
      if (!entry->Estimated)
        ERaise("nsp: FFTW could not plan a transform of length " + std::to_string(key.N));
      entry->Measured.store(PlanFromWisdom(key), std::memory_order_relaxed);
    }
    std::unique_lock<std::mutex> lock(FMapLock);
    auto [it, added] = FPlans.emplace(key, std::move(entry));
    if (added) return it->second.get();
    // Another thread made the same plans meanwhile: keep its pair, drop ours.
    TPlanEntry* kept = it->second.get();
    lock.unlock();
    std::lock_guard<std::mutex> planner(PlannerLock());
    fftw_destroy_plan(entry->Estimated);
    if (fftw_plan m = entry->Measured.load(std::memory_order_relaxed)) fftw_destroy_plan(m);
    return kept;
  }

  // FFTW's measurement without a time limit: a limited one that runs out falls back to a plan no
  // better than the estimate (at 2^20 values it takes seconds). True when a plan was made; a failed
  // measurement leaves the estimated plan in charge.
  bool Measure(const TPlanKey& key, TPlanEntry& entry) {
    std::lock_guard<std::mutex> lock(PlannerLock());
    if (entry.Measured.load(std::memory_order_relaxed)) return false;  // another thread was quicker
    TScratch scratch(key);
    fftw_plan plan = MakePlan(key, scratch.In(), scratch.Out(), FFTW_MEASURE | KeyFlags(key));
    if (!plan) return false;
    entry.Measured.store(plan, std::memory_order_release);
    return true;
  }

  std::mutex FMapLock;  // guards FPlans; never held while planning
  std::map<TPlanKey, std::unique_ptr<TPlanEntry>> FPlans;
  const std::string FWisdomFile;
};

// Never destroyed: a transform run from another static's destructor must still find its plan.
TPlanCache& Plans() {
  static TPlanCache* cache = new TPlanCache();
  return *cache;
}

// Made before main, while the program runs one thread: FFTW's planner lock is in place before any
// of the program's threads plans, and the wisdom file is read before the program could plan
// elsewhere (FFTW's lock does not cover wisdom calls).
[[maybe_unused]] TPlanCache& PlansAtLoad = Plans();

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

void nspFftFinishPlanning() { Plans().MeasureAll(); }

std::string FftWisdomFile() {
  fs::path folder;
  if (const char* config = std::getenv("ZUNDRA_CONFIG_DIR"); config && *config)
    folder = fs::path(config) / "cache";
  else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    folder = fs::path(xdg) / "zundra";
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = fs::path(home) / ".cache" / "zundra";
  else
    return "";
  return (folder / "fftw.wisdom").string();
}

bool FftLoadWisdom(const std::string& File) {
  std::lock_guard<std::mutex> lock(PlannerLock());
  return ImportWisdomText(File);
}

bool FftSaveWisdom(const std::string& File) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(PlannerLock());
    char* wisdom = fftw_export_wisdom_to_string();
    if (!wisdom) return false;
    text = wisdom;
    fftw_free(wisdom);
  }
  const fs::path path(File);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const std::string content = WisdomHeader() + "\n" + text;
  try {
    ReplaceFile(File, [&](TStream& Stream) { Stream.WriteBuffer(content.data(), static_cast<int>(content.size())); });
  } catch (const Exception&) {
    return false;
  }
  return true;
}
