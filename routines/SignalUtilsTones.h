#pragma once
// Unit SignalUtils, tones and elementary routines: sine and triangle waves generated block by block,
// frequency and phase wrapping, the discrete wavelet transform, DC removal, a differentiator and an
// integrator that continue across blocks, channel (de)multiplexing of interleaved data and the
// analytic signal. All state lives in records owned by the caller. Every failure raises Exception
// (through ERaise) and leaves the states and vectors as they were.
//
// Definitions of this library:
// - Tone: sample k after ToneInit is Magnitude*sin(2*pi*|f|*k + Phase) for real tones, with f the
//   wrapped frequency; a complex tone is Magnitude*exp(i*(2*pi*|f|*k + Phase - pi/2)), conjugated as a
//   whole when f < 0 (phase included), so its real part is always the real tone. The generator behind
//   it is Magnitude*cos(2*pi*|f|*k + Phase - pi/2) (PellanTone.h).
// - A constant tone (wrapped frequency 0 or +-0.5) is produced exactly: the same wave with its
//   magnitude, at 0.5 alternating in sign from sample to sample and across block borders.
//   TToneState carries the first sample (ConstantValue) and whether it alternates for that purpose.
// - Triangle: the asymmetry Asym lies in [-pi, pi]; the wave falls from +Magnitude at phase 0 to
//   -Magnitude at phase pi + Asym and rises back over the rest of the period: symmetric at 0, a
//   falling sawtooth at +pi, a rising one at -pi (PellanTone.h). Asym outside raises.
// - Wavelets: see WaveletInit below and PellanWavelet.h for the families and their parameters.
// - Differentiate and Integrate take blocks of one sample by shifting the stored samples by one.
// - Multiplex and Demultiplex raise "ChannelCount < 1" and "ChannelNumber < 0" before their own
//   check; Src and Dst may be the same vector.
// - Hilbert sets the half-sampling-frequency term to zero with the DC term: the Hilbert transform of
//   the alternating sequence is zero. Lengths must be powers of two from 2 on ("Length is not power
//   of two!"); an empty vector only becomes complex.

#include "core/Quorbel.h"
#include "platform/pellan/PellanTone.h"
#include "platform/pellan/PellanWavelet.h"

// Wave generator state of Tone.
struct TToneState {
  NSPDToneState RealState;
  NSPZToneState CplxState;
  bool Complex = false;
  bool NegativeFrequency = false;  // the wrapped frequency was negative (complex tones only)
  bool Constant = false;           // the wrapped frequency is 0 or +-0.5: no generator is set up
  bool Initialized = false;
  double Phase = 0;                // as given to ToneInit, radians
  TCplx ConstantValue{0, 0};       // next sample of a constant tone (real tones use Re)
  bool Alternating = false;        // a constant tone at +-0.5
};

// Wave generator state of TriangleTone.
struct TTriangleState {
  NSPDTrnglState RealState;
  NSPZTrnglState CplxState;
  bool Complex = false;
  bool Initialized = false;
};

// Samples before the next block of Differentiate: the one before the last and the last.
struct TDiffState {
  TCplx S2{0, 0};
  TCplx S1{0, 0};
};

// Integrate's memory: the last output, the last input and the input before it.
struct TIntegrateState {
  TCplx Y{0, 0};
  TCplx X1{0, 0};
  TCplx X2{0, 0};
};

enum TWaveletType {
  wtHaar,
  wtDaublet,
  wtSymmlet,
  wtCoiflet,
  wtVaidyanathan,
  wtBSpline,
  wtBSplineDual,
  wtLinSpline,
  wtQuadSpline,
  wtByFilter
};
ZUNDRA_ENUM_INFO(TWaveletType, wtHaar, wtDaublet, wtSymmlet, wtCoiflet, wtVaidyanathan, wtBSpline, wtBSplineDual,
                 wtLinSpline, wtQuadSpline, wtByFilter)
enum TWaveletDecomp { wtApproximation, wtDetail };
ZUNDRA_ENUM_INFO(TWaveletDecomp, wtApproximation, wtDetail)
enum TChannel { chLeft, chRight };

// A frequency in units of the sampling frequency wrapped into one period: [-0.5, 0.5) for f >= 0,
// (-0.5, 0.5] for f < 0; its absolute value unless Signed.
double CircularFrequency(double Frequency, bool Signed);
// A phase wrapped into [0, 2*pi).
double CircularPhase(double Phase);

// Starts a sine wave at Phase (radians); Frequency in units of the sampling frequency.
void ToneInit(double Frequency, double Phase, double Magnitude, TToneState& State, bool Complex);
// Fills Dst with the next Dst.Length samples. Raises "Tone: Dst.Length = 0!",
// "Dst.Complex <> ToneState.Complex", "not ToneState.Initialized", "ToneState not initialized!".
void Tone(TVec* Dst, TToneState& State);
// The phase (radians, as ToneInit takes it) of the next sample of a running tone: ToneInit with it
// and a new frequency or magnitude continues the wave without a jump. Raises "not
// ToneState.Initialized".
double TonePhase(const TToneState& State);
// Starts a triangle wave; Asym in [-pi, pi] (raises outside).
void TriangleToneInit(double Frequency, double Phase, double Magnitude, double Asym, TTriangleState& State,
                      bool Complex);
// Fills Dst with the next Dst.Length samples; the checks and messages of Tone.
void TriangleTone(TVec* Dst, TTriangleState& State);
// The phase of the next sample of a running triangle wave, as TriangleToneInit takes it. Raises
// "not ToneState.Initialized".
double TriangleTonePhase(const TTriangleState& State);

// Sets up a wavelet transform of DataLength (a power of two) values over Level levels. Raises
// "Src.Length = 0", "DataLength not power of two!", "Parameter1 < 1", "Level < 0",
// "Level > LagestLog2(Src.Length)!", and for a family member that does not exist (PellanWavelet.h).
void WaveletInit(int DataLength, int Parameter1, int Parameter2, int Level, TWaveletType WaveletType,
                 TNSPWtState& State);
// The full transform: Dst := the coefficients of Src (approximation of the last level first, then the
// details from the coarsest to the finest level). Raises "LargestLog2(Src.Length) <> State.DataOrder",
// "Src.Complex = True!".
void WaveletDecompose(TVec* Src, TVec* Dst, TNSPWtState& State);
void WaveletReconstruct(TVec* Src, TVec* Dst, TNSPWtState& State);
// One level split into its two halves; State must have Level 1 ("WtState.Level <> 1"). An empty Src
// gives empty halves. Reconstruct raises "SrcApprox.Length <> SrcDetail.Length " as well.
void WaveletDecompose(TVec* Src, TVec* Approx, TVec* Detail, TNSPWtState& State);
void WaveletReconstruct(TVec* SrcApprox, TVec* SrcDetail, TVec* Dst, TNSPWtState& State);

// Subtracts the mean of Len values from Index (Len -1: to the end; 0: nothing). Raises "Index < 0",
// "Len < -1", "(Index + Len) > Src.Length". Returns Vec.
TVec* RemoveDC(TVec* Vec, int Index, int Len);
// The mean RemoveDC subtracts: of Len values Stride doubles apart from V (Stride 2 for one part of
// complex values); 0 for Len <= 0.
double DCLevel(const double* V, int Len, int Stride);
// Central difference (Src[k] - Src[k-2]) / (2*dt) continuing from State; returns Src.
TVec* Differentiate(TVec* Src, TVec* Dst, TDiffState& State, double dt);
// Simpson-rule running integral continuing from State.
void Integrate(TVec* Src, TVec* Dst, TIntegrateState& State, double dt);
// Dst := every ChannelCount-th value of Src from ChannelNumber. Raises "ChannelNumber > ChannelCount-1".
void Demultiplex(TVec* Src, TVec* Dst, int ChannelCount, int ChannelNumber);
// Writes Src into channel ChannelNumber of the interleaved Dst (ChannelCount*Src.Length values, the
// other channels kept when the size stays). Raises "ChannelNumber > ChannelCount-1".
void Multiplex(TVec* Src, TVec* Dst, int ChannelCount, int ChannelNumber);
// Vec := its analytic signal (real part the values, imaginary part their Hilbert transform). Raises
// "Complex = True". Returns Vec.
TVec* Hilbert(TVec* Vec);
