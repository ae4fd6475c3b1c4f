/*
 * Writes and reads the double-precision vector stream that the binary data of signals and spectra
 * carry. WriteVectorStream emits the eleven-float header, the caption and the raw values;
 * ReadVectorStream parses the header, checks it against the bytes left, and only then sizes Vec
 * and fills its values. Both move values in blocks of at most MaxBlock bytes per stream call.
 */
#include "components/WavorasVectorStream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "the stream layouts are little-endian");

namespace {

// Eleven 4-byte floats make a 44-byte header.
constexpr int HeaderSlots = 11;
constexpr int HeaderBytes = HeaderSlots * 4;
constexpr float StreamVersion = 150;
constexpr int MagicNumber = 64019;
constexpr int MaxCaption = 254;
// 2^24 is the largest length a float holds exactly.
constexpr int MaxHeaderLength = 1 << 24;

void WriteShortString(TStream& Stream, const std::string& S) {
  const auto n = static_cast<int32_t>(S.size());
  Stream.WriteBuffer(&n, 4);
  if (n > 0) Stream.WriteBuffer(S.data(), n);
}

std::string ReadShortString(TStream& Stream) {
  int32_t n = 0;
  Stream.ReadBuffer(&n, 4);
  // A negative count reads as an empty caption.
  if (n < 0) n = 0;
  if (n > MaxCaption) n = MaxCaption;
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) Stream.ReadBuffer(s.data(), n);
  return s;
}

// The values move in blocks that a single stream call can take.
constexpr int64_t MaxBlock = int64_t{1} << 30;

}  // namespace

void WriteVectorStream(TStream& Stream, TVec& Vec) {
  // The header holds the length as a float: beyond 2^24 it would not read back.
  if (Vec.Length() > MaxHeaderLength) ERaise("Length > 16777216");
  const float header[HeaderSlots] = {Vec.Complex() ? 1.0f : 0.0f,
                                     static_cast<float>(Vec.Length()),
                                     0,
                                     Vec.ConditionCheck() ? 1.0f : 0.0f,
                                     0,  // double precision
                                     StreamVersion,
                                     8,
                                     static_cast<float>(Vec.Tag()),
                                     static_cast<float>(MagicNumber),
                                     0,
                                     0};
  Stream.WriteBuffer(header, HeaderBytes);
  WriteShortString(Stream, Vec.Caption());
  // Complex values take 16 bytes each: a complex length of 3 gives 48 bytes.
  const int64_t bytes = int64_t{Vec.Length()} * (Vec.Complex() ? 16 : 8);
  const auto* p = reinterpret_cast<const uint8_t*>(Vec.Values());
  for (int64_t done = 0; done < bytes; done += MaxBlock)
    Stream.WriteBuffer(p + done, static_cast<int>(std::min(MaxBlock, bytes - done)));
}

void ReadVectorStream(TStream& Stream, TVec& Vec) {
  float header[HeaderSlots];
  if (Stream.Read(header, HeaderBytes) != HeaderBytes) ERaise("Error reading stream!");
  int tag = Vec.Tag();
  std::string caption = Vec.Caption();
  // Versions above 104 carry the tag and caption; an older stream keeps Vec's own.
  if (RoundToInt(header[5]) > 104) {
    if (RoundToInt(header[8]) != MagicNumber) ERaise("Wrong file format!");
    tag = RoundToInt(header[7]);
    caption = ReadShortString(Stream);
  }
  const bool complex = RoundToInt(header[0]) != 0;
  const int length = RoundToInt(header[1]);
  // Slot 4 is the precision flag: anything but double is refused.
  if (RoundToInt(header[4]) != 0 || length < 0) throw EReadError("Invalid stream format");
  const int64_t bytes = int64_t{length} * (complex ? 16 : 8);
  // Checked before allocating: a length of 3 complex needs at least 48 bytes left after the header
  // and caption.
  if (bytes > Stream.Size() - Stream.Position()) throw EReadError("Invalid stream format");
  // Every check comes before the first change of Vec, so a refused header leaves Vec untouched.
  Vec.SetTag(tag);
  Vec.SetCaption(caption);
  // Complex is set before Length so that the length sizes the values as complex or real.
  Vec.SetComplex(complex);
  Vec.SetLength(length);
  Vec.SetConditionCheck(RoundToInt(header[3]) != 0);
  auto* p = reinterpret_cast<uint8_t*>(Vec.Values());
  for (int64_t done = 0; done < bytes; done += MaxBlock)
    Stream.ReadBuffer(p + done, static_cast<int>(std::min(MaxBlock, bytes - done)));
}
