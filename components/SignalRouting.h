#pragma once
// The routing components of unit SignalProcessing (code in SignalRouting.cpp): TSignalMux,
// TSignalDemux, TSignalIncBuffer, TSignalDecBuffer and the circular TSignalBuffer.
//
// Choices:
// - TSignalMux with an empty collection raises "Inputs.Count = 0"; TSignalDemux raises
//   "Channel < 0" and "Channel >= Input.ChannelCount" instead of reading outside the input.
// - TSignalDecBuffer hands out the segments of a block in time order, the first one first.
// - TSignalBuffer: BufferLength counts samples per channel and the buffer holds ChannelCount x
//   BufferLength values. The automatic size fits one input block and one output block together
//   (in scrolling mode without overlap the input block alone), so that a streaming buffer always
//   delivers; with AutoBufferSize off, BufferLength (or BufferSamplingTime) sets the size and a block
//   that does not fit raises. A time converts to a length by rounding. A scrolling buffer without
//   overlap drops its oldest values to take every input block, so the display moves on.
// - An output an int cannot count raises before anything is allocated: "Inputs.Count*Length >
//   MaxInt" (mux), "Input.Length*Factor > MaxInt" (increasing buffer), "ChannelCount*BufferLength >
//   MaxInt" (circular buffer; its automatic growth past that raises "Buffer size limit reached!").

#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <memory>

ZUNDRA_ENUM(TTargetType, trtSamplingTime, trtLength)
ZUNDRA_ENUM(TBufferType, bftStreaming, bftScrolling)

// Interleaves the blocks of its single-channel inputs: value j of input i goes to index i + n j.
// Raises "Inputs.Count = 0", "Inputs[i].Input.Complex <> Self.Complex!" and
// "Inputs[i].Input.Length <> Self.Length!".
//
// Published: Inputs (the component is multi-input).
class TSignalMux : public TSignal {
  ZUNDRA_CLASS(TSignalMux, TSignal)
public:
  explicit TSignalMux(TComponent* AOwner);

  // The number of input items (0 without a collection).
  int GetChannelCount() const override;
  bool InternalUpdate() override;
};

// Takes channel Channel out of its interleaved input.
//
// Published: Input, Channel (0).
class TSignalDemux : public TSignal {
  ZUNDRA_CLASS(TSignalDemux, TSignal)
public:
  explicit TSignalDemux(TComponent* AOwner) : TSignal(AOwner) {}

  int Channel() const { return FChannel; }
  // Stored as given; Update checks it against the input.
  void SetChannel(int Value) { FChannel = Value; }
  bool InternalUpdate() override;

private:
  int FChannel = 0;
};

// Joins the last Factor input blocks into one block, oldest first (fewer while it fills up).
//
// Published: Input, Factor (1, at least 1). Created with Length 0.
class TSignalIncBuffer : public TSignal {
  ZUNDRA_CLASS(TSignalIncBuffer, TSignal)
public:
  explicit TSignalIncBuffer(TComponent* AOwner);

  int Factor() const { return FFactor; }
  void SetFactor(int Value) { FFactor = std::max(Value, 1); }
  // Empties the output: the next block starts again.
  void Reset() { SetLength(0); }
  bool InternalUpdate() override;

private:
  int FFactor = 1;
};

// Cuts each input block into Factor shorter blocks, one per pull, in time order; the input is
// pulled on the first of them only. Every sample comes out: an input block whose length Factor does
// not divide raises "Factor = f does not divide Input.Length = n: ..." (nothing is delivered).
//
// Published: Input, Factor (1, at least 1).
class TSignalDecBuffer : public TSignal {
  ZUNDRA_CLASS(TSignalDecBuffer, TSignal)
public:
  explicit TSignalDecBuffer(TComponent* AOwner) : TSignal(AOwner) {}

  int Factor() const { return FFactor; }
  void SetFactor(int Value) { FFactor = std::max(Value, 1); }
  // The next pull starts a new input block.
  void Reset() { FCounter = 0; }
  // Pulls the input on the first segment of a block only; then the segment counter advances.
  bool InternalPull() override;
  bool InternalUpdate() override;

private:
  int FFactor = 1;
  int FCounter = 0;  // the segment the next update delivers
};

// A circular buffer between a producer and a consumer of different block sizes. Streaming: every
// update stores the input block and delivers Length values once that many are stored (false, no
// block, until then). Scrolling: Data shows the newest buffer contents; with Overlapping > 0 it
// reads like streaming but keeps Overlapping percent of each block for the next one. An input block
// that does not fit the free space is left out and the input is not pulled again until it fits.
// Raises "Buffer size limit reached!", "Buffer too small for Output!", "Buffer too small for Input!".
//
// Published: Input, Overlapping (0, clamped to 0 .. 100), BufferSamplingTime (0), BufferLength (0),
// TargetType (trtSamplingTime), BufferType (bftStreaming), BufferUnderrun, BufferOverrun (read-only),
// AutoBufferSize (true), BufferSizeLimit (200000, below 0 stores 0). Overlapping and
// BufferSamplingTime raise "<Name> must be finite" for NaN or an infinity, changing nothing.
class TSignalBuffer : public TSignal {
  ZUNDRA_CLASS(TSignalBuffer, TSignal)
public:
  explicit TSignalBuffer(TComponent* AOwner);
  ~TSignalBuffer() override;

  double Overlapping() const { return FOverlapping; }
  void SetOverlapping(double Value);
  double BufferSamplingTime() const { return FBufferSamplingTime; }
  void SetBufferSamplingTime(double Value) {
    FiniteCheck(Value, "BufferSamplingTime");
    FBufferSamplingTime = Value;
  }
  int BufferLength() const { return FBufferLength; }
  void SetBufferLength(int Value) { FBufferLength = Value; }
  TTargetType TargetType() const { return FTargetType; }
  void SetTargetType(TTargetType Value) { FTargetType = Value; }
  TBufferType BufferType() const { return FBufferType; }
  void SetBufferType(TBufferType Value) { FBufferType = Value; }
  bool BufferUnderrun() const { return FState.Underrun; }
  bool BufferOverrun() const { return FState.Overrun; }
  bool AutoBufferSize() const { return FAutoBufferSize; }
  void SetAutoBufferSize(bool Value) { FAutoBufferSize = Value; }
  int BufferSizeLimit() const { return FBufferSizeLimit; }
  void SetBufferSizeLimit(int Value) { FBufferSizeLimit = std::max(Value, 0); }

  // An empty buffer of 16 values.
  void ResetBuffer();
  // Values stored and not yet read.
  int StoredCount() const { return PeekCircularBuffer(FState); }
  bool InternalUpdate() override;

private:
  bool Monitoring() const { return FBufferType == bftScrolling && FOverlapping == 0; }
  // Sizes the buffer for the input and output blocks (see the class comment).
  void UpdateBufferSize(int InputValues);
  // Stores the input block, dropping the oldest values first while monitoring.
  void Store(TVec* Block);

  TCircularBufferState FState;
  std::unique_ptr<TVec> FBuffer;
  double FOverlapping = 0;
  double FBufferSamplingTime = 0;
  int FBufferLength = 0;
  TTargetType FTargetType = trtSamplingTime;
  TBufferType FBufferType = bftStreaming;
  bool FAutoBufferSize = true;
  int FBufferSizeLimit = 200000;
};

// Registers TSignalIncBuffer, TSignalDecBuffer, TSignalMux, TSignalDemux and TSignalBuffer by name
// at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalRouting)
