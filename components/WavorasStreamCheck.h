#pragma once
// Unit Wavoras, internal: the guard that keeps a damaged component stream from sizing a signal or a
// spectrum beyond what the rest of the stream can hold.

#include "platform/vcl/Streams.h"

// Refuses, while a component stream is read, a length of Doubles the rest of it cannot hold.
inline void CheckStreamedLength(TStream* Reading, int Length) {
  if (Reading && Length > 0 && Length > (Reading->Size() - Reading->Position()) / 8)
    throw EReadError("Invalid stream format");
}
