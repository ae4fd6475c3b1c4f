// The recorder's trigger: a level search over the newly recorded samples of one channel.

#include "components/SignalIn.h"

#include <algorithm>

namespace {

// Walks from Index towards the strict local extreme that Better(a, b) (a beats b) points to:
// back while the left neighbour is better, then forward while the right one is. Fewer than 3
// samples hold no strict local extreme.
template <class B>
bool Converge(const TSignal* Signal, int& Index, B Better) {
  NilCheck(Signal, "Signal = nil");
  const int n = Signal->Length();
  if (n < 3) return false;
  const double* x = Signal->Data()->Values();
  int i = std::clamp(Index, 1, n - 2);
  while (Better(x[i - 1], x[i]) && i > 1) --i;
  while (Better(x[i + 1], x[i]) && i < n - 2) ++i;
  Index = i;
  return Better(x[i], x[i - 1]) && Better(x[i], x[i + 1]);
}

}  // namespace

bool TSignalIn::ConvergeToMaximum(TSignal* Signal, int& Index) {
  return Converge(Signal, Index, [](double a, double b) { return a > b; });
}

bool TSignalIn::ConvergeToMinimum(TSignal* Signal, int& Index) {
  return Converge(Signal, Index, [](double a, double b) { return a < b; });
}

// Keeps AutoTriggerLag, at most half the ring, away from the oldest samples of the ring, and the
// search block (which the monitor copy ends half a buffer before the mark) inside what the monitor
// copies. A longer lag would put the limit at or after the mark: the search would only catch up.
int64_t TSignalIn::TriggerLimit(int64_t Mark) const {
  const int d = BufferSamples();
  const int64_t ring = static_cast<int64_t>(NumBuffers()) * d;
  const int64_t oldest = Mark - ring;
  const int64_t lag = std::min(TruncToInt64(FAutoTriggerLag / 1000.0 * SamplingFrequency()), ring / 2);
  const int64_t complete = std::max<int64_t>(0, (Mark / d - NumBuffers() + 1) * d) + d / 2;
  return std::max(oldest + lag, complete);
}

bool TSignalIn::Trigger(TSignal* Left, TSignal* Right, TChannel TriggerChannel, float UpperLevel, float LowerLevel,
                        int UserPosition, TTriggerPosition Position, TTriggerMode Mode, TTrigger TriggerType) {
  TSignal::SetChannelCount(Stereo() ? 2 : 1);
  Mark();
  const size_t ch = ChannelIndex(TriggerChannel);
  if (TriggerType == trNone) {
    if (Left) InternalMonitorData(Left, chLeft);
    if (Right) InternalMonitorData(Right, chRight);
    FTriggered[ch] = false;
    return true;
  }
  if (TriggerType == trSingle && FTriggered[ch]) return false;
  TSignal* trigger = TriggerChannel == chLeft ? Left : Right;
  NilCheck(trigger, "TriggerChannel = nil");
  const int d = BufferSamples();
  const int64_t mark = FMark;
  if (d <= 0 || mark - static_cast<int64_t>(NumBuffers()) * d < 0) return false;  // the ring has not filled once
  const int64_t limit = TriggerLimit(mark);
  const int64_t from = FSearchedUpTo[ch];
  auto catchUp = [&] {
    FSearchedUpTo[ch] = mark;
    ++FCatchUps[ch];
    return false;
  };
  if (from < limit) return catchUp();

  TSignal* block = FBlock.get();
  block->SetLength(static_cast<int>(mark - from));
  InternalMonitorData(block, TriggerChannel);
  const double* x = block->Data()->Values();
  const double upper = UpperLevel, lower = LowerLevel;
  FTriggerIndex = 0;
  int crossing = 0;  // where the level condition held (a peak's climb starts there)
  bool found = false;
  bool copied = false;
  for (int i = 1; !found && i < block->Length(); ++i) {
    FTriggerIndex = i;
    crossing = i;
    switch (Mode) {
      case trCrossing:
        found = (x[i - 1] <= upper && upper < x[i]) || (x[i - 1] >= lower && lower > x[i]);
        break;
      case trAboveBelow: found = x[i] > upper || x[i] < lower; break;
      case trPeak:
        if (x[i - 1] <= upper && upper <= x[i])
          found = ConvergeToMaximum(block, FTriggerIndex);
        else if (x[i - 1] >= lower && lower >= x[i])
          found = ConvergeToMinimum(block, FTriggerIndex);
        break;
    }
  }
  if (found) {
    const int64_t length = trigger->Length();
    const int64_t at = FTriggerIndex;
    int64_t start = 0;  // 64 bits: any user position is fine
    switch (Position) {
      case tpAfter: start = at - 1; break;
      case tpBefore: start = at - length + 1; break;
      case tpCenter: start = at - length / 2; break;
      case tpUser: start = at - UserPosition - 1; break;
    }
    const int64_t o = mark - (from + start);
    if (from + start < limit) return catchUp();
    if (o < length) {
      FTriggerIndex = crossing - 1;  // the next call finds the same trigger again
    } else {
      block->SetLength(static_cast<int>(std::clamp<int64_t>(o, 0, mark - limit)));
      for (auto [target, channel] : {std::pair{Left, chLeft}, std::pair{Right, chRight}}) {
        if (!target) continue;
        InternalMonitorData(block, channel);
        const int count = std::min(target->Length(), block->Length());
        std::copy_n(block->Data()->Values(), count, target->Data()->Values());
      }
      ++FTriggerCount[ch];
      FTriggered[ch] = true;
      copied = true;
    }
  }
  FSearchedUpTo[ch] += FTriggerIndex;
  return copied;
}
