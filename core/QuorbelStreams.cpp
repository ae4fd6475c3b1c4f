// Binary streams and files of vectors and matrices, and their binary property "DataValues".
// Readers check the whole header and read caption and values into local storage before the object
// changes, so a corrupt or short stream leaves it as it was and allocates nothing its bytes do not hold.

#include "core/Quorbel.h"
#include "platform/pellan/Pellan.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/FileReplacement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// Headers and numbers go to the stream as raw memory, so the file layout is the little-endian
// in-memory one.
static_assert(std::endian::native == std::endian::little, "the stream layouts are little-endian");

namespace {

// Written into each header; ReadCaptionAndTag compares the stored version against 104.
constexpr int StreamVersion = 150;
constexpr int MagicNumber = 64019;
// Captions longer than this are cut to this length on reading, and their remaining bytes are
// skipped.
constexpr int MaxCaption = 254;

// Vector headers hold 11 floats (44 bytes) and matrix headers 26 (104 bytes); slots without a name
// are written as 0.
constexpr int VecSlots = 11;
constexpr int ZundraSlots = 26;

// Header slots of a vector stream.
enum { vsComplex = 0, vsLength = 1, vsCondCheck = 3, vsPrecision = 4, vsVersion = 5, vsEight = 6, vsTag = 7, vsMagic = 8 };
// Header slots of a matrix stream.
enum {
  zsComplex = 0, zsRows, zsCols, zsQuadratic, zsAutoType, zsEigGen, zsBalance, zsCondCheck, zsCondNumber,
  zsPrecision, zsRefine, zsTriForm, zsTriUnit, zsSuperDiag, zsSubDiag, zsEight, zsVersion, zsTag, zsMagic
};

template <size_t N>
using THeader = std::array<float, N>;

float BoolSlot(bool B) { return B ? 1.0f : 0.0f; }
// Rounds first, so 0.4 reads as false, while 0.6 or any other nonzero whole value reads as true.
bool SlotBool(float F) { return RoundToInt(F) != 0; }

[[noreturn]] void WrongFormat() { ERaise("Wrong file format!"); }

// A count slot: a whole number the float holds exactly, 0 .. 2^24.
int SlotCount(float F) {
  // The writers refuse counts above MaxStreamCount, so a stream they wrote passes here.
  if (!(F >= 0.0f && F <= static_cast<float>(MaxStreamCount))) WrongFormat();  // NaN fails too
  return RoundToInt(F);
}

// An ordinal slot of an enumeration with Count members.
int SlotOrdinal(float F, int Count) {
  // Example: Count 3 accepts -0.5 < F < 2.5, the floats that round to 0, 1 or 2; 2.5 and a NaN
  // fail.
  if (!(F > -0.5f && F < static_cast<float>(Count) - 0.5f)) WrongFormat();
  return RoundToInt(F);
}

template <size_t N>
void WriteHeader(TStream& Stream, const THeader<N>& H) {
  Stream.WriteBuffer(H.data(), static_cast<int>(sizeof(float) * N));
}

// False when fewer than the header's bytes arrived.
template <size_t N>
bool ReadHeader(TStream& Stream, THeader<N>& H) {
  // Read may return fewer bytes than asked at the end of the stream, and this comparison reports
  // that instead of raising.
  return Stream.Read(H.data(), static_cast<int>(sizeof(float) * N)) == static_cast<int>(sizeof(float) * N);
}

// Caption and tag of a version above 104; both keep the given values for older streams.
void ReadCaptionAndTag(TStream& Stream, float Version, float Magic, float TagSlot, std::string& Caption, int& Tag) {
  if (std::isnan(Version)) WrongFormat();  // neither old nor new: RoundToInt would make it 0, an old version
  if (RoundToInt(Version) <= 104) return;
  // The magic number is checked only for newer versions, right before the caption is read.
  if (RoundToInt(Magic) != MagicNumber) WrongFormat();
  Tag = RoundToInt(TagSlot);
  Caption = ReadShortString(Stream);
}

// Count numbers of a values block into local storage; a short block raises the platform's read error
// before anything is allocated.
std::vector<double> ReadBlock(TStream& Stream, int64_t Count, TPrecision Precision) {
  const int64_t bytes = Count * SizeOfPrecision(Precision, false);
  // Example: 1000 values at prSingle need 4000 bytes; with 100 bytes left this throws before the
  // vector of 1000 doubles exists.
  if (bytes > QuorbelStreams::BytesLeft(Stream)) throw EReadError("Stream read error");
  std::vector<double> values(static_cast<size_t>(Count));
  // ReadNumbers can still return fewer numbers when Read delivers less than the stream size
  // promised.
  if (QuorbelStreams::ReadNumbers(Stream, values.data(), static_cast<int>(Count), Precision) != Count)
    throw EReadError("Stream read error");
  return values;
}

int IntegerBits(TPrecision Precision) {
  switch (Precision) {
    case prInteger:
    case prCardinal: return 32;
    case prSmallInt:
    case prWord: return 16;
    // The 8-bit default covers the byte precisions. Mu-law and A-law never reach here, as
    // WriteNumbers and ReadNumbers handle them in their own cases.
    default: return 8;
  }
}

bool IsUnsigned(TPrecision Precision) { return Precision == prCardinal || Precision == prWord || Precision == prByte; }

int RoundingFlag(TRounding Rounding) {
  switch (Rounding) {
    case rnTruncNeg: return NSP_TruncNeg;
    case rnRound: return NSP_Round;
    default: return NSP_TruncZero;
  }
}

void CheckPrecision(TPrecision Precision) {
  // SizeOfPrecision indexes its table by the ordinal only after this check.
  if (Precision < prDouble || Precision > prALaw) ERaise("Precision out of range");
}

// SaveToFile: Write adds its stream behind an existing file's contents with Append; otherwise it
// writes the file's new version by the library's rule for files (platform/vcl/FileReplacement.h).
void SaveForFile(const std::string& FileName, bool Append, const std::function<void(TStream&)>& Write) {
  std::error_code ec;
  // The error_code overload of exists reports failure as false instead of throwing, so an
  // unreadable path falls through to ReplaceFile.
  if (Append && std::filesystem::exists(FileName, ec)) {
    TFileStream file(FileName, fmOpenWrite);
    // Seeking to the end puts the new record after the old ones, so one file can hold several
    // streamed objects in sequence.
    file.Seek(0, soEnd);
    Write(file);
    return;
  }
  ReplaceFile(FileName, Write);
}

}  // namespace

// --- Free routines ---------------------------------------------------------------------------------------

int SizeOfPrecision(TPrecision Precision, bool Complex) {
  static constexpr int sizes[] = {8, 4, 4, 4, 2, 2, 1, 1, 1, 1};
  CheckPrecision(Precision);
  // Complex values count two numbers, so complex prSingle gives 8 bytes.
  return sizes[Precision] * (Complex ? 2 : 1);
}

void WriteShortString(TStream& Stream, const std::string& S) {
  if (S.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) ERaise("String too long");
  const int32_t n = static_cast<int32_t>(S.size());
  // The length goes first as 4 raw bytes, then the characters with no terminator; an empty string
  // writes only the length.
  Stream.WriteBuffer(&n, 4);
  if (n > 0) Stream.WriteBuffer(S.data(), n);
}

std::string ReadShortString(TStream& Stream) {
  int32_t n = 0;
  Stream.ReadBuffer(&n, 4);
  // A zero or negative length reads nothing further and yields an empty string.
  if (n <= 0) return {};
  // Example: n = 300 keeps 254 characters and skips the other 46 bytes.
  const int kept = n > MaxCaption ? MaxCaption : n;
  std::string s(static_cast<size_t>(kept), '\0');
  Stream.ReadBuffer(s.data(), kept);
  // The surplus of a longer caption is skipped, so what follows it is read where it is.
  const int64_t surplus = static_cast<int64_t>(n) - kept;
  if (surplus > 0) {
    if (surplus > QuorbelStreams::BytesLeft(Stream)) throw EReadError("Stream read error");
    Stream.Seek(surplus, soCurrent);
  }
  return s;
}

namespace QuorbelStreams {

int64_t BytesLeft(TStream& Stream) {
  const int64_t left = Stream.Size() - Stream.Position();
  // A position past the end counts as 0 bytes left, not a negative number.
  return left > 0 ? left : 0;
}

void WriteNumbers(TStream& Stream, const double* Src, int Count, TPrecision Precision, TRounding Rounding) {
  if (Count <= 0) return;
  const int size = SizeOfPrecision(Precision, false);
  // Doubles are already in the stream's layout, so they are written straight from Src without
  // staging.
  if (Precision == prDouble) {
    Stream.WriteBuffer(Src, Count * size);
    return;
  }
  // Working in size_t keeps Count * size from overflowing int for large counts.
  std::vector<uint8_t> staged(static_cast<size_t>(Count) * size);
  switch (Precision) {
    case prSingle:
      for (int i = 0; i < Count; ++i) {
        const float f = static_cast<float>(Src[i]);  // IEEE 754 rounding; beyond the range infinity
        std::memcpy(staged.data() + static_cast<size_t>(i) * 4, &f, 4);
      }
      break;
    case prMuLaw: nspdbLinToMuLaw(Src, staged.data(), Count); break;
    case prALaw: nspdbLinToALaw(Src, staged.data(), Count); break;
    default:
      // The flags combine NSP_Clip, the rounding chosen by Rounding and, for the unsigned
      // precisions, NSP_Unsigned.
      nspdbFloatToInt(Src, staged.data(), Count, IntegerBits(Precision),
                      NSP_Clip | RoundingFlag(Rounding) | (IsUnsigned(Precision) ? NSP_Unsigned : 0));
  }
  Stream.WriteBuffer(staged.data(), static_cast<int>(staged.size()));
}

int ReadNumbers(TStream& Stream, double* Dst, int Count, TPrecision Precision) {
  if (Count <= 0) return 0;
  const int size = SizeOfPrecision(Precision, false);
  // Asking for no more than is left makes a short stream yield fewer numbers instead of a read
  // error.
  const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(Count) * size, BytesLeft(Stream));
  std::vector<uint8_t> staged(static_cast<size_t>(wanted));
  const int got = wanted > 0 ? Stream.Read(staged.data(), static_cast<int>(wanted)) : 0;
  // A trailing partial number is dropped: Count 10 at prSingle with 18 bytes left reads 18 bytes
  // and converts n = 4.
  const int n = got / size;
  switch (Precision) {
    case prDouble: std::memcpy(Dst, staged.data(), static_cast<size_t>(n) * 8); break;
    case prSingle:
      for (int i = 0; i < n; ++i) {
        float f;
        std::memcpy(&f, staged.data() + static_cast<size_t>(i) * 4, 4);
        Dst[i] = f;
      }
      break;
    case prMuLaw: nspdbMuLawToLin(staged.data(), Dst, n); break;
    case prALaw: nspdbALawToLin(staged.data(), Dst, n); break;
    default:
      nspdbIntToFloat(staged.data(), Dst, n, IntegerBits(Precision), IsUnsigned(Precision) ? NSP_Unsigned : 0);
  }
  // The return tells the caller how many leading Dst entries were written; entries past n are
  // untouched.
  return n;
}

}  // namespace QuorbelStreams

// --- Vector ----------------------------------------------------------------------------------------------

void TVecs::WriteValues(TStream& Stream, TPrecision Precision, TRounding Rounding) {
  QuorbelStreams::WriteNumbers(Stream, FValues, DoubleCount(), Precision, Rounding);
}

int TVecs::ReadValues(TStream& Stream, TPrecision Precision) {
  return QuorbelStreams::ReadNumbers(Stream, FValues, DoubleCount(), Precision);
}

void TVecs::SaveToStream(TStream& Stream, TPrecision Precision, TRounding Rounding) {
  // The limit keeps the length exact in its float slot.
  if (FLength > MaxStreamCount) ERaise("Length > 16777216");
  CheckPrecision(Precision);
  // Zero-initialising leaves slots 2, 9 and 10 as 0. The order of header, caption and values is
  // the order LoadFromStream reads.
  THeader<VecSlots> h{};
  h[vsComplex] = BoolSlot(FComplex);
  h[vsLength] = static_cast<float>(FLength);
  h[vsCondCheck] = BoolSlot(FConditionCheck);
  h[vsPrecision] = static_cast<float>(Precision);
  h[vsVersion] = StreamVersion;
  h[vsEight] = 8;
  h[vsTag] = static_cast<float>(FTag);
  h[vsMagic] = MagicNumber;
  WriteHeader(Stream, h);
  WriteShortString(Stream, FCaption);
  WriteValues(Stream, Precision, Rounding);
}

void TVecs::LoadFromStream(TStream& Stream) {
  THeader<VecSlots> h{};
  if (!ReadHeader(Stream, h)) ERaise("Error reading stream!");
  // Locals receive everything first, and the members change only after ReadBlock has succeeded.
  std::string caption = FCaption;
  int tag = FTag;
  ReadCaptionAndTag(Stream, h[vsVersion], h[vsMagic], h[vsTag], caption, tag);
  const bool complex = SlotBool(h[vsComplex]);
  const int length = SlotCount(h[vsLength]);
  const auto precision = static_cast<TPrecision>(SlotOrdinal(h[vsPrecision], prALaw + 1));
  // The values block holds two numbers per complex element, in the header's precision.
  const std::vector<double> values = ReadBlock(Stream, static_cast<int64_t>(length) * (complex ? 2 : 1), precision);

  FTag = tag;
  FCaption = caption;
  SetComplex(complex);  // before Length, so OnSetLength sees the new kind
  SetLength(length);
  FConditionCheck = SlotBool(h[vsCondCheck]);
  // Values are copied after SetLength has sized FValues, and an empty block copies nothing.
  if (!values.empty()) std::memcpy(FValues, values.data(), values.size() * sizeof(double));
}

void TVecs::SaveToFile(const std::string& FileName, bool Append) {
  // Files are always written at double precision, where the rounding mode has no effect, since
  // WriteNumbers writes doubles unconverted.
  SaveForFile(FileName, Append, [this](TStream& S) { SaveToStream(S, prDouble, rnTrunc); });
}

void TVecs::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead);
  LoadFromStream(file);
}

void TVecs::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  // The filer stores the object as the binary property DataValues, in the same stream format as
  // SaveToStream at double precision.
  Filer.DefineBinaryProperty(
      "DataValues", [this](TStream& S) { LoadFromStream(S); }, [this](TStream& S) { SaveToStream(S, prDouble, rnTrunc); },
      true);
}

// --- Matrix ----------------------------------------------------------------------------------------------

void TZundra1::WriteValues(TStream& Stream, TPrecision Precision, TRounding Rounding) {
  QuorbelStreams::WriteNumbers(Stream, FValues, static_cast<int>(DoubleCount()), Precision, Rounding);
}

int TZundra1::ReadValues(TStream& Stream, TPrecision Precision) {
  return QuorbelStreams::ReadNumbers(Stream, FValues, static_cast<int>(DoubleCount()), Precision);
}

void TZundra1::SaveToStream(TStream& Stream, TPrecision Precision, TRounding Rounding) {
  if (FRows > MaxStreamCount) ERaise("Rows > 16777216");
  // Each dimension alone must fit its float slot exactly.
  if (FCols > MaxStreamCount) ERaise("Cols > 16777216");
  CheckPrecision(Precision);
  THeader<ZundraSlots> h{};
  h[zsComplex] = BoolSlot(FComplex);
  h[zsRows] = static_cast<float>(FRows);
  h[zsCols] = static_cast<float>(FCols);
  h[zsQuadratic] = BoolSlot(FQuadratic);
  h[zsAutoType] = BoolSlot(FAutoZundraType);
  h[zsEigGen] = static_cast<float>(FEigGenType);
  h[zsBalance] = static_cast<float>(FBalance);
  h[zsCondCheck] = BoolSlot(FConditionCheck);
  h[zsCondNumber] = static_cast<float>(FConditionNumber);
  h[zsPrecision] = static_cast<float>(Precision);
  h[zsRefine] = BoolSlot(FRefineSolution);
  h[zsTriForm] = static_cast<float>(FTriangleForm);
  h[zsTriUnit] = BoolSlot(FTriangleUnit);
  h[zsSuperDiag] = static_cast<float>(FSuperDiag);
  h[zsSubDiag] = static_cast<float>(FSubDiag);
  h[zsEight] = 8;
  h[zsVersion] = StreamVersion;
  h[zsTag] = static_cast<float>(FTag);
  h[zsMagic] = MagicNumber;
  WriteHeader(Stream, h);
  WriteShortString(Stream, FCaption);
  WriteValues(Stream, Precision, Rounding);
}

void TZundra1::LoadFromStream(TStream& Stream) {
  THeader<ZundraSlots> h{};
  if (!ReadHeader(Stream, h)) ERaise("TZundra: Error reading stream!");
  std::string caption = FCaption;
  int tag = FTag;
  ReadCaptionAndTag(Stream, h[zsVersion], h[zsMagic], h[zsTag], caption, tag);
  const bool complex = SlotBool(h[zsComplex]);
  const int rows = SlotCount(h[zsRows]);
  const int cols = SlotCount(h[zsCols]);
  const int64_t count = static_cast<int64_t>(rows) * cols * (complex ? 2 : 1);
  // The product is formed in 64 bits and must fit an int, since ReadNumbers takes an int count.
  // Example: 2^24 rows by 2^24 columns is rejected.
  if (count > std::numeric_limits<int>::max()) WrongFormat();
  // Every enumeration slot is checked against its last member plus one before any of them is
  // stored.
  const auto eigGen = static_cast<TEigGenType>(SlotOrdinal(h[zsEigGen], etBAz + 1));
  const auto balance = static_cast<TBalanceType>(SlotOrdinal(h[zsBalance], btFull + 1));
  const auto condNumber = static_cast<TConditionNumber>(SlotOrdinal(h[zsCondNumber], cnNormInf + 1));
  const auto precision = static_cast<TPrecision>(SlotOrdinal(h[zsPrecision], prALaw + 1));
  const auto triForm = static_cast<TTriangleForm>(SlotOrdinal(h[zsTriForm], tfUpper + 1));
  const std::vector<double> values = ReadBlock(Stream, count, precision);

  FTag = tag;
  FCaption = caption;
  // Size sets the dimensions and kind before the other fields, and the refine flag goes through
  // its setter rather than being assigned.
  Size(rows, cols, complex);
  FAutoZundraType = SlotBool(h[zsAutoType]);
  FEigGenType = eigGen;
  FBalance = balance;
  FConditionCheck = SlotBool(h[zsCondCheck]);
  FConditionNumber = condNumber;
  SetRefineSolution(SlotBool(h[zsRefine]));
  FTriangleForm = triForm;
  FTriangleUnit = SlotBool(h[zsTriUnit]);
  FSuperDiag = RoundToInt(h[zsSuperDiag]);
  FSubDiag = RoundToInt(h[zsSubDiag]);
  // Values come last, after Size has given FValues room for rows * cols numbers, two per complex
  // element.
  if (!values.empty()) std::memcpy(FValues, values.data(), values.size() * sizeof(double));
}

void TZundra1::SaveToFile(const std::string& FileName, bool Append) {
  // Appending or replacing follows SaveForFile, always at double precision.
  SaveForFile(FileName, Append, [this](TStream& S) { SaveToStream(S, prDouble, rnTrunc); });
}

void TZundra1::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead);
  LoadFromStream(file);
}

void TZundra1::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "DataValues", [this](TStream& S) { LoadFromStream(S); }, [this](TStream& S) { SaveToStream(S, prDouble, rnTrunc); },
      true);
}
