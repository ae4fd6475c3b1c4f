#pragma once
// Unit Quorbel: the stored forms of vectors and matrices. The stream, file, text and grid members of
// TVecs and TZundra1 are declared in their classes and live in core/QuorbelStreams.cpp (binary) and
// core/QuorbelStreamsText.cpp (strings, grids, MatrixMarket). Included by core/Quorbel.h.
//
// Vector stream: a 44-byte header of eleven little-endian 32-bit floats, the caption as a short
// string, the values. Matrix stream: a 104-byte header of 26 floats, caption, values row by row.
// Whole numbers and Booleans in a header are floats and read back rounded to the nearest integer.
//
// Choices:
// - A caption longer than 254 characters is written whole; the reader keeps 254 characters and
//   skips the rest, so the values after it are found (a stream that ends inside the caption raises
//   the platform's read error). A negative caption length reads as empty.
// - Headers are checked before anything is allocated or changed: a NaN, negative or non-representable
//   count (Length, Rows, Cols above 2^24, the last integer a float holds exactly), a precision ordinal
//   outside 0..9, a version that is not a number, or a setting ordinal outside its enumeration
//   raise "Wrong file format!".
//   Rows*Cols values must fit the matrix storage ("Wrong file format!" too).
// - Writing a vector longer than 2^24 or a matrix with more than 2^24 rows or columns raises
//   "Length > 16777216" / "Rows > 16777216" / "Cols > 16777216": the header could not hold it.
// - LoadFromStream reads header, caption and values before it touches the object; a values block
//   shorter than its header announces raises the platform's read error (EReadError) and leaves the
//   object as it was.
// - ReadValues on a short stream converts the numbers that arrived and leaves the rest of the values
//   as they were (never undefined); it answers the count read.
// - Streams of version 103 and below: the extra values of their vectors are not read (the format of
//   those streams is unrecorded); the header read is the same for every version.
// - Integer stored forms always saturate; NaN is stored as 0. prSingle rounds to the nearest float
//   (beyond the float range: infinity, as IEEE 754 rounds).

#include "platform/vcl/Streams.h"
#include "platform/vcl/Strings.h"
#include "platform/vcl/TypInfo.h"

#include <cstdint>
#include <string>

// The stored form of each number in a stream, in ordinal order.
ZUNDRA_ENUM(TPrecision, prDouble, prSingle, prInteger, prCardinal, prSmallInt, prWord, prShortInt, prByte,
            prMuLaw, prALaw)
// How a Double becomes an integer on writing: toward zero, toward minus infinity, to nearest (ties to even).
ZUNDRA_ENUM(TRounding, rnTrunc, rnTruncNeg, rnRound)

// Bytes per stored value: 8, 4, 4, 4, 2, 2, 1, 1, 1, 1 in TPrecision order, doubled when Complex.
int SizeOfPrecision(TPrecision Precision, bool Complex);

// A caption: its length as a signed 32-bit integer, then the bytes. Raises the platform's write error
// when the stream takes fewer bytes.
void WriteShortString(TStream& Stream, const std::string& S);
// Reads a caption written by WriteShortString, keeping at most 254 characters (the rest is skipped).
// Raises the platform's read error when the stream ends before the length or the characters.
std::string ReadShortString(TStream& Stream);

// The cells of a string grid, as the grid conversions need them: Cells(ACol, ARow), column first as
// the platform's grid takes them. A GUI grid implements this interface; the core never sees the widget.
// Implementations raise for a cell outside RowCount x ColCount; callers check their bounds first.
class TGridCells {
public:
  virtual ~TGridCells() = default;
  virtual int RowCount() const = 0;
  virtual int ColCount() const = 0;
  virtual std::string Cells(int ACol, int ARow) const = 0;
  virtual void SetCells(int ACol, int ARow, const std::string& Value) = 0;
};

// The largest count a header float holds exactly.
inline constexpr int MaxStreamCount = 1 << 24;

// Helpers of the unit's sources.
namespace QuorbelStreams {
// Writes Count numbers in the stored form Precision with one stream write; raises the write error.
void WriteNumbers(TStream& Stream, const double* Src, int Count, TPrecision Precision, TRounding Rounding);
// Reads up to Count numbers with one stream read and converts those that arrived into Dst; answers
// how many arrived. Nothing after them is written.
int ReadNumbers(TStream& Stream, double* Dst, int Count, TPrecision Precision);
// The stream's bytes from its position to its end (0 when the position lies beyond the end).
int64_t BytesLeft(TStream& Stream);
}  // namespace QuorbelStreams
