// The routing components of unit SignalProcessing.

#include "components/SignalRouting.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <array>

namespace {

// The classes the unit registers by name.
std::array<TClass, 5> SignalRoutingClasses() {
  // The register and unregister functions both take this one list, so start-up and exit always
  // touch the same five classes.
  return {&TSignalIncBuffer::StaticClass(), &TSignalDecBuffer::StaticClass(), &TSignalMux::StaticClass(),
          &TSignalDemux::StaticClass(), &TSignalBuffer::StaticClass()};
  }

// Used by ResetBuffer for both the circular state and its storage; UpdateBufferSize resizes them
// on the first update.
constexpr int InitialBufferSize = 16;

// Raises "Input = nil!" rather than returning null, so every InternalUpdate that starts with it
// may dereference the input.
TSignal* CheckedInput(const TAnalysis& Component) {
  TSignal* input = Component.Input();
  NilCheck(input, "Input = nil!");
  return input;
}

}  // namespace

// ---- TSignalMux ----

ZUNDRA_PUBLISH(TSignalMux) { PublishInputs(P); }

TSignalMux::TSignalMux(TComponent* AOwner) : TSignal(AOwner) { SetMultiChannel(true); }

int TSignalMux::GetChannelCount() const { return Inputs() ? Inputs()->Count() : 0; }

// Without a collection the result is false and nothing is delivered. Every input is checked for
// nil before the output is sized. The length comes from input 0 and each other input is compared
// with it.
bool TSignalMux::InternalUpdate() {
  TSignalCollection* inputs = Inputs();
  if (!inputs) return false;
  const int n = inputs->Count();
  if (n == 0) ERaise("Inputs.Count = 0");
  for (int i = 0; i < n; ++i) NilCheck(inputs->Items(i)->Input(), "Inputs[i].Input = nil!");
  const int len = inputs->Items(0)->Input()->Length();
  // The product is taken in 64 bits. For example, a length of 1,000,000 times 3000 inputs is 3e9,
  // which passes INT_MAX and raises before Data is sized.
  if (int64_t(len) * n > INT_MAX) ERaise("Inputs.Count*Length > MaxInt");
  SetChannelCount(n);
  Data()->Size(len * n, Complex());
  for (int i = 0; i < n; ++i) {
    TVec* src = inputs->Items(i)->Input()->Data();
    if (src->Complex() != Complex()) ERaise("Inputs[i].Input.Complex <> Self.Complex!");
    if (src->Length() != len) ERaise("Inputs[i].Input.Length <> Self.Length!");
    if (Complex()) {
      const TCplx* s = src->CValues();
      TCplx* d = Data()->CValues();
      // Interleaving with n = 2 and len = 3: input 0 goes to d[0], d[2], d[4] and input 1 goes to
      // d[1], d[3], d[5].
      for (int j = 0; j < len; ++j) d[i + n * j] = s[j];
    } else {
      const double* s = src->Values();
      double* d = Data()->Values();
      for (int j = 0; j < len; ++j) d[i + n * j] = s[j];
    }
  }
  // Only input 0's sampling frequency is used; the other inputs' frequencies are not compared.
  SetSamplingFrequency(inputs->Items(0)->Input()->SamplingFrequency());
  return true;
}

// ---- TSignalDemux ----

ZUNDRA_PUBLISH(TSignalDemux) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Channel", &TSignalDemux::Channel, &TSignalDemux::SetChannel);
}

bool TSignalDemux::InternalUpdate() {
  TSignal* input = CheckedInput(*this);
  const int channels = input->ChannelCount();
  if (FChannel < 0) ERaise("Channel < 0");
  if (FChannel >= channels) ERaise("Channel >= Input.ChannelCount");
  const double fs = input->SamplingFrequency();
  SetChannelCount(1);
  // The mux layout puts channel FChannel at index FChannel + channels j, and this takes those
  // values into a single-channel block.
  Data()->DownSample(input->Data(), channels, FChannel);
  SetSamplingFrequency(fs);
  return true;
}

// ---- TSignalIncBuffer ----

ZUNDRA_PUBLISH(TSignalIncBuffer) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Factor", &TSignalIncBuffer::Factor, &TSignalIncBuffer::SetFactor);
}

TSignalIncBuffer::TSignalIncBuffer(TComponent* AOwner) : TSignal(AOwner) { SetLength(0); }

// The output is emptied when it is already longer than Factor blocks or its complexity differs
// from the input. It then grows one block per update until it reaches the target, and after that
// it rotates. For example, with l = 4 and Factor = 3, updates 1 to 3 give lengths 4, 8 and 12.
// Update 4 shifts out the oldest block, and the new block is written at 8..11.
bool TSignalIncBuffer::InternalUpdate() {
  TVec* src = CheckedInput(*this)->Data();
  const int l = src->Length();
  const int64_t target = int64_t(l) * FFactor;
  if (target > INT_MAX) ERaise("Input.Length*Factor > MaxInt");
  if (target < Length() || Data()->Complex() != src->Complex()) Data()->Size(0, src->Complex());
  if (Length() < target)
    Data()->Resize(Length() + l, false);
  else
    Data()->Rotate(-l);
  // The newest block always goes into the last l values, so blocks sit oldest first.
  Data()->Copy(src, 0, Length() - l, l);
  return true;
}

// ---- TSignalDecBuffer ----

ZUNDRA_PUBLISH(TSignalDecBuffer) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Factor", &TSignalDecBuffer::Factor, &TSignalDecBuffer::SetFactor);
}

bool TSignalDecBuffer::InternalPull() {
  // The input is pulled only on segment 0. The other segments re-run Update on the input block
  // already held. The counter advances after the update has used it, so with Factor 3 the calls go
  // pull, update, update, pull, and so on.
  const bool result = FCounter == 0 ? inherited::InternalPull() : Update();
  FCounter = (FCounter + 1) % FFactor;
  return result;
}

bool TSignalDecBuffer::InternalUpdate() {
  TVec* src = CheckedInput(*this)->Data();
  // The modulo keeps the segment in range after Factor is lowered below the counter.
  const int segment = FCounter % FFactor;
  if (src->Length() % FFactor != 0)
    ERaise("Factor = " + std::to_string(FFactor) + " does not divide Input.Length = " + std::to_string(src->Length()) +
           ": every block would lose its last samples");
  // For example, an input of 12 values with Factor 3 gives len 4, and segment 1 copies input
  // values 4..7 to output 0..3.
  const int len = src->Length() / FFactor;
  Data()->Size(len, src->Complex());
  Data()->Copy(src, len * segment, 0, len);
  return true;
}

// ---- TSignalBuffer ----

ZUNDRA_PUBLISH(TSignalBuffer) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Overlapping", &TSignalBuffer::Overlapping, &TSignalBuffer::SetOverlapping);
  P.Prop("BufferSamplingTime", &TSignalBuffer::BufferSamplingTime, &TSignalBuffer::SetBufferSamplingTime);
  P.Prop("BufferLength", &TSignalBuffer::BufferLength, &TSignalBuffer::SetBufferLength);
  P.Prop("TargetType", &TSignalBuffer::TargetType, &TSignalBuffer::SetTargetType);
  P.Prop("BufferType", &TSignalBuffer::BufferType, &TSignalBuffer::SetBufferType);
  P.Prop("BufferUnderrun", &TSignalBuffer::BufferUnderrun);
  P.Prop("BufferOverrun", &TSignalBuffer::BufferOverrun);
  P.Prop("AutoBufferSize", &TSignalBuffer::AutoBufferSize, &TSignalBuffer::SetAutoBufferSize);
  P.Prop("BufferSizeLimit", &TSignalBuffer::BufferSizeLimit, &TSignalBuffer::SetBufferSizeLimit);
}

// FBuffer is created before ResetBuffer, which sizes it.
TSignalBuffer::TSignalBuffer(TComponent* AOwner) : TSignal(AOwner), FBuffer(std::make_unique<TVec>()) {
  ResetBuffer();
}

TSignalBuffer::~TSignalBuffer() = default;

void TSignalBuffer::SetOverlapping(double Value) {
  // Checked before clamping, because NaN fails every comparison in clamp and would be stored.
  FiniteCheck(Value, "Overlapping");
  FOverlapping = std::clamp(Value, 0.0, 100.0);
}

void TSignalBuffer::ResetBuffer() {
  InitCircularBuffer(InitialBufferSize, FState);
  FBuffer->Size(InitialBufferSize, false);
  FBuffer->SetVal(0);
}

void TSignalBuffer::UpdateBufferSize(int InputValues) {
  const double fs = SamplingFrequency();
  const int channels = std::max(ChannelCount(), 1);
  // The length follows the time on every update. For example, 0.5 s at 1000 Hz gives 500 samples
  // per channel.
  if (FTargetType == trtSamplingTime) FBufferLength = RoundToInt(FBufferSamplingTime * fs);
  // While monitoring, Data shows the whole buffer, so no output block needs room.
  const int output = Monitoring() ? 0 : Length();
  // 64-bit: the sizes and counts below may each sit near the int limit.
  const int64_t need = int64_t(InputValues) + output;
  const int64_t capacity = int64_t(channels) * FBufferLength;
  if (need > capacity) {
    if (!FAutoBufferSize) {
      if (output > capacity) ERaise("Buffer too small for Output!");
      ERaise("Buffer too small for Input!");
    }
    if (std::max(InputValues, output) > FBufferSizeLimit || need > INT_MAX) ERaise("Buffer size limit reached!");
    // The buffer grows to the smallest whole number of samples per channel that holds both blocks.
    // For example, need 1001 with 2 channels gives 501, a capacity of 1002. The time is then
    // re-derived from it, so the next trtSamplingTime update keeps this length.
    FBufferLength = static_cast<int>((need + channels - 1) / channels);
    FBufferSamplingTime = fs > 0 ? FBufferLength / fs : 0;
  }
  // This is also checked when nothing grew, because a BufferLength that was set by hand can be
  // large.
  if (int64_t(channels) * FBufferLength > INT_MAX) ERaise("ChannelCount*BufferLength > MaxInt");
  // The max with 1 keeps a zero BufferLength from giving an empty buffer.
  const int size = std::max(channels * FBufferLength, 1);
  FBuffer->SetComplex(Complex());
  if (size != FState.BufferSize || FBuffer->Length() != size) ResizeCircularBuffer(size, FState, FBuffer.get());
}

void TSignalBuffer::Store(TVec* Block) {
  const int free = FState.BufferSize - PeekCircularBuffer(FState);
  // To make room while monitoring, the oldest values are read into a discarded vector. For
  // example, with size 100, 90 stored and a block of 30, the oldest 20 are dropped, and then the
  // block fits.
  if (Monitoring() && Block->Length() > free) {
    TPooled<TVec> dropped;
    dropped->Size(Block->Length() - free, Block->Complex());
    ReadFromCircularBuffer(FBuffer.get(), dropped.Get(), FState, 0);
  }
  if (Block->Length() <= FState.BufferSize - PeekCircularBuffer(FState)) {
    WriteToCircularBuffer(FBuffer.get(), Block, FState);
  } else {
    // The block is left out whole, never in part.
    SetContinuous(false);
  }
}

bool TSignalBuffer::InternalUpdate() {
  TVec* src = CheckedInput(*this)->Data();
  // Set at each update, so only a block that Store leaves out clears it.
  SetContinuous(true);
  UpdateBufferSize(src->Length());
  Store(src);
  if (Monitoring()) {
    Data()->Size(FState.BufferSize, Complex());
    MonitorCircularBuffer(FBuffer.get(), Data(), FState);
    return true;
  }
  // A streaming read delivers nothing until a full output block is stored.
  if (PeekCircularBuffer(FState) < Length()) return false;
  // Overlapping percent of each block is kept for the next read only in scrolling mode; streaming
  // reads with no overlap.
  ReadFromCircularBuffer(FBuffer.get(), Data(), FState, FBufferType == bftStreaming ? 0 : FOverlapping);
  return true;
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the routing components for streaming by name at start-up and takes them out at exit.
void RegisterSignalRoutingUnit() { RegisterClasses(SignalRoutingClasses()); }

void UnRegisterSignalRoutingUnit() { UnRegisterClasses(SignalRoutingClasses()); }
