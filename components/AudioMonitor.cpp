// The monitor: copies of the latest recorded or played samples out of the buffer ring.

#include "components/SignalIn.h"
#include "components/SignalOut.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies Count samples, every Stride-th from First on, of type T (8 bits: unsigned, less 128).
template <class T>
void CopyStrided(double* Dst, const uint8_t* Src, int First, int Stride, int Count) {
  for (int j = 0; j < Count; ++j) {
    T v;
    std::memcpy(&v, Src + static_cast<size_t>(First + j * Stride) * sizeof(T), sizeof(T));
    if constexpr (std::is_same_v<T, uint8_t>)
      Dst[j] = static_cast<double>(v) - 128;
    else
      Dst[j] = static_cast<double>(v);
  }
}

// Runs Copy(destination index, ring slot, offset in the slot, count) over the ring from absolute
// sample First on, Count samples, D samples per slot, Slots slots.
template <class F>
void ForRingRuns(int64_t First, int Count, int D, int Slots, F Copy) {
  int done = 0;
  int64_t p = First;
  while (done < Count) {
    const int slot = static_cast<int>((p / D) % Slots);
    const int offset = static_cast<int>(p % D);
    const int run = std::min(D - offset, Count - done);
    Copy(done, slot, offset, run);
    done += run;
    p += run;
  }
}

}  // namespace

// ---- TAudioSignal ----

void TAudioSignal::MonitorData(TSignal* Left, TSignal* Right) {
  Mark();
  if (Left) InternalMonitorData(Left, chLeft);
  if (Right) InternalMonitorData(Right, chRight);
}

void TAudioSignal::Mark() { FMark = ElapsedSamples(); }

void TAudioSignal::ClearMonitor() {
  FMark = 0;
  FPrevMark = 0;
  FOverlapping = 0;
  FMonitorFreq = 0;
}

void TAudioSignal::UpdateOverlap(int N) {
  const int64_t step = FMark - FPrevMark;
  if (N > 0) FOverlapping = static_cast<float>((1 - static_cast<double>(step) / N) * 100);
  if (step != 0) FMonitorFreq = static_cast<float>(SamplingFrequency() / static_cast<double>(step));
}

int TAudioSignal::CopiedChannel(TChannel Channel) const {
  if (Channel != chLeft && Channel != chRight) ERaise("not CheckRange(0,Channel,1)");
  return Stereo() ? static_cast<int>(Channel) : 0;
}

void TAudioSignal::CopySlot(double* Dst, int Slot, int Offset, int Count, int C) const {
  const uint8_t* src = BufferData(Slot);
  const int s = FFormat.Channels;
  const int first = Offset * s + C;
  switch (SampleBytes()) {
    case 1: CopyStrided<uint8_t>(Dst, src, first, s, Count); break;
    case 2: CopyStrided<int16_t>(Dst, src, first, s, Count); break;
    case 4: CopyStrided<int32_t>(Dst, src, first, s, Count); break;
    default: break;  // never running: Start refuses other sizes
  }
}

// ---- TSignalIn: the newest complete samples before the mark less half a buffer ----

void TSignalIn::InternalMonitorData(TSignal* Signal, TChannel Channel) {
  NilCheck(Signal, "Signal = nil");
  if (Channel == chRight && !Stereo()) ERaise("(Channel = chRight) and (not Stereo)");
  const int c = CopiedChannel(Channel);
  const int d = BufferSamples();
  if (FOutstanding <= 1 || d <= 0) return;
  const int n = Signal->Length();
  Signal->SetSamplingFrequency(SamplingFrequency());
  UpdateOverlap(n);
  const int64_t mark = FMark;
  const int64_t end = d / 2 < mark ? mark - d / 2 : mark;
  // The slot being recorded holds the samples from (mark div d) x d on; the slots before it back
  // to the ring's size are complete. Nothing before Start counts.
  const int64_t oldest = std::max<int64_t>(0, (mark / d - NumBuffers() + 1) * d);
  const int count = static_cast<int>(std::clamp<int64_t>(end - oldest, 0, n));
  double* x = Signal->Data()->Values();
  if (count < n) std::fill(x, x + n, 0.0);
  ForRingRuns(end - count, count, d, NumBuffers(),
              [&](int At, int Slot, int Offset, int Run) { CopySlot(x + At, Slot, Offset, Run, c); });
  FPrevMark = mark;
}

// ---- TSignalOut: the samples being heard, from the mark on ----

// Buffer k of the run holds the samples k x d .. (k + 1) x d - 1 in slot k mod NumBuffers; the
// buffers not yet played (done .. filled - 1) are still in the ring, the others refilled. The copy
// starts at the mark, the position the device has played up to, however late its buffer messages
// come, and runs through the newest buffer queued.
void TSignalOut::InternalMonitorData(TSignal* Signal, TChannel Channel) {
  NilCheck(Signal, "Signal = nil");
  const int n = Signal->Length();
  if (n == 0) ERaise(Name() + ": InternalMonitorData: Signal.Length = 0!");
  const int c = CopiedChannel(Channel);
  const int d = BufferSamples();
  if (FOutstanding <= 0 || d <= 0) return;
  Signal->SetSamplingFrequency(SamplingFrequency());
  UpdateOverlap(n);
  const int64_t oldest = FDone * d;
  const int64_t newest = FFilled * d;
  const int64_t first = std::clamp(FMark, oldest, newest);
  const int count = static_cast<int>(std::min<int64_t>(n, newest - first));
  double* x = Signal->Data()->Values();
  if (count < n) std::fill(x, x + n, 0.0);
  ForRingRuns(first, count, d, NumBuffers(),
              [&](int At, int Slot, int Offset, int Run) { CopySlot(x + At, Slot, Offset, Run, c); });
  FPrevMark = FMark;
}
