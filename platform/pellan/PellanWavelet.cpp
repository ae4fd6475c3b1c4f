// Wavelet filter banks. The Daubechies and symmlet filters were computed by spectral factorisation
// and refined to full double precision; the symmlet root choices are those of the published filters
// (checked against them). The coiflets are the published ones refined against their defining
// equations (orthonormality, sum sqrt(2), 2K vanishing wavelet moments and 2K-1 vanishing scaling
// moments about tap 2K, for 6K taps) by Gauss-Newton steps in 50-digit arithmetic; the Vaidyanathan filter is its published 12-digit table. B-spline pairs are built here.

#include "platform/pellan/PellanWavelet.h"

#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

namespace {

// The Daubechies tables hold 2·par1 taps, from 4 in kDb2 to 20 in kDb10. Order 1 is kHaar, placed
// first in kDaubechies so that par1 indexes the list from 1.
constexpr double kDb2[] = {
    0.48296291314453416, 0.83651630373780794, 0.22414386804201342,
    -0.12940952255126037,
};
constexpr double kDb3[] = {
    0.33267055295008263, 0.80689150931109255, 0.45987750211849149,
    -0.13501102001025458, -0.085441273882026603, 0.035226291885709554,
};
constexpr double kDb4[] = {
    0.23037781330889656, 0.71484657055291578, 0.63088076792985881,
    -0.027983769416859976, -0.18703481171909303, 0.030841381835560778,
    0.032883011666885162, -0.010597401785069044,
};
constexpr double kDb5[] = {
    0.16010239797419279, 0.60382926979718943, 0.72430852843777305,
    0.13842814590132113, -0.24229488706638211, -0.032244869584638583,
    0.077571493840045788, -0.0062414902127982449, -0.012580751999082047,
    0.003335725285473753,
};
constexpr double kDb6[] = {
    0.11154074335010745, 0.49462389039844906, 0.75113390802109592,
    0.31525035170920351, -0.22626469396543786, -0.12976686756726458,
    0.097501605587322501, 0.027522865530306827, -0.031582039317486037,
    0.000553842201161246, 0.0047772575109456296, -0.0010773010853083987,
};
constexpr double kDb7[] = {
    0.077852054085008907, 0.39653931948191623, 0.72913209084623476,
    0.46978228740519468, -0.14390600392856409, -0.22403618499387551,
    0.071309219266830121, 0.080612609151083078, -0.038029936935014441,
    -0.0165745416306666, 0.012550998556099832, 0.00042957797292122925,
    -0.00180164070404741, 0.00035371379997458947,
};
constexpr double kDb8[] = {
    0.05441584224310532, 0.31287159091430239, 0.67563073629728965,
    0.58535468365420451, -0.015829105256350607, -0.28401554296154796,
    0.000472484573913606, 0.12874742662047986, -0.017369301001808057,
    -0.044088253930795525, 0.01398102791739878, 0.0087460940474059119,
    -0.0048703529934517858, -0.00039174037337690937, 0.00067544940645059091,
    -0.00011747678412479118,
};
constexpr double kDb9[] = {
    0.038077947363881953, 0.24383467461260727, 0.60482312369013225,
    0.65728807805128664, 0.1331973858249659, -0.29327378327917919,
    -0.096840783222949117, 0.14854074933810602, 0.030725681479318815,
    -0.067632829061326102, 0.00025094711483662058, 0.022361662123676088,
    -0.0047232047577522116, -0.0042815036824623027, 0.0018476468830561275,
    0.0002303857635229935, -0.00025196318894264415, 3.9347320316297698e-05,
};
constexpr double kDb10[] = {
    0.02667005790061474, 0.18817680007797, 0.52720118893211498,
    0.68845903945349463, 0.28117234365989041, -0.24984642432762022,
    -0.19594627437699991, 0.12736934033598343, 0.093057364603362613,
    -0.07139414716646067, -0.029457536821780206, 0.03321267405934758,
    0.0036065535669272666, -0.010733175483327723, 0.0013953517470573511,
    0.001992405295184697, -0.00068585669495980497, -0.00011646685512967559,
    9.3588670320133939e-05, -1.3264202894359979e-05,
};
// The symmlet tables start at order 4 with 8 taps and end at order 8 with 16. kSymmlets fills
// orders 1 to 3 with kHaar, kDb2 and kDb3.
constexpr double kSym4[] = {
    0.032223100604051466, -0.012603967262031378, -0.099219543576633526,
    0.2978577956053064, 0.80373875180513221, 0.49761866763277457,
    -0.029635527646002611, -0.075765714789502073,
};
constexpr double kSym5[] = {
    0.019538882735249705, -0.021101834024690527, -0.17532808990805687,
    0.016602105764518128, 0.63397896345679994, 0.72340769040403574,
    0.19939753397684798, -0.039134249302313961, 0.029519490925706725,
    0.027333068344998171,
};
constexpr double kSym6[] = {
    -0.0078007083250319414, 0.0017677118642555468, 0.044724901770783115,
    -0.021060292512366584, -0.072637522786360501, 0.33792942172818874,
    0.78764114102865423, 0.4910559419279516, -0.048311742585719422,
    -0.11799011114852644, 0.0034907120842221622, 0.015404109327044781,
};
constexpr double kSym7[] = {
    0.010268176708465712, 0.004010244871511812, -0.10780823770331477,
    -0.14004724044287076, 0.28862963175084305, 0.76776431700494985,
    0.53610191709038946, 0.017441255086717754, -0.0495528349370047,
    0.067892693501218626, 0.030515513165844343, -0.012636303403236843,
    -0.0010473848886755478, 0.0026818145682570996,
};
constexpr double kSym8[] = {
    0.0018899503327671093, -0.00030292051472692344, -0.014952258337056634,
    0.0038087520139267997, 0.049137179673752404, -0.027219029917100904,
    -0.051945838107723415, 0.3644418948364947, 0.77718575169967641,
    0.48135965125872154, -0.061273359068064102, -0.14329423835126798,
    0.0076074873250041707, 0.031695087811501904, -0.0005421323318084264,
    -0.0033824159510016513,
};
// A coiflet table of order K holds 6K taps, from 6 in kCoif1 to 30 in kCoif5.
constexpr double kCoif1[] = {
    -0.07273261951252645, 0.33789766245748182, 0.85257202021160039,
    0.38486484686485761, -0.07273261951252645, -0.01565572813579193,
};
constexpr double kCoif2[] = {
    0.016387336463202968, -0.041464936786870694, -0.067372554723723513,
    0.38611006682275856, 0.81272363544941195, 0.41700518442324569,
    -0.076488599078281719, -0.059434418646435554, 0.023680171946849529,
    0.005611434819370007, -0.0018232088709116408, -0.00072054944552037007,
};
constexpr double kCoif3[] = {
    -0.0037935128644159127, 0.0077825964257342084, 0.023452696142255491,
    -0.065771911281831671, -0.061123390003305272, 0.40517690241000287,
    0.79377722262630512, 0.42848347637622891, -0.071799821619036391,
    -0.082301927105484812, 0.034555027573025601, 0.015880544863367662,
    -0.0090079761365734375, -0.0025745176880915665, 0.0011175187707989905,
    0.00046621695981782638, -7.0983302506496125e-05, -3.4599773195763564e-05,
};
constexpr double kCoif4[] = {
    0.00089231390253700297, -0.0016294924252267858, -0.0073461679362680499,
    0.016068947131575025, 0.026682304669604834, -0.081266710249193727,
    -0.056077319603569258, 0.41530842700068227, 0.78223893442428261,
    0.43438603311435653, -0.066627472366817153, -0.096220424535952642,
    0.039334422605589149, 0.025082253337949608, -0.015211728187697211,
    -0.0056582838001308835, 0.0037514346971460862, 0.0012665610789256603,
    -0.00058902022463321643, -0.00025997433712225682, 6.2338854312787178e-05,
    3.1229861599195265e-05, -3.2596479400307506e-06, -1.7849909144933466e-06,
};
constexpr double kCoif5[] = {
    -0.000212081862067494, 0.00035857774116175768, 0.0021782943778456947,
    -0.0041593126275786393, -0.010131584846900275, 0.023408322118927783,
    0.028169744270532353, -0.091921588060086087, -0.052046670253554757,
    0.42157126673075435, 0.77429362286032744, 0.43798230665916332,
    -0.062037751574981953, -0.10556315130733723, 0.041287530472117834,
    0.032674799467057349, -0.019758391600965465, -0.0091595073386761625,
    0.0067615202206204169, 0.0024315754425382886, -0.0016616273039298788,
    -0.00063755892612588115, 0.00030185794166824473, 0.00014035632812373243,
    -4.1219861924265501e-05, -2.1270221672515614e-05, 3.7007277113394796e-06,
    2.0612203985788783e-06, -1.6237995172048335e-07, -9.6040101127678915e-08,
};
// These 24 taps go through SetOrthogonal like the other orthogonal tables, so the same taps serve
// analysis and synthesis, starting at index 0.
constexpr double kVaidyanathan[] = {
    -0.000062906118, 0.000343631905, -0.000453956620,
    -0.000944897136, 0.002843834547, 0.000708137504,
    -0.008839103409, 0.003153847056, 0.019687215010,
    -0.014853448005, -0.035470398607, 0.038742619293,
    0.055892523691, -0.077709750902, -0.083928884366,
    0.131971661417, 0.135084227129, -0.194450471766,
    -0.263494802488, 0.201612161775, 0.635601059872,
    0.572797793211, 0.250184129505, 0.045799334111,
};

constexpr double kSqrt2 = 1.4142135623730951;

// A non-owning view of one constexpr table: Taps points into static storage that lives for the
// whole program, and Count is its length.
struct TFilter {
  const double* Taps;
  int Count;
};

template <size_t N>
constexpr TFilter F(const double (&a)[N]) {
  return {a, static_cast<int>(N)};
}

constexpr double kHaar[] = {0.70710678118654752, 0.70710678118654752};
constexpr TFilter kDaubechies[] = {F(kHaar), F(kDb2), F(kDb3), F(kDb4), F(kDb5),
                                   F(kDb6), F(kDb7), F(kDb8), F(kDb9), F(kDb10)};
// Symmlets 2 and 3 are the Daubechies filters.
constexpr TFilter kSymmlets[] = {F(kHaar), F(kDb2), F(kDb3), F(kSym4), F(kSym5), F(kSym6), F(kSym7), F(kSym8)};
constexpr TFilter kCoiflets[] = {F(kCoif1), F(kCoif2), F(kCoif3), F(kCoif4), F(kCoif5)};

// Every set-up failure passes through here, so each message carries the nspdWtInit prefix
// whichever helper raised it. [[noreturn]] lets case 10 below go without a break.
[[noreturn]] void Fail(const std::string& msg) { ERaise("nspdWtInit: " + msg); }

// The one filter is copied into both low-pass slots, both starting at index 0. Analyse and
// Synthesise derive the two high-pass filters from these slots by the alternating flip.
void SetOrthogonal(TNSPWtState& s, TFilter f) {
  s.AnaLo.assign(f.Taps, f.Taps + f.Count);
  s.SynLo = s.AnaLo;
  s.AnaStart = s.SynStart = 0;
}

// Maps the 1-based par1 onto family. An order outside 1 .. size raises with the range: a Coiflet
// of par1 6 gives "Coiflet order 6 not available (1..5)" behind the nspdWtInit prefix.
TFilter Member(std::span<const TFilter> family, int par1, const char* name) {
  if (par1 < 1 || par1 > static_cast<int>(family.size()))
    Fail(std::string(name) + " order " + std::to_string(par1) + " not available (1.." +
         std::to_string(family.size()) + ")");
  return family[par1 - 1];
}

// Full linear convolution, giving a.size() + b.size() - 1 values. Both inputs must be non-empty,
// which every caller here meets; the smallest sum in DualFilter has one value, at K = 1.
std::vector<double> Conv(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> c(a.size() + b.size() - 1, 0.0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
  return c;
}

// sqrt(2) * ((1 + z^-1)/2)^order.
std::vector<double> SplineFilter(int order) {
  // Starts from the one tap sqrt(2) and convolves with (0.5, 0.5) order times, giving order + 1
  // taps. Order 2 gives sqrt(2)·(0.25, 0.5, 0.25).
  std::vector<double> h{kSqrt2};
  for (int i = 0; i < order; ++i) h = Conv(h, {0.5, 0.5});
  return h;
}

// The dual of order nd to the spline of order nr: sqrt(2)*((1+z^-1)/2)^nd * sum_{k<K} C(K-1+k, k) *
// sin^2k(w/2), K = (nr + nd)/2, with sin^2(w/2) = (-z + 2 - z^-1)/4.
std::vector<double> DualFilter(int nr, int nd) {
  // Every accepted pair has nr + nd even, so K is exact: (2, 2) gives K = 2 and (3, 9) gives K =
  // 6.
  const int K = (nr + nd) / 2;
  const std::vector<double> s{-0.25, 0.5, -0.25};
  // sum holds the coefficients of z^-(K-1) .. z^(K-1), 2K - 1 values with the constant term at
  // index K - 1. power starts as s^0 = 1.
  std::vector<double> sum(2 * (K - 1) + 1, 0.0), power{1.0};
  double binom = 1;  // C(K-1+k, k)
  for (int k = 0; k < K; ++k) {
    // power = s^k, centred in sum
    const int off = (K - 1) - k;
    for (size_t i = 0; i < power.size(); ++i) sum[off + i] += binom * power[i];
    power = Conv(power, s);
    // Steps C(K-1+k, k) to C(K+k, k+1) by the ratio (K+k)/(k+1). Multiplying before dividing keeps
    // each value an integer held exactly in a double. For K = 2 the values are 1, then 2.
    binom = binom * (K + k) / (k + 1);
  }
  // The dual has (nd + 1) + (2K - 1) - 1 = nr + 2·nd - 1 taps; (2, 2) gives 5 against the spline's
  // 3.
  return Conv(SplineFilter(nd), sum);
}

// First index of a symmetric filter centred on 0 (odd length) or 1/2 (even length).
int CentredStart(size_t len) { return -static_cast<int>((len - 1) / 2); }

void SetBSpline(TNSPWtState& s, int nr, int nd, bool dual) {
  // Only these pairs are accepted, even where the closed forms could build others. Any other pair
  // raises, naming both orders.
  static constexpr int kPairs[][2] = {{1, 1}, {1, 3}, {1, 5}, {2, 2}, {2, 4}, {2, 6},
                                      {2, 8}, {3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 9}};
  const bool known = std::any_of(std::begin(kPairs), std::end(kPairs),
                                 [&](const int* p) { return p[0] == nr && p[1] == nd; });
  if (!known) Fail("B-spline orders (" + std::to_string(nr) + ", " + std::to_string(nd) + ") not available");
  std::vector<double> syn = SplineFilter(nr), ana = DualFilter(nr, nd);
  if (dual) std::swap(syn, ana);
  // Both filters come out symmetric and get starts that centre them. For (2, 2) the 3-tap
  // synthesis filter starts at -1 and the 5-tap analysis filter at -2. For (1, 1) both have 2 taps
  // starting at 0, centred on 1/2.
  s.SynStart = CentredStart(syn.size());
  s.AnaStart = CentredStart(ana.size());
  s.SynLo = std::move(syn);
  s.AnaLo = std::move(ana);
}

// Gives a remainder in 0 .. m - 1 for negative i as well, so taps at negative or too large offsets
// wrap periodically: Mod(-1, 8) = 7 and Mod(9, 8) = 1.
int Mod(long i, int m) {
  long r = i % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

// One level: x (m values) -> a (m/2) followed by d (m/2) in out.
void Analyse(const TNSPWtState& s, const double* x, double* out, int m) {
  const int half = m / 2;
  const int na = static_cast<int>(s.AnaLo.size()), ns = static_cast<int>(s.SynLo.size());
  for (int k = 0; k < half; ++k) {
    double a = 0, d = 0;
    // Tap j of hA sits at offset AnaStart + j from 2k. Symmetric B-spline filters with negative
    // starts therefore reach backwards, wrapping below 0.
    for (int j = 0; j < na; ++j) a += s.AnaLo[j] * x[Mod(2L * k + s.AnaStart + j, m)];
    // gA[n] = (-1)^n hS[1-n]: with hS's tap j at n' = SynStart + j, n = 1 - n'.
    for (int j = 0; j < ns; ++j) {
      const long n = 1L - (s.SynStart + j);
      // In C++, n % 2 is 0 or ±1, so testing against 0 gives the (-1)^n sign for negative n too.
      // For Haar (SynStart 0), j = 0 gives n = 1 and -h[0], and j = 1 gives n = 0 and +h[1], so
      // d[k] = h[1]·x[2k] - h[0]·x[2k+1].
      const double g = (n % 2 == 0) ? s.SynLo[j] : -s.SynLo[j];
      d += g * x[Mod(2L * k + n, m)];
    }
    // x is only read from the caller's copy, so writing a and d straight into out cannot disturb
    // later sums.
    out[k] = a;
    out[half + k] = d;
  }
}

// One level back: a (m/2) followed by d (m/2) in in -> x (m values).
void Synthesise(const TNSPWtState& s, const double* in, double* x, int m) {
  const int half = m / 2;
  const int na = static_cast<int>(s.AnaLo.size()), ns = static_cast<int>(s.SynLo.size());
  // Every output value is a sum of contributions scattered from several a and d values, so x is
  // cleared first.
  std::fill(x, x + m, 0.0);
  for (int k = 0; k < half; ++k) {
    const double a = in[k], d = in[half + k];
    for (int j = 0; j < ns; ++j) x[Mod(2L * k + s.SynStart + j, m)] += a * s.SynLo[j];
    // gS[n] = (-1)^n hA[1-n].
    for (int j = 0; j < na; ++j) {
      const long n = 1L - (s.AnaStart + j);
      const double g = (n % 2 == 0) ? s.AnaLo[j] : -s.AnaLo[j];
      x[Mod(2L * k + n, m)] += d * g;
    }
  }
}

// Live is set only as the last step of nspdWtInit, so this refuses a default state or one whose
// set-up raised.
void CheckLive(const TNSPWtState* s, const char* name) {
  if (!s->Live) ERaise(std::string(name) + ": state not initialized");
}

}  // namespace

void nspdWtInit(int par1, int par2, int dataOrder, int level, TNSPWtState* state, int wtType) {
  // The limit of 30 keeps 1 << dataOrder within int in the transform routines. level <= dataOrder
  // keeps every level's length at 2 or more, so each halving is exact.
  if (dataOrder < 0 || dataOrder > 30) Fail("data order out of range");
  if (level < 0 || level > dataOrder) Fail("level out of range");
  // The state is built in a local and moved in at the end, so a set-up that raises leaves *state
  // as it was.
  TNSPWtState s;
  switch (wtType) {
    case 1: SetOrthogonal(s, F(kHaar)); break;
    case 2: SetOrthogonal(s, Member(kDaubechies, par1, "Daubechies")); break;
    case 3: SetOrthogonal(s, Member(kSymmlets, par1, "Symmlet")); break;
    case 4: SetOrthogonal(s, Member(kCoiflets, par1, "Coiflet")); break;
    case 5: SetOrthogonal(s, F(kVaidyanathan)); break;
    case 6: SetBSpline(s, par1, par2, false); break;
    case 7: SetBSpline(s, par1, par2, true); break;
    case 8: SetBSpline(s, 2, par1, false); break;
    case 9: SetBSpline(s, 3, par1, false); break;
    case 10: Fail("wtByFilter takes the caller's filters, and none can be given here");
    default: Fail("unknown wavelet type " + std::to_string(wtType));
  }
  s.DataOrder = dataOrder;
  s.Level = level;
  s.WtType = wtType;
  s.Par1 = par1;
  s.Par2 = par2;
  s.Work.assign(size_t{1} << dataOrder, 0.0);
  s.Live = true;
  *state = std::move(s);
}

void nspdWtDecompose(TNSPWtState* state, const double* src, double* dst) {
  CheckLive(state, "nspdWtDecompose");
  const int n = 1 << state->DataOrder;
  double* work = state->Work.data();
  // memmove is used because src and dst may be the same or overlapping arrays. Level 0 ends with
  // this plain copy.
  std::memmove(dst, src, sizeof(double) * n);
  // Each level copies the current approximation, the first m values, to Work and analyses it back
  // over the same place, leaving the details already written beyond m alone. For N = 8 and Level
  // 2, m = 8 gives a(4) d1(4), then m = 4 turns a(4) into a(2) d2(2), so dst = a(2) d2(2) d1(4).
  for (int lev = 0, m = n; lev < state->Level; ++lev, m /= 2) {
    std::memcpy(work, dst, sizeof(double) * m);
    Analyse(*state, work, dst, m);
  }
}

void nspdWtReconstruct(TNSPWtState* state, const double* src, double* dst) {
  CheckLive(state, "nspdWtReconstruct");
  const int n = 1 << state->DataOrder;
  double* work = state->Work.data();
  std::memmove(dst, src, sizeof(double) * n);
  // Runs the levels in reverse. lev = Level works on the smallest span, n >> (Level - 1), and each
  // pass doubles it back into the approximation for the next. For N = 8 and Level 2, m = 4, then m
  // = 8.
  for (int lev = state->Level; lev >= 1; --lev) {
    const int m = n >> (lev - 1);
    std::memcpy(work, dst, sizeof(double) * m);
    Synthesise(*state, work, dst, m);
  }
}
