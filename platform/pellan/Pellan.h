#pragma once
// The signal primitive layer: the `nsp...` block routines that the numeric core, the signal routines
// and the components call, over raw contiguous arrays. Real data are arrays of double, complex data
// interleaved TCplx pairs. Names: "nsp", data kind (d real, z complex; two letters name taps or first
// operand, then data), "b" for a block routine, the operation.
//
// Errors: the callers run their own checks first; what is left (bad flags, orders, word sizes, phases,
// a zero leading denominator) raises `Exception` with a message naming the routine. Nothing here
// reads or writes outside the counts it is given.

#include "platform/pellan/PellanTypes.h"
#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// Fourier and cosine transforms (FFTW underneath; any alignment is accepted). Plans are made once per
// length, kind, placement and alignment: estimated, or measured ones from the wisdom kept in the
// user's cache folder; nspFftFinishPlanning measures them (PellanFftPlans.h). The two plans' results
// differ only by rounding. The program may plan FFTW transforms of its own on any thread meanwhile.
// ---------------------------------------------------------------------------------------------------

// Transform flags.
constexpr int NSP_Forw = 1;      // forward, unscaled: X[k] = sum x[n] exp(-2 pi i k n / N)
constexpr int NSP_Inv = 2;       // inverse, scaled by 1/N
constexpr int NSP_NoScale = 16;  // with NSP_Inv (18): inverse without scaling

// In-place complex FFT of 2^order values. Raises for an order outside 0..30 or flags other than
// 1, 2 or 18.
void nspzFft(TCplx* samps, int order, int flags);
// Complex FFT from inSamps to outSamps (2^order values each; the two may be the same array).
void nspzFftNip(const TCplx* inSamps, TCplx* outSamps, int order, int flags);

// Forward real FFT of N = 2^order values (order 0..30, flags 1) into the conjugate-symmetric half
// spectrum: N/2 + 1 complex values, element 0 the DC term, element N/2 the term at half the sampling
// frequency (imaginary parts of both 0). In place, samps must hold N + 2 doubles: the half-frequency
// term lands in the two doubles after the N values.
void nspdRealFft(double* samps, int order, int flags);
// Forward real FFT of N = 2^order values into N/2 + 1 complex values of outSamps.
void nspdRealFftNip(const double* inSamps, TCplx* outSamps, int order, int flags);
// Inverse of the above (flags 2 or 18): N/2 + 1 complex values in, N = 2^order real values out; the
// imaginary parts of the DC and half-frequency terms are ignored. In place, samps holds N + 2 doubles.
void nspdCcsFft(double* samps, int order, int flags);
// Inverse real FFT from inSamps (N/2 + 1 values, left unchanged) to outSamps (N values).
void nspdCcsFftNip(const TCplx* inSamps, double* outSamps, int order, int flags);

// Orthonormal discrete cosine transform of len values: flags 1 the DCT-II, flags 2 its inverse, the
// DCT-III, so that the inverse of the forward transform gives the values back. src and dst may be
// the same array; len <= 0 does nothing. Raises for other flags.
void nspdDct(const double* src, double* dst, int len, int flags);

// Measures the best plan of every transform planned so far that has no measured plan yet, on the
// calling thread (up to half a minute at 2^20 values), uses them from then on and writes them to the
// wisdom file. A program calls it once its transforms have run, while it plans no FFTW transforms of
// its own on another thread; a benchmark calls it before timing.
void nspFftFinishPlanning();

// ---------------------------------------------------------------------------------------------------
// Sample-format conversions and the G.711 codecs
// ---------------------------------------------------------------------------------------------------

// Conversion flags.
constexpr int NSP_Round = 0x0080;      // to nearest, ties to even
constexpr int NSP_TruncZero = 0x0100;  // toward zero
constexpr int NSP_TruncNeg = 0x0200;   // toward minus infinity
constexpr int NSP_Unsigned = 0x0800;   // integers are unsigned
constexpr int NSP_Clip = 0x1000;       // saturate

// Doubles to integers of wordSize bits (8, 16 or 32), signed or with NSP_Unsigned unsigned, written
// into dst in the machine's byte order (little-endian on every supported target). The conversion
// always saturates, also without NSP_Clip: a value beyond the range becomes its nearest end and NaN
// becomes 0. Rounding by the flags; with none of the three rounding flags values are rounded to
// nearest. Raises for another word size or for more than one rounding flag.
void nspdbFloatToInt(const double* src, void* dst, int len, int wordSize, int flags);
// Integers of wordSize bits (8, 16, 32; NSP_Unsigned for unsigned) to doubles, exactly.
void nspdbIntToFloat(const void* src, double* dst, int len, int wordSize, int flags);

// G.711 companding of 16-bit linear values. Encoding first rounds to the nearest integer (ties to
// even) and saturates to -32768..32767 (NaN counts as 0); decoding gives the 16-bit linear values
// of the G.711 decoder (mu-law up to +-32124, A-law up to +-32256).
void nspdbLinToMuLaw(const double* src, uint8_t* dst, int len);
void nspdbMuLawToLin(const uint8_t* src, double* dst, int len);
void nspdbLinToALaw(const double* src, uint8_t* dst, int len);
void nspdbALawToLin(const uint8_t* src, double* dst, int len);

// ---------------------------------------------------------------------------------------------------
// FIR filters
// ---------------------------------------------------------------------------------------------------
// A FIR state streams one signal: out of consecutive block calls comes exactly (bit for bit) what
// one call on the joined signal gives. The multi-rate form is the zero-stuffing up-sampler by
// UpSample (input k lands at up-sampled position k*UpSample + UpPhase), the filter, and the
// down-sampler by DownSample (output r is the filtered position r*DownSample + DownPhase), run as a
// polyphase filter. Each output sums h[j]*u[m-j] in ascending j, starting from a zero delay line.
//
// Block counts are input samples, not iterations: a block whose length is not a multiple of
// DownSample is fine, the position carries over to the next block. nspFirOutCount tells how many
// outputs the next block of n inputs gives (UpSample*n/DownSample when n is a multiple of
// DownSample), and the block routines return that count.
//
// Pair letters follow the callers' table: dz = complex taps on real data, zd = real taps on
// complex data. Each block routine checks that the state was made for its kinds. src and dst may be
// the same array only for single-rate filters with data and output of one kind.

struct NSPFirState {
  int TapsLen = 0;
  int UpFactor = 1;
  int UpPhase = 0;
  int DownFactor = 1;
  int DownPhase = 0;
  bool TapsComplex = false;
  bool DataComplex = false;
  bool Live = false;
  int SubLen = 0;               // longest polyphase branch: ceil(TapsLen / UpFactor)
  int64_t NextOut = 0;          // up-sampled position of the next output, from the next input's
  std::vector<double> TapsRe;   // taps (imaginary parts in TapsIm for complex taps)
  std::vector<double> TapsIm;
  std::vector<double> WorkRe;   // SubLen history values, then room for one chunk of input
  std::vector<double> WorkIm;
  // Decimation by a small factor D without up-sampling: the work values split by index mod D (split b
  // from PhaseStride * b on), and per tap where its inputs start there, so that outputs D apart are
  // summed side by side.
  size_t PhaseStride = 0;
  std::vector<double> PhasesRe;
  std::vector<double> PhasesIm;
  std::vector<int64_t> TapPhaseAt;
};

// Single-rate inits (taps, number of taps, state); the delay line starts at zero. A state that was
// live is replaced. Raises for tapsLen < 1.
void nspdFirInit(const double* taps, int tapsLen, NSPFirState* state);   // real taps, real data
void nspdzFirInit(const TCplx* taps, int tapsLen, NSPFirState* state);   // complex taps, real data
void nspzdFirInit(const double* taps, int tapsLen, NSPFirState* state);  // real taps, complex data
void nspzFirInit(const TCplx* taps, int tapsLen, NSPFirState* state);    // complex taps and data
// Multi-rate inits. Raises for factors below 1 or phases outside 0 .. factor - 1.
void nspdFirInitMr(const double* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                   int downPhase, NSPFirState* state);
void nspdzFirInitMr(const TCplx* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                    int downPhase, NSPFirState* state);
void nspzdFirInitMr(const double* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                    int downPhase, NSPFirState* state);
void nspzFirInitMr(const TCplx* taps, int tapsLen, int upFactor, int upPhase, int downFactor,
                   int downPhase, NSPFirState* state);

// Outputs that the next n inputs give (0 for n <= 0).
int nspFirOutCount(const NSPFirState* state, int n);
// Filters n inputs into nspFirOutCount(state, n) outputs and returns that count. n <= 0 does
// nothing. Raises when the state is not live or was made for other kinds.
int nspdbFir(NSPFirState* state, const double* src, double* dst, int n);
int nspdzbFir(NSPFirState* state, const double* src, TCplx* dst, int n);
int nspzdbFir(NSPFirState* state, const TCplx* src, TCplx* dst, int n);
int nspzbFir(NSPFirState* state, const TCplx* src, TCplx* dst, int n);
// One sample through a single-rate real FIR state.
double nspdFir(NSPFirState* state, double sample);
// Releases the state's memory; it is no longer live.
void nspFirFree(NSPFirState* state);

// ---------------------------------------------------------------------------------------------------
// IIR filters: transposed direct form II, taps b0..bN then a0..aN (order N), normalised by a0.
// ---------------------------------------------------------------------------------------------------

constexpr int NSP_IirDefault = 1;  // the only kind offered

struct NSPIirState {
  int Order = 0;
  bool TapsComplex = false;
  bool DataComplex = false;
  bool Live = false;
  std::vector<TCplx> B;  // numerator / a0 (real taps keep Im = 0)
  std::vector<TCplx> A;  // denominator / a0, A[0] = 1
  std::vector<TCplx> Z;  // Order delay values (real data keep Im = 0)
};

// Inits (kind, taps, order, state): 2*(order+1) taps. A live state is replaced. Raises for a kind
// other than 1, a negative order, or a0 = 0.
void nspdIirInit(int iirType, const double* taps, int order, NSPIirState* state);   // real/real
void nspdzIirInit(int iirType, const TCplx* taps, int order, NSPIirState* state);   // complex taps
void nspzdIirInit(int iirType, const double* taps, int order, NSPIirState* state);  // complex data
void nspzIirInit(int iirType, const TCplx* taps, int order, NSPIirState* state);    // both complex
// Filter n samples (src may equal dst when both have one kind). Raises when the state is not live
// or was made for other kinds.
void nspdbIir(NSPIirState* state, const double* src, double* dst, int n);
void nspdzbIir(NSPIirState* state, const double* src, TCplx* dst, int n);
void nspzdbIir(NSPIirState* state, const TCplx* src, TCplx* dst, int n);
void nspzbIir(NSPIirState* state, const TCplx* src, TCplx* dst, int n);
void nspIirFree(NSPIirState* state);

// ---------------------------------------------------------------------------------------------------
// Median filter: output i is the median of the mask values centred on i; an even mask is widened by
// one; values beyond either end repeat the end value. NaN sorts above +inf. len or mask <= 0 does
// nothing (mask 1 copies).
// ---------------------------------------------------------------------------------------------------

void nspdbMedianFilter1(double* vals, int len, int mask);
void nspdbMedianFilter2(const double* src, double* dst, int len, int mask);
