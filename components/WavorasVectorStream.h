#pragma once
// Unit Wavoras, internal: the vector stream that the binary data of signals and spectra carry, in
// its double-precision form. Layout (little-endian): a header of eleven 32-bit floats (Complex,
// Length, 0, ConditionCheck, precision 0 = double, version 150, 8, Tag, magic 64019, 0, 0), the
// caption as Int32 n and n bytes, then the values as Doubles (a complex value re, im).
//
// Choices of this port:
// - Only the double precision is read: the components never write another, and a stream that says
//   otherwise is damaged (EReadError "Invalid stream format").
// - A length that is negative, or larger than the rest of the stream can hold, is a damaged stream
//   (EReadError "Invalid stream format") rather than a short block: nothing is allocated for it.
// - Reading fills a vector the caller passes in, so a failed read leaves the caller's own vectors
//   as they were.

#include "core/Quorbel.h"
#include "platform/vcl/Streams.h"

// Header, caption and values of Vec, the values written as Doubles. Raises "Length > 16777216"
// for a length the float header cannot hold exactly.
void WriteVectorStream(TStream& Stream, TVec& Vec);
// Reads a stream written by WriteVectorStream into Vec (Complex before Length, so OnSetLength
// fires). Raises "Error reading stream!" for a header cut short, "Wrong file format!" for a
// version above 104 without the magic number, EReadError for the damaged streams above.
void ReadVectorStream(TStream& Stream, TVec& Vec);

// Refuses, while a component stream is read, a length of Doubles the rest of it cannot hold.
inline void CheckStreamedLength(TStream* Reading, int Length) {
  if (Reading && Length > 0 && Length > (Reading->Size() - Reading->Position()) / 8)
    throw EReadError("Invalid stream format");
}
