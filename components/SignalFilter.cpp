// The signal filter of unit SignalProcessing.

#include "components/SignalFilter.h"
#include "components/RecordBytes.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "routines/LinearSystems.h"
#include "routines/OptimalFIR.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>

namespace {

constexpr int MaxFilterLength = 10000;
constexpr int MinWindowLength = 4;  // the shortest FIR the window and equiripple designs make
constexpr int MaxOrder = 50;
// The smallest deviation whose reciprocal is taken as it stands (the vector Inv threshold).
constexpr double InvThreshold = 5.56268464626801E-309;

// ---- Band records in streams ----

void EncodeBand(uint8_t* P, const TBandFilterRecord& Band) {
  PutField<double>(P, Band.Start);
  PutField<double>(P + 8, Band.End);
  PutField<double>(P + 16, Band.Gain);
  PutField<double>(P + 24, Band.AttRipple);
  PutField<double>(P + 32, Band.Reserved);
  P[40] = Band.Active ? 1 : 0;
}

TBandFilterRecord DecodeBand(const uint8_t* P) {
  return {GetField<double>(P), GetField<double>(P + 8), GetField<double>(P + 16), GetField<double>(P + 24), GetField<double>(P + 32), P[40] != 0};
}

// Ascending Start with NaN last: a total order, so a damaged band set sorts as well.
bool StartsBefore(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

int CompareStart(void* Item1, void* Item2) {
  const double a = static_cast<const TBandFilterRecord*>(Item1)->Start;
  const double b = static_cast<const TBandFilterRecord*>(Item2)->Start;
  if (StartsBefore(a, b)) return -1;
  return StartsBefore(b, a) ? 1 : 0;
}

bool IsFinite(const TBandFilterRecord& Band) {
  return std::isfinite(Band.Start) && std::isfinite(Band.End) && std::isfinite(Band.Gain) &&
         std::isfinite(Band.AttRipple);
}

void CheckFinite(const TBandFilterRecord& Band) {
  if (!IsFinite(Band)) ERaise("Filter band: Start, End, Gain and AttRipple must be finite");
}

bool AllFinite(const TVec* V) {
  const double* x = V->Values();
  return std::all_of(x, x + V->DoubleCount(), [](double X) { return std::isfinite(X); });
}

bool AllFinite(const TBandFilterList& List) {
  for (int i = 0; i < List.Count(); ++i)
    if (!IsFinite(List.Items(i))) return false;
  return true;
}

// The bands of a band stream (the header comment), as stored.
TBandFilterRecordArray ReadBands(TStream& Stream) {
  uint8_t header[BandFilterRecordSize];
  Stream.ReadBuffer(header, BandFilterRecordSize);
  const double stored = GetField<double>(header);
  const int64_t room = std::min<int64_t>(Stream.Size() - Stream.Position(), INT32_MAX) / BandFilterRecordSize;
  if (!(stored > -0.5) || stored >= static_cast<double>(room) + 0.5) BadRecordStream();
  const int count = RoundToInt(stored);
  std::vector<uint8_t> block(static_cast<size_t>(count) * BandFilterRecordSize);
  if (count > 0) Stream.ReadBuffer(block.data(), static_cast<int>(block.size()));
  TBandFilterRecordArray bands;
  for (int i = 0; i < count; ++i) bands.push_back(DecodeBand(block.data() + static_cast<size_t>(i) * BandFilterRecordSize));
  return bands;
}

TBandFilterRecordArray ToArray(const TBandFilterList& List) {
  TBandFilterRecordArray bands;
  bands.reserve(static_cast<size_t>(List.Count()));
  for (int i = 0; i < List.Count(); ++i) bands.push_back(List.Items(i));
  return bands;
}

// ---- Template checks ----

// What a design of Doubles can meet: a stop band's deviation 10^(-att/20) down to 1E-15 (300 dB, a
// few roundings of taps of gain 1), a band's deviation (1 - 10^(-ripple/20)) / 2 down to 6E-17
// (a ripple of 1E-15 dB, the resolution of a Double at 1). Beyond them no design meets the band, and
// far beyond them (a ripple of 1E-300 dB, 126976 dB) the designs compute infinite or NaN taps.
constexpr double MaxAttenuation = 300;
constexpr double MinRipple = 1e-15;

}  // namespace

std::string BandValueFault(const TBandFilterRecord& Band, bool Read) {
  const double g = Band.Gain, a = Band.AttRipple;
  if (!std::isfinite(g)) return "its gain " + SampleToStr(g, 0) + " is not finite";
  // What tells a stop band from a pass band holds for every band; what a design can meet only where
  // the design reads the value.
  if (g == 0) {
    const bool stops = std::isfinite(a) && a > 1;
    if (stops && (!Read || a <= MaxAttenuation)) return "";
    return "its attenuation " + SampleToStr(a, 0) + " dB is outside what a stop band takes, above 1 dB" +
           (Read ? " up to " + SampleToStr(MaxAttenuation, 0) + " dB" : "");
  }
  const bool full = g >= 1;
  const bool passes = std::isfinite(a) && (!full || a <= 1);
  if (passes && (!Read || a >= MinRipple)) return "";
  const std::string ripple = "its ripple " + SampleToStr(a, 0) + " dB is outside what a pass band takes, ";
  if (!Read) return ripple + (full ? "up to 1 dB" : "a finite number");
  return ripple + SampleToStr(MinRipple, 0) + (full ? " dB up to 1 dB" : " dB or more");
}

namespace {

// The rules of CheckFilter on sorted bands, in their order; Fn is half the design frequency. Read
// tells for each band whether the design reads its Gain and AttRipple (BandValueFault).
TFilterError CheckBands(const TBandFilterRecordArray& B, const std::vector<bool>& Read, double Fn, int& BandIndex) {
  const int n = static_cast<int>(B.size());
  auto fail = [&BandIndex](int Index, TFilterError Error) {
    BandIndex = Index;
    return Error;
  };
  for (int i = n - 2; i >= 0; --i)
    if (B[i].Gain == 0 && B[i + 1].Gain == 0) return fail(i, ferConsecutiveStopBands);
  for (int i = n - 1; i >= 0; --i)
    if (!(B[i].Start < B[i].End)) return fail(i, ferInvalidBand);
  TFilterError remembered = ferNone;
  for (int i = n - 2; i >= 0; --i) {
    if (!(B[i].End < B[i + 1].Start)) {
      remembered = fail(i + 1, ferOverlappingBands);
      break;
    }
  }
  for (int i = 0; i < n; ++i)
    if (!BandValueFault(B[i], Read[i]).empty()) return fail(i, ferGainRipple);
  for (int i = 0; i < n - 1; ++i)
    if (B[i].End < 0) return fail(i, ferRangeError);
  for (int i = 0; i < n; ++i)
    if (B[i].Start > Fn || B[i].End > Fn || !std::isfinite(B[i].Start) || !std::isfinite(B[i].End))
      return fail(i, ferRangeError);
  return remembered;
}

// The positions of Bands in Start order (stable, a NaN Start last).
std::vector<size_t> StartOrder(const TBandFilterRecordArray& Bands) {
  std::vector<size_t> order(Bands.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&Bands](size_t a, size_t b) { return StartsBefore(Bands[a].Start, Bands[b].Start); });
  return order;
}

TBandFilterRecordArray Sorted(const TBandFilterRecordArray& Bands) {
  TBandFilterRecordArray sorted;
  for (size_t i : StartOrder(Bands)) sorted.push_back(Bands[i]);
  return sorted;
}

// Bands in Start order with whether the design reads each one's values, as CheckBands takes them.
struct TCheckedBands {
  TBandFilterRecordArray Bands;
  std::vector<bool> Read;
};

TCheckedBands InStartOrder(const TBandFilterRecordArray& Bands, const std::vector<bool>& Read) {
  TCheckedBands sorted;
  for (size_t i : StartOrder(Bands)) {
    sorted.Bands.push_back(Bands[i]);
    sorted.Read.push_back(Read[i]);
  }
  return sorted;
}

// ---- Design helpers ----

// Deviations of a band with attenuation or ripple A dB.
double StopDeviation(double A) { return std::pow(10.0, -A / 20); }
double PassDeviation(double A) { return (1 - std::pow(10.0, -A / 20)) / 2; }

int MadeOdd(int N) { return N % 2 == 0 ? N + 1 : N; }

int ClampedLength(int N) { return std::clamp(N, MinWindowLength, MaxFilterLength); }

// The type III kind of a one-band response; its type IV kind follows it in TFilterType.
TFilterType OneBandKind(TResponseType Response) {
  switch (Response) {
    case rstDifferentiator: return ftDifferentiatorIII;
    case rstDoubleDifferentiator: return ftDoubleDifferentiatorIII;
    case rstIntegrator: return ftIntegratorIII;
    case rstDoubleIntegrator: return ftDoubleIntegratorIII;
    default: return ftHilbertIII;
  }
}

// The equiripple edges of a one-band response: from 0 for the differentiators, the band otherwise.
TSampleArray RemezEdges(TResponseType Response, const TBandFilterRecord& Band) {
  if (Response == rstDifferentiator || Response == rstDoubleDifferentiator) return {0, Band.End};
  return {Band.Start, Band.End};
}

// Numerator and denominator in one vector, the form IirInit takes.
void JoinTaps(TVec* H, TVec* Num, TVec* Den) {
  const int nn = Num->Length(), nd = Den->Length();
  H->Size(nn + nd, false);
  H->Copy(Num, 0, 0, nn);
  H->Copy(Den, 0, nn, nd);
}

// What a response does with a block.
enum class TFilterKind { Copy, Fir, Iir, Median, Envelope, None };

// The responses designed from the band template.
bool UsesBands(TResponseType Response) { return Response >= rstFIR && Response <= rstIIR; }

TFilterKind KindOf(TResponseType Response) {
  switch (Response) {
    case rstUnit: return TFilterKind::Copy;
    case rstIIR: return TFilterKind::Iir;
    case rstMedian: return TFilterKind::Median;
    case rstEnvelope: return TFilterKind::Envelope;
    case rstWavelet: return TFilterKind::None;
    default: return TFilterKind::Fir;
  }
}

// ---- Automatic lengths ----

// What a windowed design reaches: the stop-band attenuation (dB) of the peak side lobe at any length
// and the transition width times the length (the width a fraction of the sampling frequency).
// Measured on long windowed low passes (101 to 1601 taps) with this library's windows. Width 0: a
// window with a parameter, sized by the Kaiser estimate and then by measuring.
struct TWindowReach {
  double AttDb;
  double Width;
};

constexpr double Unlimited = std::numeric_limits<double>::infinity();

TWindowReach WindowReach(TSignalWindowType Window) {
  switch (Window) {
    case wtRectangular: return {20.9, 0.93};
    case wtHanning: return {43.9, 3.16};
    case wtHamming: return {54.1, 3.37};
    case wtFlatTop: return {60.1, 5.36};
    case wtBlackmanHarris: return {85.7, 5.65};
    case wtBlackmanExact: return {84.9, 5.60};
    case wtCosineTappered: return {21.0, 1.03};
    // No side lobes: the error falls away from the edge, and the width grows as 0.22 / deviation.
    case wtBartlet: return {Unlimited, 3.05};
    default: return {Unlimited, 0};
  }
}

// The attenuation (dB) of a Kaiser window of parameter Beta: the inverse of KaiserBetaFir.
double KaiserAttenuation(double Beta) {
  double lo = 0, hi = 300;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (KaiserBetaFir(std::pow(10.0, -mid / 20)) < Beta ? lo : hi) = mid;
  }
  return lo;
}

// Taps that bring a windowed design to the deviation D over a transition Width Hz wide at Fd.
int WindowLength(TSignalWindowType Window, double Width, double D, double Fd) {
  const TWindowReach reach = WindowReach(Window);
  if (reach.Width == 0) return KaiserFirLength({0, Width}, D, Fd);
  const double perTap = Window == wtBartlet ? std::max(reach.Width, 0.22 / D) : reach.Width;
  const double n = perTap * Fd / Width;
  return n < MaxFilterLength ? static_cast<int>(std::ceil(n)) : MaxFilterLength;
}

// |H| at L/2 frequencies k Fd / L, k = 0 .. L/2 - 1, L a power of two of at least 16 taps per tap.
std::vector<double> Magnitudes(const TVec* H, int& L) {
  L = 1024;
  while (L < 16 * H->Length()) L *= 2;
  TPooled<TVec> x;
  x->Size(L, false);
  x->SetZero();
  std::copy(H->Values(), H->Values() + H->Length(), x->Values());
  x->FFT();
  std::vector<double> m(static_cast<size_t>(L / 2));
  const TCplx* c = x->CValues();
  for (int k = 0; k < L / 2; ++k) m[k] = std::hypot(c[k].Re, c[k].Im);
  return m;
}

// The peak side lobe (dB) of a windowed low pass of 201 taps cut at FS/4: what a window with a
// parameter reaches at any length.
double MeasuredReach(TSignalWindowType Window, double Param) {
  TPooled<TVec> h;
  h->Size(201, false);
  FirImpulse(h.Get(), {0.5}, Param, ftLowPass, Window, 1, 2);
  int L = 0;
  const std::vector<double> m = Magnitudes(h.Get(), L);
  int k = L / 4;
  while (k + 1 < L / 2 && m[k + 1] < m[k]) ++k;
  const double peak = *std::max_element(m.begin() + k, m.end());
  return -20 * std::log10(peak);
}

// Whether H meets bands sorted by Start: a pass band within its deviation times its gain of that
// gain (of PassGain unless NaN), a stop band below its deviation times StopReference.
bool MeetsBands(const TVec* H, const TBandFilterRecordArray& B, double Fd, double StopReference, double PassGain) {
  int L = 0;
  const std::vector<double> m = Magnitudes(H, L);
  for (const TBandFilterRecord& band : B) {
    const int k0 = std::max(0, static_cast<int>(std::ceil(band.Start / Fd * L)));
    const int k1 = std::min(L / 2 - 1, static_cast<int>(std::floor(band.End / Fd * L)));
    const bool pass = band.Gain != 0;
    const double g = std::isnan(PassGain) ? std::abs(band.Gain) : std::abs(PassGain);
    const double limit = pass ? g * PassDeviation(band.AttRipple) : std::abs(StopReference) * StopDeviation(band.AttRipple);
    for (int k = k0; k <= k1; ++k)
      if ((pass ? std::abs(m[k] - g) : m[k]) > limit * (1 + 1e-9)) return false;
  }
  return true;
}

// Whether H follows Ideal(f) within the relative deviation D over [Lo, Hi] Hz (Lo above 0).
bool MeetsRelative(const TVec* H, double Lo, double Hi, double Fd, double D, const std::function<double(double)>& Ideal) {
  int L = 0;
  const std::vector<double> m = Magnitudes(H, L);
  const int k0 = std::max(1, static_cast<int>(std::ceil(Lo / Fd * L)));
  const int k1 = std::min(L / 2 - 1, static_cast<int>(std::floor(Hi / Fd * L)));
  for (int k = k0; k <= k1; ++k) {
    const double ideal = Ideal(k * Fd / L);
    if (std::abs(m[k] / ideal - 1) > D * (1 + 1e-9)) return false;
  }
  return true;
}

[[noreturn]] void NotMet(const std::string& Method, int Length) {
  ERaise(Method + " filter design: the template is not met with " + std::to_string(Length) + " taps!");
}

// Rounds a length up by about 5 %, at least Step taps: 2 keeps its parity, 1 takes the next length.
int Grown(int N, int Step = 2) { return std::min(MaxFilterLength, N + std::max(Step, N / 40 * 2)); }

// The alphas of a Blackman window: (alpha+1)/2 - cos(x)/2 - alpha/2 cos(2x) = (1 - cos x)(1/2 +
// alpha (1 + cos x)) stays at or above 0 while alpha >= -1/4 (below, its weights turn negative near
// its ends). As alpha grows its side lobes rise (-58 dB at the classic -0.16, -31.5 dB at 0, the
// Hanning window, -18.7 dB at 0.3) and past 3/4 they stand above the rectangular window's -13.3 dB:
// a window worse than none (at alpha 4, -7.4 dB, with shoulders 4.5 times its centre).
constexpr double BlackmanLowest = -0.25;
constexpr double BlackmanHighest = 0.75;

// Designs grown from the estimate by about 5 % until they meet the template.
constexpr int MaxGrowth = 12;

// Grows a design that falls short of the template until Meets: about 5 % at a time (at least Step
// taps; Step 2 keeps the parity) for MaxGrowth designs, the estimates' usual shortfall, then by about
// a quarter at a time up to MaxFilterLength, and a length found that way is narrowed to the shortest
// meeting one between it and the last short one by halving the gap. Design(N) designs N taps into H
// (clamped by the design). H holds the design of the length found; when none meets, of the last tried.
template <class D, class M>
void GrowUntilMet(TVec* H, int Step, D&& Design, M&& Meets) {
  // The longest length of the design's parity when Step keeps it.
  const int longest = Step == 2 && H->Length() % 2 != MaxFilterLength % 2 ? MaxFilterLength - 1 : MaxFilterLength;
  bool met = Meets();
  for (int i = 0; i < MaxGrowth && !met && H->Length() < longest; ++i) {
    Design(std::min(longest, Grown(H->Length(), Step)));
    met = Meets();
  }
  if (met) return;
  int shortOf = H->Length();
  while (!met && H->Length() < longest) {
    shortOf = H->Length();
    Design(std::min(longest, shortOf + std::max(Step, shortOf / (4 * Step) * Step)));
    if (H->Length() <= shortOf) return;  // the design cannot grow further
    met = Meets();
  }
  if (!met) return;
  int meeting = H->Length();
  while ((meeting - shortOf) / Step >= 2) {
    Design(shortOf + (meeting - shortOf) / Step / 2 * Step);
    if (Meets())
      meeting = H->Length();
    else
      shortOf = H->Length();
  }
  if (H->Length() != meeting) Design(meeting);
}

}  // namespace

bool IsBlackmanBeta(double Beta) { return Beta >= BlackmanLowest && Beta <= BlackmanHighest; }

std::string FilterErrorMessage(TFilterError Error, int BandIndex) {
  const std::string i = std::to_string(BandIndex), next = std::to_string(BandIndex + 1);
  switch (Error) {
    case ferNone: return "Filter is OK!";
    case ferNeedTwoBands: return "Filter needs at least two bands (stop and/or pass)!";
    case ferConsecutiveStopBands: return "A stop band follows stop band " + i + "!";
    case ferInvalidBand: return "End of filter band " + next + " overlaps start of the same filter band!";
    case ferOverlappingBands: return "End of filter band " + i + " overlaps start of filter band " + next + "!";
    case ferRangeError: return "Edge of band " + next + " exceeds signal bandwidth!";
    case ferGainRipple: return "Gain or att./ripple of filter band " + next + " is out of range!";
    case ferWindowAttenuation: return "The window cannot reach the att./ripple of filter band " + next + "!";
  }
  return "";
}

// ---- TBandFilterList ----

ZUNDRA_PUBLISH(TBandFilterList) {}

TBandFilterList::~TBandFilterList() { Clear(); }

int TBandFilterList::Add(const TBandFilterRecord& Rec) {
  CheckFinite(Rec);
  auto band = std::make_unique<TBandFilterRecord>(Rec);
  const int index = TList::Add(band.get());
  FOwned.insert(band.release());
  return index;
}

int TBandFilterList::AddPointer(TBandFilterRecord* Rec) {
  NilCheck(Rec, "Rec = nil");
  CheckFinite(*Rec);
  return TList::Add(Rec);
}

void TBandFilterList::Delete(int Index) {
  auto* band = static_cast<TBandFilterRecord*>(TList::Items(Index));
  TList::Delete(Index);
  if (FOwned.erase(band) > 0) delete band;
}

TBandFilterRecord& TBandFilterList::Items(int Index) {
  return *static_cast<TBandFilterRecord*>(TList::Items(Index));
}

const TBandFilterRecord& TBandFilterList::Items(int Index) const {
  return *static_cast<const TBandFilterRecord*>(TList::Items(Index));
}

void TBandFilterList::SetItems(int, const TBandFilterRecord&) { ERaise("Operation not supported"); }

void TBandFilterList::Sort() { TList::Sort(CompareStart); }

bool TBandFilterList::DeleteOverlapingBands() {
  Sort();
  bool deleted = false;
  for (int i = Count() - 2; i >= 0; --i) {
    if (!(Items(i).End < Items(i + 1).Start)) {
      Delete(i + 1);
      deleted = true;
    }
  }
  return deleted;
}

TFilterError TBandFilterList::CheckFilter(int& BandIndex) {
  NilCheck(FFilter, "Filter = nil");
  TFilterList& filters = *FFilter->Filters();
  const int index = filters.TemplateIndex();
  if (index < 0) return ferNone;
  // Bands made non-finite in place would not load back: check them as they stand.
  const double fn = FFilter->DesignFrequency() / 2;
  if (!AllFinite(*filters.Template())) {
    const TBandFilterRecordArray bands = ToArray(*filters.Template());
    const TCheckedBands sorted = InStartOrder(bands, FFilter->BandValuesRead(bands));
    return CheckBands(sorted.Bands, sorted.Read, fn, BandIndex);
  }
  filters.Consolidate();
  TMemoryStream& stream = filters.Templates()->Streams(index);
  stream.SetPosition(0);
  const TBandFilterRecordArray saved = ReadBands(stream);
  stream.SetPosition(0);
  const TCheckedBands sorted = InStartOrder(saved, FFilter->BandValuesRead(saved));
  const TFilterError error = CheckBands(sorted.Bands, sorted.Read, fn, BandIndex);
  return error != ferNone ? error : FFilter->WindowReachError(sorted.Bands, BandIndex);
}

void TBandFilterList::SaveToStream(TStream& Stream) {
  const int64_t size = static_cast<int64_t>(Count() + 1) * BandFilterRecordSize;
  if (size > INT32_MAX) throw EWriteError("Stream write error");
  std::vector<uint8_t> block(static_cast<size_t>(size), 0);
  PutField<double>(block.data(), Count());
  for (int i = 0; i < Count(); ++i)
    EncodeBand(block.data() + static_cast<size_t>(i + 1) * BandFilterRecordSize, Items(i));
  Stream.WriteBuffer(block.data(), static_cast<int>(size));
}

void TBandFilterList::LoadFromStream(TStream& Stream) {
  const TBandFilterRecordArray bands = ReadBands(Stream);
  for (const TBandFilterRecord& b : bands) CheckFinite(b);
  Clear();
  for (const TBandFilterRecord& b : bands) Add(b);
}

// ---- TFilterList ----

ZUNDRA_PUBLISH(TFilterList) {}

TFilterList::TFilterList(TSignalFilter* AFilter)
    : TStreamTemplates(AFilter), FBands(std::make_unique<TBandFilterList>(AFilter)) {
  TStreamTemplates::SetTemplate(FBands.get());
}

TFilterList::~TFilterList() { TStreamTemplates::SetTemplate(nullptr); }

void TFilterList::SetTemplate(TBandFilterList*) { ERaise("Operation not supported!"); }

// ---- TSignalFilter: construction and properties ----

ZUNDRA_PUBLISH(TSignalFilter) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Filters", &TSignalFilter::Filters, &TSignalFilter::SetFilters);
  P.Prop("Taps", &TSignalFilter::Taps, &TSignalFilter::SetTaps).Stored(&TSignalFilter::StoresTaps);
  P.Prop("UpSample", &TSignalFilter::UpSample, &TSignalFilter::SetUpSample);
  P.Prop("UpDelay", &TSignalFilter::UpDelay, &TSignalFilter::SetUpDelay);
  P.Prop("DownSample", &TSignalFilter::DownSample, &TSignalFilter::SetDownSample);
  P.Prop("DownDelay", &TSignalFilter::DownDelay, &TSignalFilter::SetDownDelay);
  P.Prop("ExternalTaps", &TSignalFilter::ExternalTaps, &TSignalFilter::SetExternalTaps);
  P.Prop("FirMethod", &TSignalFilter::FirMethod, &TSignalFilter::SetFirMethod);
  P.Prop("IirMethod", &TSignalFilter::IirMethod, &TSignalFilter::SetIirMethod);
  P.Prop("IIRFrequencyTransform", &TSignalFilter::IIRFrequencyTransform, &TSignalFilter::SetIIRFrequencyTransform)
      .Default(ftStateSpaceAnalog);
  P.Prop("Window", &TSignalFilter::Window, &TSignalFilter::SetWindow);
  P.Prop("Response", &TSignalFilter::Response, &TSignalFilter::SetResponse);
  P.Prop("Beta", &TSignalFilter::Beta, &TSignalFilter::SetBeta).Default(4.0);
  P.Prop("GridDensity", &TSignalFilter::GridDensity, &TSignalFilter::SetGridDensity);
  P.Prop("Order", &TSignalFilter::Order, &TSignalFilter::SetOrder).Default(0);
  P.Prop("NormalizedFrequency", &TSignalFilter::NormalizedFrequency, &TSignalFilter::SetNormalizedFrequency).Default(2.0);
  P.Prop("UseNormalizedFrequency", &TSignalFilter::UseNormalizedFrequency, &TSignalFilter::SetUseNormalizedFrequency);
  P.Prop("AutoFilterOrder", &TSignalFilter::AutoFilterOrder, &TSignalFilter::SetAutoFilterOrder);
  P.Prop("FirLength", &TSignalFilter::FirLength, &TSignalFilter::SetFirLength);
  P.Prop("IgnoreAtt", &TSignalFilter::IgnoreAtt, &TSignalFilter::SetIgnoreAtt);
  P.Prop("Wavelet", &TSignalFilter::Wavelet, &TSignalFilter::SetWavelet);
  P.Prop("WaveletP1", &TSignalFilter::WaveletP1, &TSignalFilter::SetWaveletP1);
  P.Prop("WaveletP2", &TSignalFilter::WaveletP2, &TSignalFilter::SetWaveletP2);
  P.Prop("WaveletDecomp", &TSignalFilter::WaveletDecomp, &TSignalFilter::SetWaveletDecomp);
}

TSignalFilter::TSignalFilter(TComponent* AOwner)
    : TSignal(AOwner),
      FFilters(std::make_unique<TFilterList>(this)),
      FTaps(std::make_unique<TVec>()),
      FSampleIn(std::make_unique<TVec>()),
      FSampleOut(std::make_unique<TVec>()),
      FSections(std::make_unique<TVec>()) {}

TSignalFilter::~TSignalFilter() { ReleaseStates(); }

void TSignalFilter::ResetToDefaults() {
  inherited::ResetToDefaults();
  // The declared default 0 is the order of a new filter, which SetOrder would clamp to 1.
  FOrder = 0;
  FOrderAsked = 0;
}

void TSignalFilter::SetTaps(TVec* Value) {
  if (Value && Value != FTaps.get()) FTaps->Assign(Value);
}

void TSignalFilter::SetUpSample(int Value) {
  FUpSample = std::max(Value, 0);
  FUpDelay = std::min(FUpDelay, FUpSample - 1);
}

void TSignalFilter::SetUpDelay(int Value) { FUpDelay = std::min(Value, FUpSample - 1); }

void TSignalFilter::SetDownSample(int Value) {
  FDownSample = std::max(Value, 0);
  FDownDelay = std::min(FDownDelay, FDownSample - 1);
}

void TSignalFilter::SetDownDelay(int Value) { FDownDelay = std::min(Value, FDownSample - 1); }

void TSignalFilter::SetResponse(TResponseType Value) {
  if (Value == FResponse) return;
  FResponse = Value;
  FPrepared = false;
  if (Value == rstSavGolay) SetFirLength(FFirLength);
}

void TSignalFilter::SetOrder(int Value) {
  FOrderAsked = Value;
  FOrder = FResponse == rstSavGolay ? std::min(Value, FFirLength - 1) : std::clamp(Value, 1, MaxOrder);
}

void TSignalFilter::SetFirLength(int Value) {
  int n = std::clamp(Value, 1, MaxFilterLength);
  if (FResponse != rstSavGolay) {
    FFirLength = n;
    return;
  }
  if (n % 2 == 0) n = n < MaxFilterLength ? n + 1 : n - 1;
  FFirLength = n;
  SetOrder(FOrderAsked);
}

bool TSignalFilter::AutoLengthApplies() const {
  switch (FResponse) {
    case rstDoubleDifferentiator:
    case rstIntegrator:
    case rstDoubleIntegrator: return true;
    case rstFIR:
    case rstDifferentiator:
    case rstHilbert:
      // A fixed window keeps the length it was given, once it has one a design can take.
      return FFirMethod == fimParksMcClellan || FWindow == wtKaiser || FFirLength < MinWindowLength;
    default: return false;
  }
}

bool TSignalFilter::ByWindow() const {
  return FFirMethod == fimWindow && (FResponse == rstFIR || FResponse == rstDifferentiator || FResponse == rstHilbert);
}

double TSignalFilter::DesignFrequency() const {
  if (FUseNormalizedFrequency) return FNormalizedFrequency;
  const double rate = Input() ? Input()->SamplingFrequency() : SamplingFrequency();
  // FIR taps run at the up-sampled rate; down-sampling comes after them.
  return KindOf(FResponse) == TFilterKind::Fir && FUpSample > 1 ? rate * FUpSample : rate;
}

// ---- TSignalFilter: designs ----

void TSignalFilter::ApplyChanges() {
  TPooled<TVec> taps, sections;
  taps->Size(0, false);
  sections->Size(0, false);
  const TDesign design = Design(taps.Get(), sections.Get());
  // A design that computed infinities or NaN would fill every output value with NaN.
  if (!AllFinite(taps.Get()) || !AllFinite(sections.Get()))
    ERaise("Filter design: the template gives taps that are not finite!");
  FDesignedTemplate = FFilters->TemplateIndex();
  FTaps->Copy(taps.Get());
  FSections->Copy(sections.Get());
  FFirLength = design.FirLength;
  FOrder = design.Order;
  FOrderAsked = design.Order;
}

void TSignalFilter::CheckDesignBands() const {
  int index = -1;
  const TBandFilterRecordArray bands = ToArray(Bands());
  const TCheckedBands sorted = InStartOrder(bands, BandValuesRead(bands));
  TFilterError error = CheckBands(sorted.Bands, sorted.Read, DesignFrequency() / 2, index);
  if (error == ferNone) error = WindowReachError(sorted.Bands, index);
  if (error == ferGainRipple) {
    const size_t i = static_cast<size_t>(index);
    ERaise(FilterErrorMessage(error, index) + " Filter band " + std::to_string(index + 1) + ": " +
           BandValueFault(sorted.Bands[i], sorted.Read[i]) + ".");
  }
  if (error != ferNone) ERaise(FilterErrorMessage(error, index));
}

std::vector<bool> TSignalFilter::BandValuesRead(const TBandFilterRecordArray& B) const {
  std::vector<bool> read(B.size(), true);
  auto only = [&read](std::initializer_list<size_t> Bands) {
    std::fill(read.begin(), read.end(), false);
    for (size_t i : Bands)
      if (i < read.size()) read[i] = true;
  };
  const bool automatic = FAutoFilterOrder && AutoLengthApplies();
  const bool kaiserFromBands = ByWindow() && FWindow == wtKaiser && !FIgnoreAtt;
  switch (FResponse) {
    case rstFIR:
      // Equiripple weights and lengths, automatic window lengths, Kaiser and Chebyshev parameters.
      if (FFirMethod == fimWindow && !automatic && !kaiserFromBands && FWindow != wtChebyshev) only({});
      break;
    case rstDifferentiator:
    case rstDoubleDifferentiator:
    case rstIntegrator:
    case rstDoubleIntegrator:
    case rstHilbert: automatic || kaiserFromBands ? only({0}) : only({}); break;
    case rstIIR: {
      if (B.size() < 2) break;  // the design refuses the template
      const bool three = B.size() == 3, firstPasses = B[0].Gain != 0;
      // The bands of Rp and Rs: a low or high pass, a band stop, a band pass.
      std::vector<size_t> rp, rs;
      if (!three) {
        rp = {firstPasses ? 0u : 1u};
        rs = {firstPasses ? 1u : 0u};
      } else if (firstPasses) {
        rp = {0, 2};
        rs = {1};
      } else {
        rp = {1};
        rs = {0, 2};
      }
      const bool estimated = FAutoFilterOrder && FIirMethod != fimDC && FIirMethod != fimNotch;
      const bool readsRp = estimated || FIirMethod == fimChebyshevI || FIirMethod == fimElliptic;
      const bool readsRs = estimated || FIirMethod == fimChebyshevII || FIirMethod == fimElliptic;
      only({});
      for (size_t i : rp) read[i] = readsRp;
      for (size_t i : rs) read[i] = read[i] || readsRs;
      break;
    }
    default: break;
  }
  return read;
}

TFilterError TSignalFilter::WindowReachError(const TBandFilterRecordArray& B, int& BandIndex) const {
  if (!ByWindow() || !FAutoFilterOrder || !AutoLengthApplies() || B.empty()) return ferNone;
  if (FResponse == rstFIR && B.size() != 2 && B.size() != 3) return ferNone;  // the design tells
  // The deviation the design must reach: the smallest of the bands, or half the pass band's for the
  // Hilbert transformer and the differentiator (the jump of their ideal response at 0 or FS/2).
  int index = 0;
  double d = PassDeviation(B[0].AttRipple) / 2;
  if (FResponse == rstFIR) {
    d = Unlimited;
    for (size_t i = 0; i < B.size(); ++i) {
      const double di = B[i].Gain != 0 ? PassDeviation(B[i].AttRipple) : StopDeviation(B[i].AttRipple);
      if (di < d) d = di, index = static_cast<int>(i);
    }
  }
  double reach = WindowReach(FWindow).AttDb;
  if (FWindow == wtKaiser) reach = FIgnoreAtt ? KaiserAttenuation(FBeta) : Unlimited;
  if (FWindow == wtBlackman || FWindow == wtChebyshev || FWindow == wtExponent)
    reach = MeasuredReach(FWindow, FWindow == wtChebyshev ? -20 * std::log10(d) * 0.8 : WindowBeta());
  if (!(-20 * std::log10(d) > reach)) return ferNone;
  BandIndex = index;
  return ferWindowAttenuation;
}

double TSignalFilter::WindowBeta() const {
  return FWindow == wtBlackman && !IsBlackmanBeta(FBeta) ? ClassicBlackmanBeta : FBeta;
}

TSignalFilter::TDesign TSignalFilter::Design(TVec* H, TVec* Sections) {
  if (UsesBands(FResponse)) CheckDesignBands();
  switch (FResponse) {
    case rstFIR: return FFirMethod == fimWindow ? DesignWindowFir(H) : DesignRemezFir(H);
    case rstDifferentiator:
    case rstDoubleDifferentiator:
    case rstIntegrator:
    case rstDoubleIntegrator:
    case rstHilbert: return DesignOneBand(H);
    case rstIIR: return DesignIir(H, Sections);
    case rstSavGolay: SavGolayImpulse(H, FFirLength, FOrder, nullptr); break;
    case rstMovingAverage: MovingAverageImpulse(H, FFirLength); break;
    default: break;
  }
  return {FFirLength, FOrder};
}

TSignalFilter::TDesign TSignalFilter::DesignWindowFir(TVec* H) {
  FFilters->Template()->Sort();
  const TBandFilterRecordArray b = ToArray(*FFilters->Template());
  if (b.size() != 2 && b.size() != 3) ERaise("Windowed filter design: 2 or 3 bands required!");
  const bool twoBands = b.size() == 2;
  const bool secondPasses = b[1].Gain != 0;
  auto stop = [&b](size_t i) { return StopDeviation(b[i].AttRipple); };
  auto pass = [&b](size_t i) { return PassDeviation(b[i].AttRipple); };
  TFilterType kind;
  double d, gain;
  if (twoBands && !secondPasses) {
    kind = ftLowPass, d = std::min(stop(1), pass(0)), gain = b[0].Gain;
  } else if (twoBands) {
    kind = ftHighPass, d = std::min(stop(0), pass(1)), gain = b[1].Gain;
  } else if (secondPasses) {
    kind = ftBandPass, d = std::min({stop(0), pass(1), stop(2)}), gain = b[1].Gain;
  } else {
    kind = ftBandStop, d = std::min({stop(1), pass(0), pass(2)}), gain = b[0].Gain;
  }
  const TSampleArray w = twoBands ? TSampleArray{b[0].End, b[1].Start}
                                  : TSampleArray{b[0].End, b[1].Start, b[1].End, b[2].Start};
  const double fd = DesignFrequency();
  double param = 0;
  if (FWindow == wtBlackman) param = WindowBeta();
  if (FWindow == wtKaiser) param = FIgnoreAtt ? FBeta : KaiserBetaFir(d);
  if (FWindow == wtChebyshev) param = -20 * std::log10(d) * 0.8;
  auto design = [&](int Length) {
    H->Size(ClampedLength(Length), false);
    FirImpulse(H, w, param, kind, FWindow, gain, fd);
  };
  if (!FAutoFilterOrder || !AutoLengthApplies()) {
    design(FFirLength);
    return {H->Length(), FOrder};
  }
  // The narrower transition sets the length; then taps are added until the response meets the
  // template (every pass band at the design's gain).
  int length = WindowLength(FWindow, std::abs(w[1] - w[0]), d, fd);
  if (!twoBands) length = std::max(length, WindowLength(FWindow, std::abs(w[3] - w[2]), d, fd));
  design(length);
  auto meets = [&] { return MeetsBands(H, b, fd, gain, gain); };
  GrowUntilMet(H, 2, design, meets);
  if (!meets()) NotMet("Windowed", H->Length());
  return {H->Length(), FOrder};
}

TSignalFilter::TDesign TSignalFilter::DesignRemezFir(TVec* H) {
  const TBandFilterRecordArray b = ToArray(Bands());
  TSampleArray edges, gains, deviations;
  for (const TBandFilterRecord& band : b) {
    edges.insert(edges.end(), {band.Start, band.End});
    gains.push_back(band.Gain);
    deviations.push_back(band.Gain != 0 ? PassDeviation(band.AttRipple) : StopDeviation(band.AttRipple));
  }
  const double fd = DesignFrequency();
  // Symmetric taps of even length are 0 at FS/2: a last band that passes takes odd lengths only.
  const bool oddOnly = !b.empty() && b.back().Gain != 0;
  auto usable = [oddOnly](int Length) {
    const int n = ClampedLength(Length);
    return oddOnly && n % 2 == 0 ? (n < MaxFilterLength ? n + 1 : n - 1) : n;
  };
  TPooled<TVec> weights;
  int length = FFirLength;
  if (FAutoFilterOrder) {
    length = RemezLength(edges, gains, deviations, weights.Get(), fd);
  } else {
    weights->SetIt(false, deviations);
    weights->Inv(InvThreshold);
    if (!deviations.empty()) weights->Scale(*std::max_element(deviations.begin(), deviations.end()));
  }
  const double* wv = weights->Values();
  const TSampleArray weightArray(wv, wv + weights->Length());
  auto design = [&](int Length) {
    TSampleArray taps(static_cast<size_t>(usable(Length)));
    double deviation = 0;
    remez(taps, edges, gains, weightArray, rmtBandPass, deviation, fd, false, FGridDensity);
    H->SetIt(false, taps);
  };
  design(length);
  if (!FAutoFilterOrder) return {H->Length(), FOrder};
  // The length estimate falls a little short at times: taps are added until the template is met,
  // through every length the bands can take (both parities unless the last band passes).
  const TBandFilterRecordArray sorted = Sorted(b);
  for (int i = 0; i < MaxGrowth && !MeetsBands(H, sorted, fd, 1, NAN); ++i) {
    const int next = usable(Grown(H->Length(), oddOnly ? 2 : 1));
    if (next <= H->Length()) break;
    design(next);
  }
  if (!MeetsBands(H, sorted, fd, 1, NAN)) NotMet("Equiripple", H->Length());
  return {H->Length(), FOrder};
}

TSignalFilter::TDesign TSignalFilter::DesignOneBand(TVec* H) {
  if (FFilters->Templates()->Count() < 1) ERaise("Filters.Templates.Count < 1");
  if (Bands().Count() < 1) ERaise("Filters.Template.Count < 1");
  const TBandFilterRecord band = Bands().Items(0);
  const double fd = DesignFrequency();
  const double half = fd / 2;
  const double d = PassDeviation(band.AttRipple);
  const TFilterType oddKind = OneBandKind(FResponse);
  const bool window = ByWindow();
  // The window rows: the transition at FS/2 (mirrored at 0 for the Hilbert transformer).
  const double width = 2 * (half - band.End);
  const bool autoLength = FAutoFilterOrder && AutoLengthApplies();
  // An equiripple band that reaches FS/2 takes the even lengths of the antisymmetric kinds, whose
  // odd taps are 0 there (the second derivative and the double integral keep odd lengths, whose
  // taps are not).
  const bool antisymmetric = FResponse != rstDoubleDifferentiator && FResponse != rstDoubleIntegrator;
  const bool even = antisymmetric && !(band.End < half);
  int length = FFirLength;
  if (window && autoLength) {
    length = MadeOdd(WindowLength(FWindow, width, d / 2, fd));
  } else if (!window && autoLength) {
    const auto kind = static_cast<TFilterType>(even ? oddKind + 1 : oddKind);
    const int estimate = RemezFirLength(RemezEdges(FResponse, band), d, kind, fd);
    length = even ? estimate + estimate % 2 : MadeOdd(estimate);
  }
  auto design = [&](int Length) {
    Length = ClampedLength(Length);
    const bool odd = Length % 2 != 0;
    const auto kind = static_cast<TFilterType>(odd ? oddKind : oddKind + 1);
    // The window method windows the ideal over the whole band, End setting only its automatic length.
    if (!window && band.Gain != 0) CheckVanishingTaps(kind, Length, band.Start, band.End, fd, "Equiripple design");
    H->Size(Length, false);
    if (window) {
      const TSampleArray w = FResponse == rstDifferentiator && !odd ? TSampleArray{half - band.End, half}
                                                                    : TSampleArray{0, band.End};
      const double param = FWindow == wtKaiser && !FIgnoreAtt ? KaiserBetaFir(d / 2) : WindowBeta();
      FirImpulse(H, w, param, kind, FWindow, band.Gain, fd);
    } else {
      RemezImpulse(H, RemezEdges(FResponse, band), kind, band.Gain, fd, FGridDensity);
    }
  };
  // The automatic length measures the response from the band's Start: the antisymmetric taps of a
  // Hilbert transformer are 0 at 0 Hz, so a band from there is met by no length (the equiripple
  // design refuses it in RemezImpulse). Only the zero at 0 Hz: the measure stops short of Fd/2.
  if (window && autoLength && band.Gain != 0)
    CheckVanishingTaps(oddKind, length, band.Start, band.Start, fd, "Windowed filter design");
  design(length);
  if (!autoLength || band.Gain == 0) return {H->Length(), FOrder};
  // Taps are added until the response follows the ideal within the band's deviation.
  auto meets = [&] {
    const int n = H->Length();
    const double step = 0.5 * fd / (FGridDensity * std::max(n / 2, 1));
    // Over the template's band, off the zeros of odd antisymmetric taps at 0 and FS/2 (the
    // equiripple design keeps a grid step away from them).
    const bool antisymmetric = FResponse != rstDoubleDifferentiator && FResponse != rstDoubleIntegrator;
    const double lo = std::max(band.Start, step);
    const double hi = antisymmetric && n % 2 != 0 ? std::min(band.End, half - step) : band.End;
    const double g = std::abs(band.Gain);
    return MeetsRelative(H, lo, hi, fd, d, [&](double f) {
      const double w = TWOPI * f;
      switch (FResponse) {
        case rstDifferentiator: return g * w;
        case rstDoubleDifferentiator: return g * w * w;
        case rstIntegrator: return g / w;
        case rstDoubleIntegrator: return g / (w * w);
        default: return g;
      }
    });
  };
  if (window) {
    GrowUntilMet(H, 2, design, meets);
  } else {
    for (int i = 0; i < MaxGrowth && !meets() && H->Length() < MaxFilterLength - 1; ++i) design(Grown(H->Length()));
  }
  if (!meets()) NotMet(window ? "Windowed" : "Equiripple", H->Length());
  return {H->Length(), FOrder};
}

TSignalFilter::TDesign TSignalFilter::DesignIir(TVec* H, TVec* Sections) {
  const TBandFilterRecordArray b = ToArray(Bands());
  if (b.size() < 2) ERaise("IIR filter design: 2 or more bands required!");
  const bool threeBands = b.size() == 3;
  const bool firstPasses = b[0].Gain != 0;
  TFilterType kind;
  double rp, rs;
  if (!threeBands && firstPasses) {
    kind = ftLowPass, rp = b[0].AttRipple, rs = b[1].AttRipple;
  } else if (!threeBands) {
    kind = ftHighPass, rp = b[1].AttRipple, rs = b[0].AttRipple;
  } else if (firstPasses) {
    kind = ftBandStop, rs = b[1].AttRipple, rp = std::max(b[0].AttRipple, b[2].AttRipple);
  } else {
    kind = ftBandPass, rp = b[1].AttRipple, rs = std::max(b[0].AttRipple, b[2].AttRipple);
  }
  const TSampleArray edges = threeBands ? TSampleArray{b[0].End, b[1].Start, b[1].End, b[2].Start}
                                        : TSampleArray{b[0].End, b[1].Start};
  const double fd = DesignFrequency();
  if (!(fd > 0)) ERaise("FS <= 0");
  TSampleArray wn = edges;  // relative to Fd / 2
  for (double& e : wn) e /= fd / 2;
  TSampleArray cutoffs(wn.size() / 2);
  int order = FOrder;
  if (FAutoFilterOrder) {
    switch (FIirMethod) {
      case fimButter:
      case fimBessel: order = ButterOrder(wn, rp, rs, kind, cutoffs, false); break;
      case fimChebyshevI: order = ChebyshevIOrder(wn, rp, rs, kind, cutoffs, false); break;
      case fimChebyshevII: order = ChebyshevIIOrder(wn, rp, rs, kind, cutoffs, false); break;
      case fimElliptic: order = EllipticOrder(wn, rp, rs, kind, cutoffs, false); break;
      default: order = 0; break;
    }
    if (order > MaxOrder)
      ERaise("IIR filter design: the template needs order " + std::to_string(order) + ", above the largest order " +
             std::to_string(MaxOrder) + "!");
  } else {
    // Chebyshev II is designed from where its stop band starts, the others from their pass-band edges.
    const bool stopEdges = FIirMethod == fimChebyshevII;
    switch (kind) {
      case ftLowPass: cutoffs = {wn[stopEdges ? 1 : 0]}; break;
      case ftHighPass: cutoffs = {wn[stopEdges ? 0 : 1]}; break;
      case ftBandPass: cutoffs = stopEdges ? TSampleArray{wn[0], wn[3]} : TSampleArray{wn[1], wn[2]}; break;
      default: cutoffs = stopEdges ? TSampleArray{wn[1], wn[2]} : TSampleArray{wn[0], wn[3]}; break;
    }
  }
  order = std::clamp(order, 1, MaxOrder);
  TPooled<TVec> num, den;
  if (FIirMethod == fimDC || FIirMethod == fimNotch) {
    if (FIirMethod == fimDC)
      DcFilter(edges[0], fd, num.Get(), den.Get());
    else if (threeBands)
      NotchFilter((edges[1] + edges[2]) / 2, 0.99, num.Get(), den.Get(), fd);
    else
      NotchFilter((edges[0] + edges[1]) / 2, 0.9999, num.Get(), den.Get(), fd);
    JoinTaps(H, num.Get(), den.Get());
    return {FFirLength, 1};
  }
  TPooled<TVec> z, p;
  double k = 1;
  const TIirFrequencyTransform route = FIIRFrequencyTransform;
  switch (FIirMethod) {
    case fimChebyshevI: ChebyshevIFilter(order, rp, cutoffs, kind, false, z.Get(), p.Get(), k, route); break;
    case fimChebyshevII: ChebyshevIIFilter(order, rs, cutoffs, kind, false, z.Get(), p.Get(), k, route); break;
    case fimElliptic: EllipticFilter(order, rp, rs, cutoffs, kind, false, z.Get(), p.Get(), k, route); break;
    case fimBessel: BesselFilter(order, cutoffs, kind, false, z.Get(), p.Get(), k, route); break;
    default: ButterFilter(order, cutoffs, kind, false, z.Get(), p.Get(), k, route); break;
  }
  // Taps publish the transfer function; the filter runs its second-order sections.
  ZeroPoleToTransferFun(num.Get(), den.Get(), z.Get(), p.Get(), k);
  JoinTaps(H, num.Get(), den.Get());
  ZeroPoleToSos(Sections, z.Get(), p.Get(), k);
  return {FFirLength, order};
}

// ---- TSignalFilter: filtering ----

TSignalFilter::TKeptDesign TSignalFilter::KeepDesign() const {
  TKeptDesign k;
  k.Taps->Copy(FTaps.get());
  k.Sections->Copy(FSections.get());
  k.FirLength = FFirLength;
  k.Order = FOrder;
  k.OrderAsked = FOrderAsked;
  k.Prepared = FPrepared;
  k.FirState = FFirState;
  k.IirState = FIirState;
  k.SosState = FSosState;
  k.MedianState = FMedianState;
  k.WaveletState = FWaveletState;
  return k;
}

void TSignalFilter::PutBackDesign(const TKeptDesign& Kept) {
  FTaps->Copy(Kept.Taps.get());
  FSections->Copy(Kept.Sections.get());
  FFirLength = Kept.FirLength;
  FOrder = Kept.Order;
  FOrderAsked = Kept.OrderAsked;
  FPrepared = Kept.Prepared;
  FFirState = Kept.FirState;
  FIirState = Kept.IirState;
  FSosState = Kept.SosState;
  FMedianState = Kept.MedianState;
  FWaveletState = Kept.WaveletState;
}

void TSignalFilter::ReleaseStates() {
  FirFree(FFirState);
  IirFree(FIirState);
  SosFree(FSosState);
  MedianFree(FMedianState);
  FWaveletState = TNSPWtState{};
}

bool TSignalFilter::Init() { return InitFor(Input() ? Input()->Data() : nullptr); }

bool TSignalFilter::InitFor(const TVec* Data) {
  ReleaseStates();
  switch (KindOf(FResponse)) {
    case TFilterKind::Copy:
    case TFilterKind::Envelope: return true;
    case TFilterKind::Median: MedianInit(FFirLength, FMedianState); return true;
    case TFilterKind::None:
      if (!Data) return false;
      WaveletInit(Data->Length(), FWaveletP1, FWaveletP2, FOrder, FWavelet, FWaveletState);
      return true;
    case TFilterKind::Iir:
      if (!Data || FTaps->Length() == 0) return false;
      // Designed sections unless the taps come from outside.
      if (!FExternalTaps && FSections->Length() > 0)
        SosInit(FSections.get(), FSosState, Data->Complex());
      else
        IirInit(FTaps.get(), FIirState, Data->Complex());
      return true;
    case TFilterKind::Fir:
      if (!Data || FTaps->Length() == 0) return false;
      FirInit(FTaps.get(), FFirState, Data->Complex(), FUpSample, FUpDelay, FDownSample, FDownDelay);
      return true;
  }
  return false;
}

void TSignalFilter::Prepare() {
  try {
    PrepareFor(Input() ? Input()->Data() : nullptr);
  } catch (...) {
    // Prepare only tells through Prepared; Process raises what went wrong.
    FPrepared = false;
  }
}

// Another current template than the design's, for a design from the bands. Bands edited in place
// wait for ParamUpdate (the design window pushes only bands that pass its check).
bool TSignalFilter::TemplateChanged() const {
  return !FExternalTaps && UsesBands(FResponse) && FFilters->TemplateIndex() != FDesignedTemplate;
}

void TSignalFilter::PrepareFor(const TVec* Data) {
  if (FPrepared && TemplateChanged()) FPrepared = false;
  if (FPrepared) return;
  if (!FExternalTaps) ApplyChanges();
  FPrepared = InitFor(Data);
  if (!FPrepared) ERaise(FTaps->Length() == 0 ? "Taps.Length = 0" : "Input = nil!");
}

void TSignalFilter::Process(TVec* Src, TVec* Dst) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  PrepareFor(Src);
  switch (KindOf(FResponse)) {
    case TFilterKind::Copy:
      if (Src != Dst) Dst->Copy(Src);
      break;
    case TFilterKind::Fir: FirFilter(Src, Dst, FFirState); break;
    case TFilterKind::Iir:
      if (FSosState.Initialized)
        SosFilter(Src, Dst, FSosState);
      else
        IirFilter(Src, Dst, FIirState);
      break;
    case TFilterKind::Median: MedianFilter(Src, Dst, FMedianState); break;
    case TFilterKind::Envelope: EnvelopeDetector(Src, Dst, FFirLength); break;
    case TFilterKind::None: break;
  }
}

double TSignalFilter::ProcessSample(double X) {
  FSampleIn->Size(1, false);
  FSampleIn->Values()[0] = X;
  PrepareFor(FSampleIn.get());
  switch (KindOf(FResponse)) {
    case TFilterKind::Copy:
    case TFilterKind::None: return X;
    case TFilterKind::Fir:
      if (FFirState.TapsComplex) ERaise("FirState.ComplexImpulse = True!");
      return nspdFir(&FFirState.NspState, X);
    default:
      Process(FSampleIn.get(), FSampleOut.get());
      return FSampleOut->Values()[0];
  }
}

double TSignalFilter::OutputRate(double InputRate) const {
  if (!FPrepared) return InputRate;
  switch (KindOf(FResponse)) {
    case TFilterKind::Fir: return InputRate * FFirState.UpSample / FFirState.DownSample;
    case TFilterKind::Envelope: return InputRate / FFirLength;
    default: return InputRate;
  }
}

bool TSignalFilter::InternalUpdate() {
  TSignal* input = Input();
  NilCheck(input, "Input = nil!");
  Process(input->Data(), Data());
  SetSamplingFrequency(OutputRate(input->SamplingFrequency()));
  return true;
}

void TSignalFilter::InternalParamUpdate(TObject* Sender) {
  inherited::InternalParamUpdate(Sender);
  FPrepared = false;
}

void TSignalFilter::SaveToStream(TStream& Stream) {
  // Refused before the template store reloads them, so the current template stays.
  for (int i = 0; i < Bands().Count(); ++i) CheckFinite(Bands().Items(i));
  FFilters->Consolidate();
  inherited::SaveToStream(Stream);
}

void TSignalFilter::LoadFromStream(TStream& Stream) {
  // All or nothing, the dropped template included.
  AllOrNothing([&] {
    FFilters->SetTemplateIndex(-1);
    inherited::LoadFromStream(Stream);
  });
}

// ---- TSignalFilterList ----

ZUNDRA_PUBLISH(TSignalFilterList) {}

void TSignalFilterList::SetItems(int, TSignalFilter*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the filter for streaming by name at start-up and takes it out at exit.
void RegisterSignalFilterUnit() { RegisterClass(&TSignalFilter::StaticClass()); }

void UnRegisterSignalFilterUnit() { UnRegisterClass(&TSignalFilter::StaticClass()); }
