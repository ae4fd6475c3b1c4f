#pragma once
// Unit Wavoras, internal: the guard that keeps a damaged component stream from sizing a signal or a
// spectrum beyond what the rest of the stream can hold.

#include "platform/vcl/Streams.h"

// Refuses, while a component stream is read, a length of Doubles the rest of it cannot hold.
inline void CheckStreamedLength(TStream* Reading, int Length) {
  if (Reading && Length > 0 && Length > (Reading->Size() - Reading->Position()) / 8)
    throw EReadError("Invalid stream format");
}

// Points a component's "stream being read" slot at Stream for one load and clears it on every path.
class TReadingScope {
public:
  TReadingScope(TStream*& Slot, TStream& Stream) : FSlot(Slot) { FSlot = &Stream; }
  ~TReadingScope() { FSlot = nullptr; }
  TReadingScope(const TReadingScope&) = delete;
  TReadingScope& operator=(const TReadingScope&) = delete;

private:
  TStream*& FSlot;
};
