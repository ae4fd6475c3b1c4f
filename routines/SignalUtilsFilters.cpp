// Streaming filters of unit SignalUtils: FIR, IIR, median, delay, circular buffer, holds, averages and
// the small IIR designs. The block loops run over the vectors' contiguous values.

#include "routines/SignalUtils.h"
#include "core/QuorbelPooled.h"
#include "core/ScalarGeneric.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanMove.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace scalar_generic;

namespace {

void Reverse(TVec* V) {
  VisitValues(V, [&](auto* P) { std::reverse(P, P + V->Length()); });
}

// --- FIR ---------------------------------------------------------------------------------------------

void InitNspFir(TVec* Taps, bool ComplexData, int Up, int UpPhase, int Down, int DownPhase,
                NSPFirState* S) {
  const int n = Taps->Length();
  const bool mr = Up != 1 || Down != 1;
  if (Taps->Complex()) {
    const TCplx* h = Taps->CValues();
    if (ComplexData)
      mr ? nspzFirInitMr(h, n, Up, UpPhase, Down, DownPhase, S) : nspzFirInit(h, n, S);
    else
      mr ? nspdzFirInitMr(h, n, Up, UpPhase, Down, DownPhase, S) : nspdzFirInit(h, n, S);
  } else {
    const double* h = Taps->Values();
    if (ComplexData)
      mr ? nspzdFirInitMr(h, n, Up, UpPhase, Down, DownPhase, S) : nspzdFirInit(h, n, S);
    else
      mr ? nspdFirInitMr(h, n, Up, UpPhase, Down, DownPhase, S) : nspdFirInit(h, n, S);
  }
}

// Runs the block kernel that matches the kinds of the taps (kept in the record) and of the data:
// complex taps on complex data, complex on real, real on complex, real on real.
template <class TState, auto ZZ, auto DZ, auto ZD, auto DD>
void RunKernel(TState* S, TVec* Src, TVec* Dst, int n) {
  if (S->TapsComplex) {
    if (Src->Complex())
      ZZ(S, Src->CValues(), Dst->CValues(), n);
    else
      DZ(S, Src->Values(), Dst->CValues(), n);
  } else {
    if (Src->Complex())
      ZD(S, Src->CValues(), Dst->CValues(), n);
    else
      DD(S, Src->Values(), Dst->Values(), n);
  }
}

void RunFir(NSPFirState* S, TVec* Src, TVec* Dst, int n) {
  RunKernel<NSPFirState, nspzbFir, nspdzbFir, nspzdbFir, nspdbFir>(S, Src, Dst, n);
}

// --- Checks of the streaming block filters ------------------------------------------------------------

bool DataComplexOf(const TFirState& S) { return S.NspState.DataComplex; }
bool DataComplexOf(const TIirState& S) { return S.NspState.DataComplex; }
bool DataComplexOf(const TSosState& S) { return S.DataComplex; }

// The record of a FIR, IIR or section filter must be live and made for Src's kind.
template <class TState>
void CheckLiveFor(const TVec* Src, const TState& State, const char* NotLiveMsg) {
  if (!State.Initialized) ERaise(NotLiveMsg);
  if (Src->Complex() != DataComplexOf(State)) ERaise("Src.Complex <> ComplexData");
}

// The checks a block filter runs before it filters Src into Dst. An empty Src empties Dst (with
// Src's kind) and answers false: nothing more to do.
template <class TState>
bool BlockFilterReady(TVec* Src, TVec* Dst, const TState& State, const char* NotLiveMsg) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Length() == 0) {
    Dst->Size(0, Src->Complex());
    return false;
  }
  CheckLiveFor(Src, State, NotLiveMsg);
  return true;
}

// Sizes the output to Count values of kind OutComplex and lets Run(out) fill it; through a pooled
// temporary when ViaTemp (Dst is Src and may not be resized before the kernel reads it).
template <class F>
void FilterInto(TVec* Dst, int Count, bool OutComplex, bool ViaTemp, F Run) {
  if (ViaTemp) {
    TPooled<TVec> out;
    out->Size(Count, OutComplex);
    Run(out.Get());
    Dst->Copy(out.Get());
  } else {
    Dst->Size(Count, OutComplex);
    Run(Dst);
  }
}

// --- IIR ---------------------------------------------------------------------------------------------

void InitNspIir(TVec* Taps, bool ComplexData, NSPIirState* S) {
  const int order = Taps->Length() / 2 - 1;
  if (Taps->Complex()) {
    if (ComplexData)
      nspzIirInit(NSP_IirDefault, Taps->CValues(), order, S);
    else
      nspdzIirInit(NSP_IirDefault, Taps->CValues(), order, S);
  } else {
    if (ComplexData)
      nspzdIirInit(NSP_IirDefault, Taps->Values(), order, S);
    else
      nspdIirInit(NSP_IirDefault, Taps->Values(), order, S);
  }
}

void RunIir(NSPIirState* S, TVec* Src, TVec* Dst, int n) {
  RunKernel<NSPIirState, nspzbIir, nspdzbIir, nspzdbIir, nspdbIir>(S, Src, Dst, n);
}

// --- Second-order sections --------------------------------------------------------------------------

// NS sections (NS > 0 fixes the count at compile time, which keeps coefficients and delays in
// registers; 0 takes Count) over n samples of stride STRIDE. Each section is transposed direct form
// II: y = b0 x + d0; d0 = b1 x - a1 y + d1; d1 = b2 x - a2 y. The loop runs sample by sample through
// every section, so the sections' recursions overlap in the pipeline.
template <int NS, int STRIDE>
void SosRun(const double* Coeffs, double* Delays, int Count, const double* Src, double* Dst, int n) {
  constexpr int kLocal = NS > 0 ? NS : 1;
  double cLocal[5 * kLocal], dLocal[2 * kLocal];
  std::vector<double> cHeap, dHeap;
  const int m = NS > 0 ? NS : Count;
  double* c = cLocal;
  double* d = dLocal;
  if (NS == 0) {
    cHeap.assign(Coeffs, Coeffs + 5 * m);
    dHeap.assign(Delays, Delays + 2 * m);
    c = cHeap.data();
    d = dHeap.data();
  } else {
    std::copy(Coeffs, Coeffs + 5 * m, c);
    std::copy(Delays, Delays + 2 * m, d);
  }
  for (int k = 0; k < n; ++k) {
    double x = Src[k * STRIDE];
    for (int s = 0; s < m; ++s) {
      const double* q = c + 5 * s;
      double* z = d + 2 * s;
      const double y = q[0] * x + z[0];
      z[0] = (q[1] * x + z[1]) - q[3] * y;
      z[1] = q[2] * x - q[4] * y;
      x = y;
    }
    Dst[k * STRIDE] = x;
  }
  std::copy(d, d + 2 * m, Delays);
}

template <int STRIDE>
void SosRunAny(TSosState& S, double* Delays, const double* Src, double* Dst, int n) {
  const int m = static_cast<int>(S.Coeffs.size() / 5);
  const double* c = S.Coeffs.data();
  switch (m) {
    case 1: return SosRun<1, STRIDE>(c, Delays, m, Src, Dst, n);
    case 2: return SosRun<2, STRIDE>(c, Delays, m, Src, Dst, n);
    case 3: return SosRun<3, STRIDE>(c, Delays, m, Src, Dst, n);
    case 4: return SosRun<4, STRIDE>(c, Delays, m, Src, Dst, n);
    case 5: return SosRun<5, STRIDE>(c, Delays, m, Src, Dst, n);
    case 6: return SosRun<6, STRIDE>(c, Delays, m, Src, Dst, n);
    default: return SosRun<0, STRIDE>(c, Delays, m, Src, Dst, n);
  }
}

// --- Circular buffer ---------------------------------------------------------------------------------

// Positions and count of a record the caller may have filled by hand must lie inside the buffer.
void CheckBufferState(const TCircularBufferState& S) {
  if (S.BufferSize < 1) ERaise("State.BufferSize < 1");
  if (S.WritePosition < 0 || S.WritePosition >= S.BufferSize || S.ReadPosition < 0 ||
      S.ReadPosition >= S.BufferSize || S.Count < 0 || S.Count > S.BufferSize)
    ERaise("State positions outside the buffer");
}

// The checks of reading Dst.Length values out of the buffer (ReadFromCircularBuffer and
// MonitorCircularBuffer).
void CheckRingRead(TVec* Buffer, TVec* Dst, const TCircularBufferState& State) {
  NilCheck(Buffer, "Buffer = nil");
  NilCheck(Dst, "Dst = nil");
  CheckBufferState(State);
  if (Dst->Length() > State.BufferSize) ERaise("Dst.Length > State.BufferSize");
  if (Buffer->Length() != State.BufferSize) ERaise("Buffer.Length <> BufferSize");
  if (Buffer == Dst) ERaise("Buffer = Dst");
}

// Copies Count values of Buf (Size values of Width doubles) from position From on, wrapping, to Dst.
void CopyOutOfRing(const double* Buf, int Size, int Width, int From, double* Dst, int Count) {
  const int first = std::min(Count, Size - From);
  nspdbCopy(Buf + int64_t(From) * Width, Dst, int64_t(first) * Width);
  nspdbCopy(Buf, Dst + int64_t(first) * Width, int64_t(Count - first) * Width);
}

void CopyIntoRing(double* Buf, int Size, int Width, int At, const double* Src, int Count) {
  const int first = std::min(Count, Size - At);
  nspdbCopy(Src, Buf + int64_t(At) * Width, int64_t(first) * Width);
  nspdbCopy(Src + int64_t(first) * Width, Buf, int64_t(Count - first) * Width);
}

// --- Holds and averages, one body for real and complex values ----------------------------------------

template <typename T>
void ExpAverage(T* X, int N, T& State, double Decay) {
  const double a = Decay / 100.0, b = 1.0 - a;
  T y = State;
  for (int k = 0; k < N; ++k) {
    y = Add(Scale(X[k], a), Scale(y, b));
    X[k] = y;
  }
  State = y;
}

template <typename T>
void SampleAndDecay(T* X, int N, TSampleAndHoldState& S, double Decay) {
  const T held = FromCplx<T>(S.Value);
  if (Greater(held, X[0])) X[0] = Scale(held, Decay);
  for (int k = 1; k < N; ++k)
    if (Greater(X[k - 1], X[k])) X[k] = Scale(X[k - 1], Decay);
  S.Value = AsCplx(X[N - 1]);
}

template <typename T>
void SampleAndHold(T* X, int N, TSampleAndHoldState& S, int HoldCount) {
  const T held = FromCplx<T>(S.Value);
  int64_t c = int64_t(S.Count) + 1;  // 64-bit: a hand-filled counter may sit at the int limit
  if (S.Count < HoldCount) {
    if (Greater(held, X[0])) X[0] = held;
  } else {
    c = 0;
  }
  for (int k = 1; k < N; ++k) {
    if (c < HoldCount) {
      if (Greater(X[k - 1], X[k])) X[k] = X[k - 1];
      ++c;
    } else {
      c = 0;
    }
  }
  S.Value = AsCplx(X[N - 1]);
  S.Count = static_cast<int>(std::min<int64_t>(c, INT_MAX));
}

// Re(A/B), NaN where B is zero.
double RatioRe(const TCplx& A, const TCplx& B) {
  const double d = B.Re * B.Re + B.Im * B.Im;
  if (d == 0) return NAN;
  return (A.Re * B.Re + A.Im * B.Im) / d;
}

// Re(FFT(k*c[k]) / FFT(c)) over N points for the coefficients of V.
std::vector<double> DelayTerm(TVec* V, int N, int Order) {
  std::vector<TCplx> c(static_cast<size_t>(N), C_ZERO), kc(static_cast<size_t>(N), C_ZERO);
  VisitValues(V, [&](const auto* P) {
    for (int k = 0; k < V->Length(); ++k) c[k] = AsCplx(P[k]);
  });
  for (int k = 0; k < V->Length(); ++k) kc[k] = Scale(c[k], k);
  nspzFft(c.data(), Order, NSP_Forw);
  nspzFft(kc.data(), Order, NSP_Forw);
  std::vector<double> r(static_cast<size_t>(N));
  for (int k = 0; k < N; ++k) r[k] = RatioRe(kc[k], c[k]);
  return r;
}

// Days since 1899-12-30 from the system clock.
double SystemNowDays() {
  using namespace std::chrono;
  const double unixDays = duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
  return unixDays + 25569.0;  // 1970-01-01 as a date-time value
}

}  // namespace

// ===================================================================================================
// FIR
// ===================================================================================================

void FirInit(TVec* Taps, TFirState& State, bool ComplexData, int UpSample, int UpPhase, int DownSample,
             int DownPhase) {
  NilCheck(Taps, "Taps = nil");
  if (Taps->Length() == 0) ERaise("FIRTaps.Length = 0");
  if (DownSample < 1 || UpSample < 1) ERaise("(DownSample < 1) or (UpSample < 1)");
  NSPFirState fresh;
  InitNspFir(Taps, ComplexData, UpSample, UpPhase, DownSample, DownPhase, &fresh);
  // Only a good init replaces the record, so a failing one neither leaks nor loses it.
  FirFree(State);
  State.NspState = std::move(fresh);
  State.UpSample = UpSample;
  State.DownSample = DownSample;
  State.TapsComplex = Taps->Complex();
  State.Initialized = true;
}

void FirFilter(TVec* Src, TVec* Dst, TFirState& State) {
  if (!BlockFilterReady(Src, Dst, State, "First.Initialized = false")) return;
  const int n = Src->Length();
  const bool outComplex = Src->Complex() || State.TapsComplex;
  // The kernel tells the count, also for a block that is not a multiple of DownSample.
  const int m = nspFirOutCount(&State.NspState, n);
  FilterInto(Dst, m, outComplex, Src == Dst, [&](TVec* Out) { RunFir(&State.NspState, Src, Out, n); });
}

void FirFree(TFirState& State) {
  if (State.Initialized) nspFirFree(&State.NspState);
  State.Initialized = false;
}

void FirFilter(TVec* Data, TVec* Taps, int UpSample, int DownSample) {
  NilCheck(Data, "Src = nil");
  NilCheck(Taps, "Taps = nil");
  const int n = Data->Length();
  if (n == 0) return;
  const int t = Taps->Length();
  if (int64_t(n) + t > INT_MAX) ERaise("Src.Length + Taps.Length too large");
  TFirState state;
  TScopeExit free([&] { FirFree(state); });
  FirInit(Taps, state, Data->Complex(), UpSample, 0, DownSample, 0);
  // One record sees the data straight from Data and then t zeros that flush the filter; outputs
  // offset .. offset+keep-1 of that stream are the result. Only the data's outputs take a copy.
  const int keep = nspFirOutCount(&state.NspState, n);
  const int64_t offset = (int64_t(UpSample) * t / DownSample) / 2;
  TPooled<TVec> out, zeros, tail;
  FirFilter(Data, out.Get(), state);
  zeros->Size(t, Data->Complex());
  nspdbZero(zeros->Values(), zeros->DoubleCount());
  FirFilter(zeros.Get(), tail.Get(), state);
  // offset never passes the outputs of n + t inputs; the clamps only guard.
  const int w = out->Width();
  const int64_t head = std::clamp<int64_t>(out->Length() - offset, 0, keep);
  const int64_t tailSkip = std::clamp<int64_t>(offset - out->Length(), 0, tail->Length());
  const int64_t fromTail = std::clamp<int64_t>(keep - head, 0, tail->Length() - tailSkip);
  Data->Size(keep, out->Complex());
  double* y = Data->Values();
  nspdbCopy(out->Values() + std::min<int64_t>(offset, out->Length()) * w, y, head * w);
  nspdbCopy(tail->Values() + tailSkip * w, y + head * w, fromTail * w);
  nspdbZero(y + (head + fromTail) * w, (keep - head - fromTail) * w);
}

// ===================================================================================================
// IIR
// ===================================================================================================

void IirInit(TVec* Taps, TIirState& State, bool ComplexData) {
  NilCheck(Taps, "Taps = nil");
  if (Taps->Length() == 0) ERaise("Taps.Length = 0");
  // Numerator and denominator share the length: an odd count cannot be split.
  if (Taps->Length() % 2 != 0) ERaise("(Taps.Length mod 2) <> 0");
  NSPIirState fresh;
  InitNspIir(Taps, ComplexData, &fresh);
  IirFree(State);
  State.NspState = std::move(fresh);
  State.TapsComplex = Taps->Complex();
  State.Initialized = true;
}

void IirInit(TVec* Num, TVec* Den, TIirState& State, bool ComplexData) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (Num->Length() == 0) ERaise("Num.Length = 0");
  if (Den->Length() == 0) ERaise("Den.Length = 0");
  if (Num->Length() != Den->Length()) ERaise("Num.Length <> Den.Length");
  if (Num->Complex() != Den->Complex()) ERaise("Num.Complex <> Den.Complex");
  TPooled<TVec> taps;
  taps->Copy(Num, Den);
  IirInit(taps.Get(), State, ComplexData);
}

void IirFilter(TVec* Src, TVec* Dst, TIirState& State) {
  if (!BlockFilterReady(Src, Dst, State, "not IirState.Initialized")) return;
  const int n = Src->Length();
  const bool outComplex = Src->Complex() || State.TapsComplex;
  // In place is fine while the kind stays: the kernel reads each sample before it writes it.
  FilterInto(Dst, n, outComplex, Src == Dst && outComplex != Src->Complex(),
             [&](TVec* Out) { RunIir(&State.NspState, Src, Out, n); });
}

void IirFilter(TVec* Data, TIirState& State, bool ZeroPhase) {
  NilCheck(Data, "Data = nil");
  if (!ZeroPhase) {
    IirFilter(Data, Data, State);
    return;
  }
  const int n = Data->Length();
  if (n == 0) return;
  CheckLiveFor(Data, State, "not IirState.Initialized");
  if (State.TapsComplex && !Data->Complex()) ERaise("ZeroPhase: complex taps need complex data");
  // Both passes work on copies, so Data stays whole when a pass fails.
  TPooled<TVec> work, pass;
  work->Copy(Data);
  work->Resize(std::max(n, RoundToInt(1.1 * n)), true);
  IirFilter(work.Get(), pass.Get(), State);
  Reverse(pass.Get());
  IirFilter(pass.Get(), work.Get(), State);
  Reverse(work.Get());
  work->Resize(n, false);
  Data->Copy(work.Get());
}

void IirFilter(TVec* Data, TVec* Num, TVec* Den, bool ZeroPhase) {
  NilCheck(Data, "Data = nil");
  TIirState state;
  TScopeExit free([&] { IirFree(state); });
  IirInit(Num, Den, state, Data->Complex());
  IirFilter(Data, state, ZeroPhase);
}

void IirFree(TIirState& State) {
  if (State.Initialized) nspIirFree(&State.NspState);
  State.Initialized = false;
}

// ===================================================================================================
// Second-order sections
// ===================================================================================================

void SosInit(TVec* Sections, TSosState& State, bool ComplexData) {
  NilCheck(Sections, "Sections = nil");
  const int n = Sections->Length();
  if (n == 0) ERaise("Sections.Length = 0");
  if (n % 6 != 0) ERaise("(Sections.Length mod 6) <> 0");
  if (Sections->Complex()) ERaise("Sections.Complex = True");
  const double* v = Sections->Values();
  TSampleArray coeffs;
  coeffs.reserve(static_cast<size_t>(n / 6 * 5));
  for (int s = 0; s < n; s += 6) {
    const double a0 = v[s + 3];
    if (a0 == 0) ERaise("a0 = 0");
    for (int k : {0, 1, 2, 4, 5}) coeffs.push_back(v[s + k] / a0);
  }
  State.Coeffs = std::move(coeffs);
  State.Delays.assign(static_cast<size_t>(n / 6 * 2 * (ComplexData ? 2 : 1)), 0.0);
  State.DataComplex = ComplexData;
  State.Initialized = true;
}

void SosFilter(TVec* Src, TVec* Dst, TSosState& State) {
  if (!BlockFilterReady(Src, Dst, State, "not SosState.Initialized")) return;
  const int n = Src->Length();
  // In place is fine: each sample is read before it is written.
  FilterInto(Dst, n, Src->Complex(), false, [&](TVec* Out) {
    if (!State.DataComplex) return SosRunAny<1>(State, State.Delays.data(), Src->Values(), Out->Values(), n);
    // Real sections filter the real and the imaginary parts apart.
    const double* src = &Src->CValues()->Re;
    double* dst = &Out->CValues()->Re;
    double* delays = State.Delays.data();
    SosRunAny<2>(State, delays, src, dst, n);
    SosRunAny<2>(State, delays + State.Delays.size() / 2, src + 1, dst + 1, n);
  });
}

void SosFree(TSosState& State) { State = TSosState{}; }

// ===================================================================================================
// Median filter and delay line
// ===================================================================================================

void MedianInit(int MaskSize, TMedianState& State) {
  if (MaskSize < 0) ERaise("MaskSize < 0");
  if (MaskSize % 2 == 0) ++MaskSize;
  State.History.assign(static_cast<size_t>(MaskSize), 0.0);
  State.Length = MaskSize;
}

void MedianFilter(TVec* Src, TVec* Dst, TMedianState& State) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex()) ERaise("Src.Complex = True");
  const int m = State.Length;
  if (m < 1) ERaise("State.Length < 1");
  if (State.History.size() != static_cast<size_t>(m)) ERaise("State.History.Length <> State.Length");
  const int n = Src->Length();
  if (int64_t(n) + m > INT_MAX) ERaise("Src.Length too large");
  // The last m-1 samples of the history, then the new block: output i is the median of working
  // values i .. i+m-1, the m stream samples that end with input i.
  TPooled<TVec> work;
  work->Size(m - 1 + n, false);
  double* w = work->Values();
  std::copy(State.History.begin() + 1, State.History.end(), w);
  nspdbCopy(Src->Values(), w + m - 1, n);
  Dst->Size(n, false);
  if (n == 0) return;
  // The history keeps the last m samples of the stream: values n-1 .. n+m-2 of the working vector.
  std::copy(w + n - 1, w + n - 1 + m, State.History.begin());
  // The centred median at m div 2 + i sees exactly working values i .. i+m-1: no end is repeated.
  nspdbMedianFilter1(w, m - 1 + n, m);
  nspdbCopy(w + m / 2, Dst->Values(), n);
}

void MedianFree(TMedianState& State) {
  State.Length = 0;
  State.History.clear();
}

void MedianFilter(TVec* Src, TVec* Dst, int MaskSize, int SrcIndex, int DstIndex, int Len) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (MaskSize < 1) ERaise("MaskSize < 1");
  if (SrcIndex < 0 || DstIndex < 0) ERaise("(SrcIndex < 0) or (DstIndex < 0)");
  if (Src->Complex()) ERaise("Src.Complex = True");
  if (SrcIndex > Src->Length()) ERaise("(SrcIndex+Len) > Src.Length");
  if (Len <= 0) Len = Src->Length() - SrcIndex;
  if (int64_t(SrcIndex) + Len > Src->Length()) ERaise("(SrcIndex+Len) > Src.Length");
  if (int64_t(DstIndex) + Len > Src->Length()) ERaise("(DstIndex+Len) > Dst.Length");
  Dst->Size(Src->Length(), false);
  if (Len == 0) return;
  const int mask = Dst->Length() < MaskSize ? Len : MaskSize;
  nspdbMedianFilter2(Src->Values() + SrcIndex, Dst->Values() + DstIndex, Len, mask);
}

void MedianFilter(TVec* Data, int MaskSize, int DataIndex, int Len) {
  NilCheck(Data, "Data = nil");
  if (MaskSize < 1) ERaise("MaskSize < 1");
  if (DataIndex < 0) ERaise("DataIndex < 0");
  if (DataIndex > Data->Length()) ERaise("(DataIndex + Len) > Data.Length");
  // Len <= 0: the rest of the vector from DataIndex.
  if (Len <= 0) Len = Data->Length() - DataIndex;
  if (Len == 0) return;
  if (int64_t(DataIndex) + Len > Data->Length()) ERaise("(DataIndex + Len) > Data.Length");
  if (Data->Complex()) ERaise("Data.Complex = True");
  nspdbMedianFilter1(Data->Values() + DataIndex, Len, MaskSize);
}

void DelayInit(int Delay, TMedianState& State) {
  // Room for complex data: 2*Delay doubles.
  State.History.assign(2 * static_cast<size_t>(std::max(Delay, 0)), 0.0);
  State.Length = Delay;
}

void DelayFilter(TVec* Src, TVec* Dst, TMedianState& State) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  const int d = State.Length;
  if (d <= 0) {
    if (Dst != Src) Dst->Copy(Src);
    return;
  }
  const int w = Src->Width();
  if (State.History.size() < static_cast<size_t>(w) * d) ERaise("State.History.Length < Delay");
  const int n = Src->Length();
  TPooled<TVec> copy;
  TVec* src = Src;
  if (Src == Dst) {
    copy->Copy(Src);
    src = copy.Get();
  }
  Dst->Size(n, Src->Complex());
  if (n == 0) return;
  const double* s = src->Values();
  double* y = Dst->Values();
  double* h = State.History.data();
  const int64_t wd = int64_t(w) * d, wn = int64_t(w) * n;
  if (n >= d) {
    nspdbCopy(h, y, wd);
    nspdbCopy(s, y + wd, wn - wd);
    nspdbCopy(s + wn - wd, h, wd);
  } else {
    nspdbCopy(h, y, wn);
    nspdbCopy(h + wn, h, wd - wn);
    nspdbCopy(s, h + wd - wn, wn);
  }
}

void DelayFree(TMedianState& State) { MedianFree(State); }

// ===================================================================================================
// Circular buffer
// ===================================================================================================

void InitCircularBuffer(int BufferSize, TCircularBufferState& State) {
  if (BufferSize < 1) ERaise("BufferSize < 1");
  State = TCircularBufferState{};
  State.BufferSize = BufferSize;
}

int PeekCircularBuffer(const TCircularBufferState& State) { return State.Count; }

int WriteToCircularBuffer(TVec* Buffer, TVec* Src, TCircularBufferState& State) {
  NilCheck(Buffer, "Buffer = nil");
  NilCheck(Src, "Src = nil");
  CheckBufferState(State);
  const int size = State.BufferSize, m = Src->Length();
  if (m > size) ERaise("Src.Length > State.BufferSize");
  if (Buffer == Src) ERaise("Buffer = Src");
  if (Buffer->Complex() != Src->Complex() && State.Count > 0) ERaise("Src.Complex <> Buffer.Complex");
  Buffer->SetComplex(Src->Complex());
  Buffer->Resize(size, true);
  const int w = Src->Width();
  const int at = State.WritePosition;
  CopyIntoRing(Buffer->Values(), size, w, at, Src->Values(), m);
  if (!State.Overrun && size - State.Count < m) State.Overrun = true;
  const int64_t end = int64_t(at) + m;
  State.WritePosition = static_cast<int>(end % size);
  const int64_t stored = int64_t(State.Count) + m;
  if (stored > size) {
    // The oldest values were overwritten: the oldest one kept sits at the write position.
    State.Count = size;
    State.ReadPosition = State.WritePosition;
  } else {
    State.Count = static_cast<int>(stored);
  }
  return static_cast<int>(end / size);
}

int ReadFromCircularBuffer(TVec* Buffer, TVec* Dst, TCircularBufferState& State, double Overlap) {
  CheckRingRead(Buffer, Dst, State);
  const int size = State.BufferSize, len = Dst->Length();
  if (len == 0) return 0;
  Dst->Size(len, Buffer->Complex());
  const int at = State.ReadPosition;
  CopyOutOfRing(Buffer->Values(), size, Buffer->Width(), at, Dst->Values(), len);
  if (!State.Underrun && State.Count < len) State.Underrun = true;
  const int step = std::clamp(RoundToInt((100.0 - Overlap) * len / 100.0), 1, len);
  // Never past the writer: only stored values are consumed.
  const int advance = std::min(step, State.Count);
  const int64_t end = int64_t(at) + advance;
  State.ReadPosition = static_cast<int>(end % size);
  State.Count -= advance;
  return static_cast<int>(end / size);
}

int MonitorCircularBuffer(TVec* Buffer, TVec* Dst, const TCircularBufferState& State) {
  CheckRingRead(Buffer, Dst, State);
  const int size = State.BufferSize, len = Dst->Length();
  int from = State.WritePosition - len;
  if (from < 0) from += size;
  Dst->Size(len, Buffer->Complex());
  CopyOutOfRing(Buffer->Values(), size, Buffer->Width(), from, Dst->Values(), len);
  return static_cast<int>((int64_t(from) + len) / size);
}

void ResizeCircularBuffer(int NewSize, TCircularBufferState& State, TVec* Buffer) {
  NilCheck(Buffer, "Buffer = nil");
  if (NewSize == State.BufferSize) return;
  if (NewSize < 1) ERaise("NewSize < 1");
  CheckBufferState(State);
  const int size = State.BufferSize;
  // A buffer vector that no longer matches the record (its kind was switched) holds nothing readable.
  const int stored = Buffer->Length() == size ? State.Count : 0;
  const int keep = std::min(stored, NewSize);
  const bool dropped = State.Count > keep;
  TPooled<TVec> fresh;
  fresh->Size(NewSize, Buffer->Complex());
  const int w = Buffer->Width();
  std::fill(fresh->Values(), fresh->Values() + int64_t(NewSize) * w, 0.0);
  if (keep > 0) {
    const int from = static_cast<int>((int64_t(State.ReadPosition) + (stored - keep)) % size);
    CopyOutOfRing(Buffer->Values(), size, w, from, fresh->Values(), keep);
  }
  Buffer->Copy(fresh.Get());
  State.ReadPosition = 0;
  State.WritePosition = keep % NewSize;
  State.BufferSize = NewSize;
  State.Count = keep;
  State.Overrun = dropped;
  State.Underrun = false;
}

void CircularBuffer(TVec* Buffer, TVec* Src, int Len) {
  NilCheck(Buffer, "Buffer = nil");
  NilCheck(Src, "Src = nil");
  if (Len < 0) ERaise("Len < 0");
  if (Buffer == Src) ERaise("Buffer = Src");
  if (Buffer->Length() > Len) Buffer->SetLength(0);
  const int l = Buffer->Length();
  if (l > 0 && Buffer->Complex() != Src->Complex()) ERaise("Buffer.Complex <> Src.Complex");
  int m = Src->Length(), skip = 0;
  if (m > Len) {  // only the last Len values of Src can stay
    skip = m - Len;
    m = Len;
  }
  const int w = Src->Width();
  if (int64_t(l) + m < Len) {
    Buffer->SetComplex(Src->Complex());
    Buffer->Resize(l + m, false);
  } else {
    const int shift = l < Len ? l + m - Len : m;
    nspdbCopy(Buffer->Values() + int64_t(shift) * w, Buffer->Values(), int64_t(l - shift) * w);
    Buffer->SetComplex(Src->Complex());
    Buffer->Resize(Len, false);
  }
  nspdbCopy(Src->Values() + int64_t(skip) * w, Buffer->Values() + int64_t(Buffer->Length() - m) * w,
            int64_t(m) * w);
}

// ===================================================================================================
// Other filters and small designs
// ===================================================================================================

void EnvelopeDetector(TVec* Src, TVec* Dst, int FrameSize) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (FrameSize < 1) ERaise("FrameSize < 1");
  const int n = Src->Length();
  if (n % FrameSize != 0) ERaise("(Src.Length mod FrameSize) <> 0");
  const int frames = n / FrameSize;
  TPooled<TVec> out;
  out->Size(frames, false);
  double* y = out->Values();
  for (int b = 0; b < frames; ++b) {
    double acc = 0;
    const int64_t from = int64_t(b) * FrameSize;
    VisitValues(Src, [&](const auto* X) {
      for (int k = 0; k < FrameSize; ++k) acc += Magnitude(X[k]);
    }, static_cast<int>(from));
    y[b] = acc / FrameSize;
  }
  Dst->Copy(out.Get());
}

void ExpAverageFilter(double Decay, TVec* Num, TVec* Den) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (!(Decay >= 1.0 / MAXNUM && Decay <= MAXNUM)) ERaise("not (1/MAXNUM < Decay < MAXNUM)");
  Num->SetIt(false, {1.0 / Decay, 0.0});
  Den->SetIt(false, {1.0, -(Decay - 1.0) / Decay});
}

namespace {
void CheckDecayPercent(double Decay) {
  if (!(Decay > 0)) ERaise("Decay <= 0");
  if (Decay >= 100) ERaise("Decay >= 100");
}
}  // namespace

void ExpAverageFilter(TVec* Data, double& State, double Decay) {
  NilCheck(Data, "Data = nil");
  if (Data->Complex()) ERaise("Data.Complex = True");
  CheckDecayPercent(Decay);
  ExpAverage(Data->Values(), Data->Length(), State, Decay);
}

void ExpAverageFilter(TVec* Data, TCplx& State, double Decay) {
  NilCheck(Data, "Data = nil");
  if (!Data->Complex()) ERaise("Data.Complex = false");
  CheckDecayPercent(Decay);
  ExpAverage(Data->CValues(), Data->Length(), State, Decay);
}

void MovingAverageImpulse(TVec* H, int N) {
  NilCheck(H, "H = nil");
  if (N < 1) ERaise("N < 1");
  H->Size(N, false);
  std::fill(H->Values(), H->Values() + N, 1.0 / N);
}

void MovingAverageFilter(TVec* Data, int N, int Index, int Len) {
  NilCheck(Data, "Data = nil");
  if (N < 1) ERaise("N < 1");
  if (Index < 0) ERaise("Index < 0");
  if (Index > Data->Length()) ERaise("(Index+Len) > Data.Length");
  if (Len < 0) Len = Data->Length() - Index;  // to the end
  if (int64_t(Index) + Len > Data->Length()) ERaise("(Index+Len) > Data.Length");
  if (Len == 0) return;
  TPooled<TVec> h;
  MovingAverageImpulse(h.Get(), N);
  if (Len == Data->Length()) {
    FirFilter(Data, h.Get(), 1, 1);
    return;
  }
  TPooled<TVec> part;
  part->Size(Len, Data->Complex());
  part->Copy(Data, Index, 0, Len);
  FirFilter(part.Get(), h.Get(), 1, 1);
  Data->Copy(part.Get(), 0, Index, Len);
}

void SampleAndDecayFilter(TVec* Data, TSampleAndHoldState& State, double Decay) {
  NilCheck(Data, "Data = nil");
  const int n = Data->Length();
  if (n == 0) return;
  VisitValues(Data, [&](auto* X) { SampleAndDecay(X, n, State, Decay); });
}

void SampleAndHoldFilter(TVec* Data, TSampleAndHoldState& State, int HoldCount) {
  NilCheck(Data, "Data = nil");
  const int n = Data->Length();
  if (n == 0) return;
  VisitValues(Data, [&](auto* X) { SampleAndHold(X, n, State, HoldCount); });
}

void NotchFilter(double NotchFrequency, double r, TVec* Num, TVec* Den, double FS) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (!(r >= 0 && r <= 1)) ERaise("not (0 < r < 1)");
  if (!(FS > 0)) ERaise("FS <= 0");
  if (!(NotchFrequency >= 0 && NotchFrequency <= FS / 2)) ERaise("not (0 < NotchFrequency < FS/2)");
  const double c = std::cos(TWOPI * NotchFrequency / FS);
  Num->SetIt(false, {1.0, -2.0 * c, 1.0});
  Den->SetIt(false, {1.0, -2.0 * r * c, r * r});
}

void DcFilter(double TransitionBandwidth, double FS, TVec* Num, TVec* Den) {
  if (!(FS > 0)) ERaise("FS <= 0");
  if (!(TransitionBandwidth >= 0 && TransitionBandwidth <= FS / 2)) ERaise("0 < TransitionBandwidth < FS/2");
  DcFilter(1.0 - PI * TransitionBandwidth / FS, Num, Den);
}

void DcFilter(double r, TVec* Num, TVec* Den) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (r == -1) ERaise("r = -1");
  const double g = 2 * r / (1 + r);
  Num->SetIt(false, {g, -g});
  Den->SetIt(false, {1.0, -r});
}

double DcFilter(double Sample, TCplx& State, double r) {
  const double y = r * State.Re + Sample - State.Im;
  State = TCplx{y, Sample};
  return y;
}

void GroupDelay(TVec* GD, TVec* Num, TVec* Den, int ZeroPadding) {
  NilCheck(GD, "GD = nil");
  NilCheck(Num, "Num = nil");
  if (ZeroPadding < 1) ERaise("ZeroPadding < 1");
  if (Num->Length() == 0) ERaise("Num.Length = 0");
  if (Den != nullptr && Den->Length() == 0) ERaise("Den.Length = 0");
  const int L = Den != nullptr ? std::max(Num->Length(), Den->Length()) : Num->Length();
  const int64_t padded = int64_t(ZeroPadding) * L;
  if (padded > (int64_t(1) << 30)) ERaise("LargestExp2: N > 2^30");
  const int N = LargestExp2(static_cast<int32_t>(padded));
  const int order = LargestLog2(N);
  std::vector<double> gd = DelayTerm(Num, N, order);
  if (Den != nullptr) {
    const std::vector<double> a = DelayTerm(Den, N, order);
    for (int k = 0; k < N; ++k) gd[k] -= a[k];
  }
  GD->SetIt(false, gd);
}

TDateTimeClock ConsistentParameterClock = SystemNowDays;

namespace {
double NowDays() { return ConsistentParameterClock ? ConsistentParameterClock() : SystemNowDays(); }
}  // namespace

void ConsistentParameterInit(double Value, TConsistentParam& Param) {
  Param.Value = Value;
  Param.TimeStamp = NowDays();
}

bool ConsistentParameterFilter(double Value, double Seconds, TConsistentParam& Param) {
  const double now = NowDays();
  if (Value != Param.Value || IsNanInf(Value)) {
    Param.Value = Value;
    Param.TimeStamp = now;
    return false;
  }
  return (now - Param.TimeStamp) * 86400.0 > Seconds;
}

bool ConsistentParameterFilter(bool Value, double Seconds, TConsistentParam& Param) {
  return ConsistentParameterFilter(Value ? 1.0 : 0.0, Seconds, Param);
}
