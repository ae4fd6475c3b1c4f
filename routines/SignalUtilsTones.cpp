// Unit SignalUtils: tones, triangles, wavelets and the elementary block routines.

#include "routines/SignalUtilsTones.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanDispatch.h"

namespace {

// The checks shared by Tone and TriangleTone.
void CheckBlock(TVec* Dst, bool StateComplex, bool Initialized, const char* LengthMsg, const char* ComplexMsg,
                const char* InitMsg) {
  // Checks run in a fixed order, nil first, so the message names the first broken rule; the length
  // and complex messages come from the caller.
  NilCheck(Dst, "Dst = nil");
  if (Dst->Length() == 0) ERaise(LengthMsg);
  if (Dst->Complex() != StateComplex) ERaise(ComplexMsg);
  if (!Initialized) ERaise(InitMsg);
}

// Fills a constant tone's block: the same value, or alternating in sign at +-0.5.
void ConstantBlock(TVec* Dst, TToneState& State) {
  // Writes n samples from the stored one and leaves the sample after the last in State, so the
  // next block continues the sequence; for example ConstantValue 2 with Alternating writes 2, -2,
  // 2 for n = 3 and stores -2.
  const int n = Dst->Length();
  TCplx v = State.ConstantValue;
  const double step = State.Alternating ? -1.0 : 1.0;
  if (State.Complex) {
    TCplx* d = Dst->CValues();
    for (int k = 0; k < n; ++k, v = CMul(v, step)) d[k] = v;
  } else {
    double* d = Dst->Values();
    for (int k = 0; k < n; ++k, v = CMul(v, step)) d[k] = v.Re;
  }
  State.ConstantValue = v;
}

// Copies Src's values when Src and Dst are one vector, so Dst may be resized first.
std::vector<double> SnapshotIfSame(TVec* Src, TVec* Dst) {
  // When the vectors differ the empty result tells the caller to read Src directly; when they are
  // one vector the copy still holds the input after Dst is resized.
  if (Src != Dst) return {};
  return std::vector<double>(Src->Values(), Src->Values() + Src->DoubleCount());
}

void CheckChannels(int ChannelCount, int ChannelNumber) {
  // ChannelNumber must lie in 0 .. ChannelCount-1; a count below 1 is reported before anything
  // about the number.
  if (ChannelCount < 1) ERaise("ChannelCount < 1");
  if (ChannelNumber < 0) ERaise("ChannelNumber < 0");
  if (ChannelNumber > ChannelCount - 1) ERaise("ChannelNumber > ChannelCount-1");
}

// Real data use the real parts of the stored samples; complex data both. Part p of complex element i
// is Double 2*i + p.
double& Part(TCplx& Z, int p) { return p == 0 ? Z.Re : Z.Im; }

void CheckWaveletSrc(TVec* Src, const TNSPWtState& State, int Length) {
  // State.DataOrder must equal floor(log2) of the length, and only real data are accepted.
  if (LargestLog2(Length) != State.DataOrder) ERaise("LargestLog2(Src.Length) <> State.DataOrder");
  if (Src->Complex()) ERaise("Src.Complex = True!");
}

// LargestLog2 only gives floor(log2); the library needs exactly 2^DataOrder values.
void CheckExactLength(int Length, const TNSPWtState& State) {
  // Example: 12 values give LargestLog2 3, so a state of order 3 passes the check above, but 12 is
  // not 8 and raises here with the same message.
  if (Length != (1 << State.DataOrder)) ERaise("LargestLog2(Src.Length) <> State.DataOrder");
}

}  // namespace

// ---- Wrapping ----

double CircularFrequency(double Frequency, bool Signed) {
  // Shifting by half a period before the remainder and back afterwards maps the frequency into one
  // period around 0: 0.7 becomes Rem(1.2, 1) - 0.5 = -0.3, and -0.7 becomes Rem(-1.2, 1) + 0.5 =
  // 0.3.
  const double f = Frequency >= 0 ? Rem(Frequency + 0.5, 1) - 0.5 : Rem(Frequency - 0.5, 1) + 0.5;
  return Signed ? f : std::fabs(f);
}

double CircularPhase(double Phase) {
  double p = Phase;
  // A negative phase is raised by enough whole turns to become positive: -1 rad gives trunc(0.16)
  // + 1 = 1 turn, so about 5.28.
  if (p < 0) p += (TruncToInt64(std::fabs(p / TWOPI)) + 1.0) * TWOPI;
  if (p > 0) p = Rem(p, TWOPI);
  // Rounding in the shift above can land exactly on 2*pi; a phase beyond the shift's integer range
  // is reduced directly.
  if (p < 0) p = std::fmod(p, TWOPI) + TWOPI;
  // Returning 0 for 2*pi keeps the upper end of [0, 2*pi) open.
  return p >= TWOPI ? 0 : p;
}

// ---- Tones ----

void ToneInit(double Frequency, double Phase, double Magnitude, TToneState& State, bool Complex) {
  // ToneInit works on a copy and assigns it only at the end, so State changes in one step once
  // every field is set.
  TToneState s = State;
  s.Complex = Complex;
  // Real tones take the absolute wrapped frequency, so NegativeFrequency can only be set for
  // complex ones.
  const double f = CircularFrequency(Frequency, Complex);
  s.NegativeFrequency = f < 0;
  s.Constant = std::fabs(f) == 0 || std::fabs(f) == 0.5;
  s.Phase = Phase;
  // The generator is a cosine; starting it a quarter turn earlier makes it the sine at Phase, so
  // Phase pi/2 gives library phase 0.
  const double libPhase = CircularPhase(Phase - TWOPI / 4);
  if (s.Constant) {
    // Sample 0 of the wave; at +-0.5 each further sample changes sign.
    TCplx v = CMul(Expj(libPhase), Magnitude);
    // Example: Frequency 0.5, Phase pi/2, Magnitude 3 give library phase 0 and ConstantValue 3,
    // and the tone runs 3, -3, 3 and so on.
    if (s.NegativeFrequency) v = Conj(v);
    s.ConstantValue = v;
    s.Alternating = std::fabs(f) == 0.5;
  } else if (Complex) {
    // The generator always gets the positive frequency; a negative complex tone is conjugated
    // afterwards in Tone.
    nspzToneInit(std::fabs(f), libPhase, Magnitude, &s.CplxState);
  } else {
    nspdToneInit(std::fabs(f), libPhase, Magnitude, &s.RealState);
  }
  s.Initialized = true;
  State = s;
}

void Tone(TVec* Dst, TToneState& State) {
  CheckBlock(Dst, State.Complex, State.Initialized, "Tone: Dst.Length = 0!", "Dst.Complex <> ToneState.Complex",
             "not ToneState.Initialized");
  // Constant tones do not use the generator states, which ToneInit leaves as they were for them.
  if (State.Constant) {
    ConstantBlock(Dst, State);
    return;
  }
  const int n = Dst->Length();
  if (State.Complex) {
    // Both Initialized and the library's own Live flag must hold; this second check has its own
    // message.
    if (!State.CplxState.Live) ERaise("ToneState not initialized!");
    TCplx* d = Dst->CValues();
    nspzbTone(&State.CplxState, d, n);
    // Negating the imaginary part of each sample turns the positive-frequency output into the
    // conjugate wave, phase included.
    if (State.NegativeFrequency)
      for (int k = 0; k < n; ++k) d[k].Im = -d[k].Im;
  } else {
    if (!State.RealState.Live) ERaise("ToneState not initialized!");
    nspdbTone(&State.RealState, Dst->Values(), n);
  }
}

double TonePhase(const TToneState& State) {
  if (!State.Initialized) ERaise("not ToneState.Initialized");
  // The generator runs Magnitude*cos(library phase + 2*pi*cycles); ToneInit's phase is a quarter
  // turn ahead of the library phase.
  double libPhase = CircularPhase(State.Phase - TWOPI / 4);
  // ConstantValue is the next sample with the conjugation of a negative frequency in it; undoing
  // that and taking its angle gives the library phase. A zero magnitude has no angle, so the
  // starting phase is kept.
  if (State.Constant) {
    TCplx v = State.ConstantValue;
    if (State.NegativeFrequency) v = Conj(v);
    if (v.Re != 0 || v.Im != 0) libPhase = std::atan2(v.Im, v.Re);
  } else if (State.Complex) {
    // The library state keeps its phase and the whole cycles run so far apart; they are joined
    // here and wrapped below.
    libPhase = State.CplxState.Phase + TWOPI * State.CplxState.Cycles;
  } else {
    libPhase = State.RealState.Phase + TWOPI * State.RealState.Cycles;
  }
  return CircularPhase(libPhase + TWOPI / 4);
}

double TriangleTonePhase(const TTriangleState& State) {
  if (!State.Initialized) ERaise("not ToneState.Initialized");
  // TriangleToneInit passes its phase to the library without a quarter-turn shift, so none is
  // undone here.
  const double phase = State.Complex ? State.CplxState.Phase : State.RealState.Phase;
  const double cycles = State.Complex ? State.CplxState.Cycles : State.RealState.Cycles;
  return CircularPhase(phase + TWOPI * cycles);
}

void TriangleToneInit(double Frequency, double Phase, double Magnitude, double Asym, TTriangleState& State,
                      bool Complex) {
  // Written as a negated range test so that a NaN Asym also raises.
  if (!(Asym >= -PI && Asym <= PI)) ERaise("Asym out of range [-pi, pi]");
  TTriangleState s = State;
  s.Complex = Complex;
  // Complex triangles keep the sign of the wrapped frequency; real ones get its absolute value.
  const double f = CircularFrequency(Frequency, Complex);
  const double phase = CircularPhase(Phase);
  if (Complex)
    nspzTrnglInit(f, phase, Magnitude, Asym, &s.CplxState);
  else
    nspdTrnglInit(f, phase, Magnitude, Asym, &s.RealState);
  s.Initialized = true;
  State = s;
}

void TriangleTone(TVec* Dst, TTriangleState& State) {
  CheckBlock(Dst, State.Complex, State.Initialized, "Tone: Dst.Length = 0!", "Dst.Complex <> ToneState.Complex",
             "not ToneState.Initialized");
  if (State.Complex) {
    if (!State.CplxState.Live) ERaise("ToneState not initialized!");
    nspzbTrngl(&State.CplxState, Dst->CValues(), Dst->Length());
  } else {
    if (!State.RealState.Live) ERaise("ToneState not initialized!");
    nspdbTrngl(&State.RealState, Dst->Values(), Dst->Length());
  }
}

// ---- Wavelets ----

void WaveletInit(int DataLength, int Parameter1, int Parameter2, int Level, TWaveletType WaveletType,
                 TNSPWtState& State) {
  if (DataLength == 0) ERaise("Src.Length = 0");
  // A power of two has one bit set, so n & (n-1) is 0: 8 & 7 = 0 passes, 12 & 11 = 8 raises;
  // negative lengths raise before the bit test.
  if (DataLength < 0 || (DataLength & (DataLength - 1)) != 0) ERaise("DataLength not power of two!");
  if (Parameter1 < 1) ERaise("Parameter1 < 1");
  if (Level < 0) ERaise("Level < 0");
  const int g = LargestLog2(DataLength);
  // Example: 16 values give g = 4, so Level may be 0 .. 3.
  if (Level > g - 1) ERaise("Level > LagestLog2(Src.Length)!");
  TNSPWtState s;
  // The value passed as the family is the enum position plus 1.
  nspdWtInit(Parameter1, Parameter2, g, Level, &s, static_cast<int>(WaveletType) + 1);
  State = std::move(s);
}

void WaveletDecompose(TVec* Src, TVec* Dst, TNSPWtState& State) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  CheckWaveletSrc(Src, State, Src->Length());
  CheckExactLength(Src->Length(), State);
  Dst->Size(Src->Length(), false);
  nspdWtDecompose(&State, Src->Values(), Dst->Values());
}

void WaveletReconstruct(TVec* Src, TVec* Dst, TNSPWtState& State) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  CheckWaveletSrc(Src, State, Src->Length());
  CheckExactLength(Src->Length(), State);
  Dst->Size(Src->Length(), false);
  nspdWtReconstruct(&State, Src->Values(), Dst->Values());
}

void WaveletDecompose(TVec* Src, TVec* Approx, TVec* Detail, TNSPWtState& State) {
  NilCheck(Src, "Src = nil");
  NilCheck(Approx, "Approx = nil");
  NilCheck(Detail, "Detail = nil");
  // An empty Src is handled before the State checks, so any State gives empty halves.
  if (Src->Length() == 0) {
    Approx->SetLength(0);
    Detail->SetLength(0);
    return;
  }
  if (LargestLog2(Src->Length()) != State.DataOrder) ERaise("LargestLog2(Src.Length) <> State.DataOrder");
  if (State.Level != 1) ERaise("WtState.Level <> 1");
  if (Src->Complex()) ERaise("Src.Complex = True!");
  CheckExactLength(Src->Length(), State);
  // With Level 1 the transform holds n/2 approximation coefficients followed by n/2 detail ones;
  // for n = 8 that is 4 and 4.
  const int n = Src->Length(), half = n / 2;
  // The temporary buffer lets Approx or Detail be the same vector as Src.
  std::vector<double> t(n);
  nspdWtDecompose(&State, Src->Values(), t.data());
  Approx->Size(half, false);
  Detail->Size(half, false);
  std::memcpy(Approx->Values(), t.data(), sizeof(double) * half);
  std::memcpy(Detail->Values(), t.data() + half, sizeof(double) * half);
}

void WaveletReconstruct(TVec* SrcApprox, TVec* SrcDetail, TVec* Dst, TNSPWtState& State) {
  NilCheck(SrcApprox, "SrcApprox = nil");
  NilCheck(SrcDetail, "SrcDetail = nil");
  NilCheck(Dst, "Dst = nil");
  const int half = SrcApprox->Length();
  // Both halves together must give the transform length: 4 approximation values mean 8 samples and
  // DataOrder 3.
  if (LargestLog2(2 * half) != State.DataOrder) ERaise("LargestLog2(Src.Length) <> State.DataOrder");
  if (State.Level != 1) ERaise("WtState.Level <> 1");
  if (SrcDetail->Length() != half) ERaise("SrcApprox.Length <> SrcDetail.Length ");
  if (SrcApprox->Complex() || SrcDetail->Complex()) ERaise("Src.Complex = True!");
  CheckExactLength(2 * half, State);
  // The halves are joined in the order the single-level decompose produced them before the inverse
  // transform.
  std::vector<double> t(2 * half);
  std::memcpy(t.data(), SrcApprox->Values(), sizeof(double) * half);
  std::memcpy(t.data() + half, SrcDetail->Values(), sizeof(double) * half);
  Dst->Size(2 * half, false);
  nspdWtReconstruct(&State, t.data(), Dst->Values());
}

// ---- Elementary routines ----

// Sixteen running sums keep the additions independent (and the loop fast: four vectors of four with
// AVX2); they meet pairwise in a fixed order, so the mean differs from one sequential sum only by
// rounding, and both builds (PellanDispatch.h) give the same value.
NSP_ELEMENTWISE double DCLevel(const double* V, int Len, int Stride) {
  // Example: Len 20, Stride 1 adds values 0..15 to one lane each in the block loop, then values
  // 16..19 to lanes 0..3 in the tail, and divides the reduced total by 20.
  if (Len <= 0) return 0;
  constexpr int Lanes = 16;
  double sums[Lanes] = {};
  int k = 0;
  if (Stride == 1) {
    for (; k + Lanes <= Len; k += Lanes)
      for (int j = 0; j < Lanes; ++j) sums[j] += V[k + j];
  } else {
    // The index is formed in 64 bits so k*Stride cannot overflow int for long strided data.
    for (; k + Lanes <= Len; k += Lanes)
      for (int j = 0; j < Lanes; ++j) sums[j] += V[int64_t(k + j) * Stride];
  }
  for (; k < Len; ++k) sums[k % Lanes] += V[int64_t(k) * Stride];
  // Each pass folds the upper half of the lanes onto the lower half, 8, 4, 2, 1 wide, leaving the
  // total in lane 0.
  for (int width = Lanes / 2; width > 0; width /= 2)
    for (int j = 0; j < width; ++j) sums[j] += sums[j + width];
  return sums[0] / Len;
}

namespace {

// Subtracts the mean of Len values Stride apart.
void RemoveMean(double* V, int Len, int Stride) {
  const double mean = DCLevel(V, Len, Stride);
  if (Stride == 1)
    for (int k = 0; k < Len; ++k) V[k] -= mean;
  else
    for (int k = 0; k < Len; ++k) V[int64_t(k) * Stride] -= mean;
}

}  // namespace

TVec* RemoveDC(TVec* Vec, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  if (Index < 0) ERaise("Index < 0");
  if (Len < -1) ERaise("Len < -1");
  if (Len == -1) Len = Vec->Length() - Index;
  if (Len <= 0) {
    // With nothing to subtract only an Index past the end raises; Index equal to the length is
    // allowed.
    if (Index > Vec->Length()) ERaise("(Index + Len) > Src.Length");
    return Vec;
  }
  if (static_cast<int64_t>(Index) + Len > Vec->Length()) ERaise("(Index + Len) > Src.Length");
  // Width doubles form one element and each is treated as its own strided sequence, so the real
  // and imaginary parts of complex data each lose their own mean.
  const int parts = Vec->Width();
  double* v = Vec->Values() + static_cast<int64_t>(Index) * parts;
  for (int p = 0; p < parts; ++p) RemoveMean(v + p, Len, parts);
  return Vec;
}

TVec* Differentiate(TVec* Src, TVec* Dst, TDiffState& State, double dt) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Dst != Src) Dst->Size(Src);
  const int n = Src->Length();
  if (n == 0) return Src;
  const double a = 1 / (2 * dt);
  const int parts = Src->Width();
  const double* s = Src->Values();
  double* d = Dst->Values();
  for (int p = 0; p < parts; ++p) {
    // x2, x1: the two samples before k; read before d[k] may overwrite s[k] (Src = Dst).
    double x2 = Part(State.S2, p), x1 = Part(State.S1, p);
    // Example from a zero state with inputs 1, 2, 3: outputs a*1, a*2, a*(3-1); each output is the
    // slope centred one sample back.
    for (int k = 0; k < n; ++k) {
      const double x = s[k * parts + p];
      d[k * parts + p] = a * (x - x2);
      x2 = x1;
      x1 = x;
    }
    // The last two inputs of this block become the state for the next one.
    Part(State.S2, p) = x2;
    Part(State.S1, p) = x1;
  }
  return Src;
}

void Integrate(TVec* Src, TVec* Dst, TIntegrateState& State, double dt) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Dst != Src) Dst->Size(Src);
  const int n = Src->Length();
  if (n == 0) return;
  // Each step adds the Simpson area dt/6*(x2 + 4*x1 + x) to the running value.
  const double a = dt / 6;
  const int parts = Src->Width();
  const double* s = Src->Values();
  double* d = Dst->Values();
  for (int p = 0; p < parts; ++p) {
    double y = Part(State.Y, p), x2 = Part(State.X2, p), x1 = Part(State.X1, p);
    for (int k = 0; k < n; ++k) {
      const double x = s[k * parts + p];
      // Example, dt 6 from a zero state with input 1, 1, 1: y goes 1, 6, 12.
      y += a * (x2 + 4 * x1 + x);
      d[k * parts + p] = y;
      x2 = x1;
      x1 = x;
    }
    Part(State.Y, p) = y;
    Part(State.X2, p) = x2;
    Part(State.X1, p) = x1;
  }
}

void Demultiplex(TVec* Src, TVec* Dst, int ChannelCount, int ChannelNumber) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  CheckChannels(ChannelCount, ChannelNumber);
  const std::vector<double> copy = SnapshotIfSame(Src, Dst);
  const int parts = Src->Width();
  const int n = Src->Length();
  // Elements ChannelNumber, ChannelNumber+ChannelCount and so on below n: n 10, count 3, number 1
  // gives (10 - 1 + 2) / 3 = 3 values, from 1, 4 and 7.
  const int count = n > ChannelNumber ? (n - ChannelNumber + ChannelCount - 1) / ChannelCount : 0;
  const double* s = copy.empty() ? Src->Values() : copy.data();
  Dst->Size(count, Src->Complex());
  double* d = Dst->Values();
  for (int i = 0; i < count; ++i)
    for (int p = 0; p < parts; ++p) d[i * parts + p] = s[(static_cast<int64_t>(ChannelNumber) + int64_t{ChannelCount} * i) * parts + p];
}

void Multiplex(TVec* Src, TVec* Dst, int ChannelCount, int ChannelNumber) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  CheckChannels(ChannelCount, ChannelNumber);
  // The product is formed in 64 bits and checked against int before Dst is sized.
  const int64_t total = int64_t{ChannelCount} * Src->Length();
  if (total > std::numeric_limits<int>::max()) ERaise("Src.Length*ChannelCount <> Dst.Length");
  const std::vector<double> copy = SnapshotIfSame(Src, Dst);
  const bool complex = Src->Complex();
  const int n = Src->Length();
  const double* sOwn = Src->Values();
  Dst->Size(static_cast<int>(total), complex);
  if (Dst->Length() != total) ERaise("Src.Length*ChannelCount <> Dst.Length");
  const double* s = copy.empty() ? sOwn : copy.data();
  const int parts = Src->Width();
  double* d = Dst->Values();
  // Src element i lands at interleaved position ChannelNumber + ChannelCount*i; the slots of the
  // other channels are not written.
  for (int i = 0; i < n; ++i)
    for (int p = 0; p < parts; ++p) d[(ChannelNumber + int64_t{ChannelCount} * i) * parts + p] = s[i * parts + p];
}

TVec* Hilbert(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Complex()) ERaise("Complex = True");
  const int n = Vec->Length();
  if (n == 0) {
    Vec->SetComplex(true);
    return Vec;
  }
  // The FFT routines need a power-of-two length of at least 2, so a single value raises.
  if (n < 2 || (n & (n - 1)) != 0) ERaise("Length is not power of two!");
  const int order = LargestLog2(n);
  std::vector<TCplx> spectrum(n / 2 + 1);
  std::vector<double> h(n);
  nspdRealFftNip(Vec->Values(), spectrum.data(), order, NSP_Forw);
  // -i on the positive frequencies; DC and the half-sampling-frequency term have no quadrature part.
  spectrum[0] = C_ZERO;
  spectrum[n / 2] = C_ZERO;
  // Multiplying a+ib by -i gives b-ia, written directly as the swapped pair.
  for (int k = 1; k < n / 2; ++k) spectrum[k] = TCplx{spectrum[k].Im, -spectrum[k].Re};
  nspdCcsFftNip(spectrum.data(), h.data(), order, NSP_Inv);
  // The real input is copied out before Vec is resized to complex, so writing z cannot overwrite
  // values still to be read.
  std::vector<double> x(Vec->Values(), Vec->Values() + n);
  Vec->Size(n, true);
  TCplx* z = Vec->CValues();
  for (int k = 0; k < n; ++k) z[k] = TCplx{x[k], h[k]};
  return Vec;
}
