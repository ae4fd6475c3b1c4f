#pragma once
// Unit SignalUtils: stand-alone signal routines on vectors. Each block below is one group of them; the
// windows and windowed FIR designs, the spectral routines, the tone, wavelet and elementary routines
// and the peak and crossing search have headers of their own, included here.

#include "core/Quorbel.h"
#include "platform/pellan/Pellan.h"
#include "routines/SignalUtilsPeaks.h"
#include "routines/SignalUtilsSpectra.h"
#include "routines/SignalUtilsTones.h"
#include "routines/SignalUtilsWindows.h"

#include <functional>

// ===================================================================================================
// Streaming filters
// ===================================================================================================
// Filters that process a signal block by block: consecutive calls give the output of one long
// signal, because everything a filter remembers lives in a state record owned by the caller. One
// record belongs to one stream. FIR and IIR filtering run in the Pellan kernels, whose state is kept
// inside the record; median, delay, holds, averages, DC removal and the circular buffer are here.
//
// Checks raise Exception (messages below). A streaming call that fails its checks leaves its state
// record as it was. Nil vector arguments raise "<name> = nil".
//
// Choices:
// - FirInit validates first and only then releases a live record and takes the new kernel state, so
//   a record is never leaked nor lost by a failing init. The same holds for IirInit.
// - Multi-rate FirFilter: a block whose length is not a multiple of DownSample is fine; the kernel
//   carries the leftover phase to the next block. Dst gets exactly the outputs that block gives
//   (UpSample*n/DownSample for n a multiple of DownSample), so split blocks equal one call.
// - The one-call FirFilter with factors other than 1 leaves in Data the outputs of its own inputs
//   (ceil(UpSample*n/DownSample) values), starting (UpSample*Taps.Length div DownSample) div 2 values
//   into the filtered, zero-padded signal. With factors 1 that is the centred convolution.
// - IirInit needs an even number of taps (numerator and denominator of one length); the two-vector
//   form raises "Num.Length <> Den.Length" and "Num.Complex <> Den.Complex".
// - Zero-phase IirFilter runs forward and backward through one state that is not reset between the
//   passes, on the data extended with zeros to round(1.1*n) (not the filtfilt of other libraries).
//   Complex taps on real data cannot take the complex forward result back through the same state,
//   so that case raises "ZeroPhase: complex taps need complex data".
// - The streaming median and delay update the history in place, so they take the record by
//   reference. Every output of the streaming median is the median of the Length samples before its
//   input; it runs on the Pellan median kernel for every block length (same values as a per-output
//   median). The one-call medians raise "MaskSize < 1"; with Len <= 0 they take the rest of the
//   vector from the index.
// - DelayInit sizes the history for complex data (2*Delay doubles); real data use the first Delay.
// - The circular buffer counts the stored values (TCircularBufferState::Count), so a full buffer is
//   told from an empty one. A write that overwrites unread values sets Overrun and moves the read
//   position to the oldest value kept; a read asking for more than is stored sets Underrun, still
//   fills Dst (the unread values first) and consumes only what was stored. Resizing keeps the newest
//   unread values that fit and sets Overrun when it discards any; the buffer vector gets the new size.
// - CircularBuffer with Src longer than Len keeps the last Len values of Src.
// - ConsistentParameterFilter reads the time from ConsistentParameterClock (days), replaceable in
//   tests; by default the system clock in days since 1899-12-30.

// State of a FIR filter.
struct TFirState {
  NSPFirState NspState;  // the kernel's state; written by the kernel only
  int UpSample = 1;
  int DownSample = 1;
  bool TapsComplex = false;
  bool Initialized = false;  // NspState is live and FirFree must release it
};

// State of an IIR filter; a fresh record is zeroed by its initializers.
struct TIirState {
  NSPIirState NspState;
  bool TapsComplex = false;
  bool Initialized = false;
};

// State of a cascade of real second-order sections.
struct TSosState {
  TSampleArray Coeffs;  // b0 b1 b2 a1 a2 per section, divided by a0
  TSampleArray Delays;  // two per section; complex data keep the real parts' first, then the imaginary
  bool DataComplex = false;
  bool Initialized = false;
};

// State of the median filter and of the delay line.
struct TMedianState {
  int Length = 0;        // mask size (odd) or delay in samples
  TSampleArray History;  // the last samples of the stream
};

// Positions of a circular buffer whose values live in a TVec of the caller.
struct TCircularBufferState {
  int WritePosition = 0;
  int ReadPosition = 0;
  int BufferSize = 0;
  bool Overrun = false;   // a write overwrote unread values
  bool Underrun = false;  // a read asked for more values than were stored
  int Count = 0;          // unread values stored
};

// State of the peak holds: the held value (real data use Re) and the hold counter.
struct TSampleAndHoldState {
  TCplx Value{0, 0};
  int Count = 0;
};

// A watched value and the time (days) of its last change.
struct TConsistentParam {
  double Value = 0;
  double TimeStamp = 0;
};

// --- FIR -------------------------------------------------------------------------------------------

// Prepares State for Taps (real or complex) on real or complex data, single-rate when both factors
// are 1, else up-sampling by UpSample (phase UpPhase), filtering, down-sampling by DownSample (phase
// DownPhase). Raises "FIRTaps.Length = 0", "(DownSample < 1) or (UpSample < 1)", and the kernel's
// message for a phase outside 0 .. factor-1.
void FirInit(TVec* Taps, TFirState& State, bool ComplexData, int UpSample, int UpPhase, int DownSample,
             int DownPhase);
// Filters one block. Dst becomes complex when Src or the taps are; an empty Src empties Dst. Src may
// be Dst. Raises "First.Initialized = false" and "Src.Complex <> ComplexData".
void FirFilter(TVec* Src, TVec* Dst, TFirState& State);
// Releases the kernel state of an initialised record.
void FirFree(TFirState& State);
// Filters Data in place in one call, centred (no delay for a symmetric odd filter).
void FirFilter(TVec* Data, TVec* Taps, int UpSample, int DownSample);

// --- IIR -------------------------------------------------------------------------------------------

// Taps: numerator b0..bN followed by denominator a0..aN. Raises "Taps.Length = 0",
// "(Taps.Length mod 2) <> 0", and the kernel's message for a0 = 0.
void IirInit(TVec* Taps, TIirState& State, bool ComplexData);
// Joins Num and Den. Raises "Num.Length = 0", "Den.Length = 0", "Num.Length <> Den.Length",
// "Num.Complex <> Den.Complex".
void IirInit(TVec* Num, TVec* Den, TIirState& State, bool ComplexData);
// Filters one block; Dst takes Src's length and is complex when Src or the taps are. Src may be Dst.
// Raises "not IirState.Initialized" and "Src.Complex <> ComplexData".
void IirFilter(TVec* Src, TVec* Dst, TIirState& State);
// In place; with ZeroPhase forward and then backward through the same state.
void IirFilter(TVec* Data, TIirState& State, bool ZeroPhase);
// In place in one call with a temporary state made from Num and Den.
void IirFilter(TVec* Data, TVec* Num, TVec* Den, bool ZeroPhase);
void IirFree(TIirState& State);

// --- Second-order sections ------------------------------------------------------------------------
// A high-order recursive filter run as one numerator and denominator loses its poles to rounding
// (they may leave the unit circle); run as a cascade of second-order sections it keeps them.

// Sections: six real values per section, b0 b1 b2 a0 a1 a2 (coefficients of z^0, z^-1, z^-2), as
// ZeroPoleToSos makes them; the delays start at zero. Raises "Sections = nil", "Sections.Length = 0",
// "(Sections.Length mod 6) <> 0", "Sections.Complex = True" and "a0 = 0".
void SosInit(TVec* Sections, TSosState& State, bool ComplexData);
// Filters one block through the sections in order (transposed direct form II); Dst takes Src's
// length and kind, Src may be Dst. Raises "not SosState.Initialized" and "Src.Complex <> ComplexData".
void SosFilter(TVec* Src, TVec* Dst, TSosState& State);
void SosFree(TSosState& State);

// --- Median filter and delay line ------------------------------------------------------------------

// Mask size MaskSize, widened to odd; the history starts at zeros. Raises "MaskSize < 0".
void MedianInit(int MaskSize, TMedianState& State);
// Streaming median of real data: Dst takes Src's length. Output i is the median of the mask-size
// stream samples that end with input i (the current sample and the m-1 before it, zeros before the
// stream's start), so the filter delays by (m-1)/2 samples: the centred median of
// scipy.signal.medfilt delayed by (m-1)/2. History keeps the last m samples. Raises "Src.Complex =
// True" and "State.Length < 1" and "State.History.Length <> State.Length" for a record MedianInit
// did not fill.
void MedianFilter(TVec* Src, TVec* Dst, TMedianState& State);
void MedianFree(TMedianState& State);
// Median of Src[SrcIndex .. +Len) into Dst from DstIndex (Dst takes Src's length), centred: output i
// is the median of the MaskSize values around input i, positions outside the range taking the value
// of its nearest end (scipy.ndimage.median_filter(x, MaskSize, mode='nearest'); scipy.signal.medfilt
// pads with zeros instead), no delay. Raises
// "MaskSize < 1", "(SrcIndex < 0) or (DstIndex < 0)", "Src.Complex = True", "(SrcIndex+Len) > Src.Length",
// "(DstIndex+Len) > Dst.Length".
void MedianFilter(TVec* Src, TVec* Dst, int MaskSize, int SrcIndex, int DstIndex, int Len);
// The same in place over Data[DataIndex .. +Len), its ends repeated as above. Raises "MaskSize < 1",
// "DataIndex < 0", "(DataIndex + Len) > Data.Length", "Data.Complex = True".
void MedianFilter(TVec* Data, int MaskSize, int DataIndex, int Len);

// A delay of Delay samples (real or complex data); Delay <= 0 copies.
void DelayInit(int Delay, TMedianState& State);
// Dst takes Src's size and gets the stream delayed. Src may be Dst. Raises
// "State.History.Length < Delay" for a record DelayInit did not fill.
void DelayFilter(TVec* Src, TVec* Dst, TMedianState& State);
void DelayFree(TMedianState& State);

// --- Circular buffer -------------------------------------------------------------------------------

// Empty buffer of BufferSize values. Raises "BufferSize < 1".
void InitCircularBuffer(int BufferSize, TCircularBufferState& State);
// New capacity, keeping the newest unread values that fit (Overrun when some are dropped); Buffer
// takes NewSize values. Raises "NewSize < 1".
void ResizeCircularBuffer(int NewSize, TCircularBufferState& State, TVec* Buffer);
// Appends Src; Buffer is sized to BufferSize with Src's complexity. Answers 1 when the write position
// wrapped, else 0. Raises "Src.Length > State.BufferSize", "Src.Complex <> Buffer.Complex" while
// values are stored.
int WriteToCircularBuffer(TVec* Buffer, TVec* Src, TCircularBufferState& State);
// Reads Dst.Length values and advances by the part of the block not overlapped next time (Overlap in
// percent), at least 1 value. Answers 1 when the read position wrapped. Raises
// "Dst.Length > State.BufferSize", "Buffer.Length <> BufferSize".
int ReadFromCircularBuffer(TVec* Buffer, TVec* Dst, TCircularBufferState& State, double Overlap);
// The newest Dst.Length values, nothing consumed. Answers as a read would.
int MonitorCircularBuffer(TVec* Buffer, TVec* Dst, const TCircularBufferState& State);
// Values stored and not yet read.
int PeekCircularBuffer(const TCircularBufferState& State);
// Keeps the newest Len values of a stream in Buffer (no state record). Raises "Len < 0",
// "Buffer.Complex <> Src.Complex" for a non-empty Buffer.
void CircularBuffer(TVec* Buffer, TVec* Src, int Len);

// --- Other filters and small designs -------------------------------------------------------------------

// Dst[b] = mean of |Src| over frame b. Raises "FrameSize < 1", "(Src.Length mod FrameSize) <> 0".
void EnvelopeDetector(TVec* Src, TVec* Dst, int FrameSize);
// Design: Num = [1/Decay, 0], Den = [1, -(Decay-1)/Decay]. Raises "not (1/MAXNUM < Decay < MAXNUM)".
void ExpAverageFilter(double Decay, TVec* Num, TVec* Den);
// In place, Decay the weight of the new sample in percent; State is the last output. Raise
// "Data.Complex = True" (real form) / "Data.Complex = false" (complex form), "Decay <= 0", "Decay >= 100".
void ExpAverageFilter(TVec* Data, double& State, double Decay);
void ExpAverageFilter(TVec* Data, TCplx& State, double Decay);
// N values 1/N. Raises "N < 1".
void MovingAverageImpulse(TVec* H, int N);
// Centred moving average of N over Data[Index .. +Len) in place (Len < 0: to the end). Raises
// "N < 1", "Index < 0", "(Index+Len) > Data.Length".
void MovingAverageFilter(TVec* Data, int N, int Index, int Len);
// Peak hold with decay, in place (complex data compare by Bigger).
void SampleAndDecayFilter(TVec* Data, TSampleAndHoldState& State, double Decay);
// Peak hold for HoldCount samples, in place (complex data compare by Bigger).
void SampleAndHoldFilter(TVec* Data, TSampleAndHoldState& State, int HoldCount);
// Num = [1, -2cos w, 1], Den = [1, -2r cos w, r^2], w = 2 pi NotchFrequency/FS. Raises
// "not (0 < r < 1)", "FS <= 0", "not (0 < NotchFrequency < FS/2)" (the ranges include their ends).
void NotchFilter(double NotchFrequency, double r, TVec* Num, TVec* Den, double FS);
// DC blocker with r = 1 - pi*TransitionBandwidth/FS. Raises "FS <= 0", "0 < TransitionBandwidth < FS/2".
void DcFilter(double TransitionBandwidth, double FS, TVec* Num, TVec* Den);
// Num = [1, -1]*2r/(1+r), Den = [1, -r]. Raises "r = -1".
void DcFilter(double r, TVec* Num, TVec* Den);
// One sample: y = r*y1 + x - x1, State = (y1, x1) updated to (y, x).
double DcFilter(double Sample, TCplx& State, double r);
// Group delay in samples over the whole circle, LargestExp2(ZeroPadding*L) real values; Den may be
// nil. Raises "ZeroPadding < 1", "Num.Length = 0", "Den.Length = 0". Where a transform is zero the
// delay is NaN.
void GroupDelay(TVec* GD, TVec* Num, TVec* Den, int ZeroPadding);

// The time now in days, as a date-time value.
using TDateTimeClock = std::function<double()>;
extern TDateTimeClock ConsistentParameterClock;
// Watches Value from now on.
void ConsistentParameterInit(double Value, TConsistentParam& Param);
// False on a change (and always for NaN or infinity); True once Value stayed equal for more than
// Seconds seconds.
bool ConsistentParameterFilter(double Value, double Seconds, TConsistentParam& Param);
bool ConsistentParameterFilter(bool Value, double Seconds, TConsistentParam& Param);
