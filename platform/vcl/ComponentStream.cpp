/*
 * Writes and reads the binary component stream: a four-byte signature, the root's class name and
 * name, its stored properties as name and value pairs, and two list ends. TWriter walks a
 * component's published properties and its DefineProperties data, writing for each a short-string
 * property name and then a value led by a one-byte type tag. Nested objects become dotted property
 * names, collections become tagged lists, and component references become names. TReader reverses
 * this into an existing or newly created root, checking counts against the bytes left and nesting
 * against MaxDepth. It records references as fixups and resolves them only after the whole root is
 * read; numbers are little-endian and floats travel as 80-bit extended values converted by hand.
 */
#include "platform/vcl/ComponentStream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
// The four bytes WriteSignature puts first and ReadSignature demands byte for byte; any other
// start is "Invalid stream format".
constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// Nesting of collections, object paths and lists; deeper streams are refused, not recursed into.
constexpr int MaxDepth = 64;

// Two read failures used throughout: InvalidFormat for broken structure, PropValueError for a tag
// the expected value cannot take.
[[noreturn]] void InvalidFormat() { throw EReadError("Invalid stream format"); }
[[noreturn]] void PropValueError() { throw EReadError("Invalid property value"); }

// Writes the low sizeof(U) bytes of v, least significant first, whatever the host order; a
// negative v goes through uint64_t, so its two's complement bytes are written (int16_t -2 gives FE
// FF).
template <class U>
void PutLE(uint8_t* out, U v) {
  for (size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

// Reassembles sizeof(U) little-endian bytes; for a signed U the final cast takes the top bit as
// the sign, so a single byte FF read as int8_t is -1 and stays -1 when widened to int64_t.
template <class U>
U GetLE(const uint8_t* in) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<U>(v);
}

// Encodes one code point as UTF-8 in one to four bytes, chosen by the limits 0x80, 0x800 and
// 0x10000; 0xE9 becomes C3 A9. The callers here pass only values up to 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A high surrogate followed by a low one joins into one code point and consumes both units: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;  // lone surrogate
    }
    AppendUtf8(out, u);
  }
  return out;
}

// The four integer tags, which ReadFloat accepts as numbers and the collection readers take as an
// optional item index.
bool IsIntTag(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }

// Increments a depth counter for one scope and refuses streams nested too deep.
class TDepthGuard {
public:
  // The increment is undone before throwing because a constructor that throws never runs its
  // destructor; without it each refused level would leave the depth one too high for the rest of
  // the read.
  explicit TDepthGuard(int& depth) : FDepth(depth) {
    if (++FDepth > MaxDepth) {
      --FDepth;
      InvalidFormat();
    }
  }
  ~TDepthGuard() { --FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
  int& FDepth;
};

// Guards the list of look-up procedures, which all readers share.
std::mutex GlobalLock;
std::vector<TFindGlobalComponent>& GlobalProcs() {
  static std::vector<TFindGlobalComponent> procs;
  return procs;
}

// Last resort of FindReference for a first name part: asks each registered procedure in
// registration order and takes the first non-null answer. The lock stays held while the procedures
// run.
TComponent* FindGlobalComponent(const std::string& Name) {
  std::lock_guard<std::mutex> guard(GlobalLock);
  for (const auto& proc : GlobalProcs())
    if (TComponent* c = proc(Name)) return c;
  return nullptr;
}
}  // namespace

// Adds a procedure that FindReference consults when a name is neither found among the root's
// components nor in its owner chain.
void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  std::lock_guard<std::mutex> guard(GlobalLock);
  GlobalProcs().push_back(std::move(Proc));
}

// Removes every registered procedure at once; single procedures cannot be removed.
void UnregisterFindGlobalComponentProcs() {
  std::lock_guard<std::mutex> guard(GlobalLock);
  GlobalProcs().clear();
}

// ---- 80-bit extended ----

void DoubleToExtended(double Value, uint8_t (&Out)[10]) {
  // The 10-byte extended layout: a 64-bit mantissa with an explicit integer bit, then 15 exponent
  // bits biased by 16383 and the sign. For 1.0 the double exponent 1023 becomes 16383 and the
  // mantissa 2^63; zero keeps both at 0, so only the sign is written.
  const auto bits = std::bit_cast<uint64_t>(Value);
  const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  int e = 0;
  if (exp == 0x7FF) {  // infinity or NaN: payload kept bit for bit
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
  } else if (exp == 0) {
    if (frac != 0) {  // a double denormal is a normal extended
      const int shift = std::countl_zero(frac);
      mant = frac << shift;
      // The denormal is frac * 2^-1074; once normalised it is mant * 2^(e - 16383 - 63), so e =
      // 16383 + 63 - 1074 - shift = 15372 - shift.
      e = 15372 - shift;
    }
  } else {
    e = exp - 1023 + 16383;
    mant = (uint64_t{1} << 63) | (frac << 11);
  }
  // Mantissa in bytes 0 to 7, sign and exponent in bytes 8 and 9.
  PutLE(Out, mant);
  PutLE(Out + 8, static_cast<uint16_t>(sign | e));
}

// Rounds to the nearest double, ties to even. Values too large become infinity of the same sign,
// values too small become signed zero, and encodings with no double form (pseudo-infinity,
// unnormals) become a quiet NaN.
double ExtendedToDouble(const uint8_t (&In)[10]) {
  const auto mant = GetLE<uint64_t>(In);
  const auto se = GetLE<uint16_t>(In + 8);
  const uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
  const int e = se & 0x7FFF;
  const bool integerBit = (mant >> 63) != 0;
  const uint64_t quietNaN = sign | (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51);
  if (e == 0x7FFF) {
    if (!integerBit) return std::bit_cast<double>(quietNaN);  // pseudo-infinity, pseudo-NaN
    // Integer bit set and no other mantissa bits: infinity.
    if ((mant << 1) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    // NaN payload: the top 52 fraction bits below the integer bit are kept.
    uint64_t frac = (mant >> 11) & ((uint64_t{1} << 52) - 1);
    if (frac == 0) frac = uint64_t{1} << 51;  // payload below a double's reach: still a NaN
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | frac);
  }
  if (mant == 0) return std::bit_cast<double>(sign);
  if (e != 0 && !integerBit) return std::bit_cast<double>(quietNaN);  // unnormal
  if (e == 0) return std::bit_cast<double>(sign);  // extended denormals lie far below doubles
  int E = e - 16383;
  if (E > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  if (E >= -1022) {
    // Normal range: keep the top 53 of 64 mantissa bits and round on the 11 dropped ones, ties to
    // even; 0x400 is exactly half a unit in the last place.
    uint64_t r = mant >> 11;
    const uint64_t rem = mant & 0x7FF;
    if (rem > 0x400 || (rem == 0x400 && (r & 1))) ++r;
    // Rounding up an all-ones mantissa carries into bit 53 (2^53 - 1 plus one); halving gives
    // 2^52, exactly 1.0 at the next exponent, which may itself overflow to infinity.
    if (r == (uint64_t{1} << 53)) {
      r >>= 1;
      ++E;
      if (E > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    }
    return std::bit_cast<double>(sign | (static_cast<uint64_t>(E + 1023) << 52) | (r & ((uint64_t{1} << 52) - 1)));
  }
  // Denormal result: count units of 2^-1074.
  const int shift = -1011 - E;  // >= 12
  // Beyond 64 the value is under half the smallest denormal and rounds to zero; at exactly 64 the
  // whole mantissa is the remainder, since shifting a 64-bit value by 64 is undefined.
  if (shift > 64) return std::bit_cast<double>(sign);
  uint64_t r = shift == 64 ? 0 : mant >> shift;
  const uint64_t rem = shift == 64 ? mant : mant & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rem > half || (rem == half && (r & 1))) ++r;
  return std::bit_cast<double>(sign | r);  // r == 2^52 is the smallest normal, as it should be
}

// ---- TWriter ----

void TWriter::WriteBytes(const void* Data, size_t Count) {
  // The stream takes an int count, so larger blocks are refused before any byte is written.
  if (Count > static_cast<size_t>(INT_MAX)) throw EWriteError("Stream write error");
  FStream.WriteBuffer(Data, static_cast<int>(Count));
}

void TWriter::WriteValue(TValueType Value) {
  const uint8_t b = Value;
  WriteBytes(&b, 1);
}

// The short string form used for class, component and property names, identifiers and set
// elements: one length byte, then the bytes, so each is limited to 255 bytes.
void TWriter::WriteStr(const std::string& Value) {
  if (Value.size() > 255) throw EWriteError("Name too long for a component stream: " + Value.substr(0, 64) + "...");
  const uint8_t n = static_cast<uint8_t>(Value.size());
  WriteBytes(&n, 1);
  WriteBytes(Value.data(), Value.size());
}

void TWriter::WriteSignature() { WriteBytes(Signature, 4); }

// Uses the smallest tag that holds the value: 100 goes as vaInt8 and one byte, 200 as vaInt16 and
// C8 00, 70000 as vaInt32 and four bytes.
void TWriter::WriteInteger(int64_t Value) {
  uint8_t buf[8];
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(vaInt8);
    PutLE(buf, static_cast<int8_t>(Value));
    WriteBytes(buf, 1);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(vaInt16);
    PutLE(buf, static_cast<int16_t>(Value));
    WriteBytes(buf, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    PutLE(buf, static_cast<int32_t>(Value));
    WriteBytes(buf, 4);
  } else {
    WriteValue(vaInt64);
    PutLE(buf, Value);
    WriteBytes(buf, 8);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

// A vaString of length one, the only shape ReadChar accepts.
void TWriter::WriteChar(char Value) {
  WriteValue(vaString);
  const uint8_t bytes[2] = {1, static_cast<uint8_t>(Value)};
  WriteBytes(bytes, 2);
}

// Every float goes through extended here; WriteSingle and WriteDouble write raw IEEE bits under
// their own tags, which ReadFloat also reads.
void TWriter::WriteFloat(double Value) {
  uint8_t ext[10];
  DoubleToExtended(Value, ext);
  WriteValue(vaExtended);
  WriteBytes(ext, 10);
}

void TWriter::WriteSingle(float Value) {
  uint8_t buf[4];
  PutLE(buf, std::bit_cast<uint32_t>(Value));
  WriteValue(vaSingle);
  WriteBytes(buf, 4);
}

void TWriter::WriteDouble(double Value) {
  uint8_t buf[8];
  PutLE(buf, std::bit_cast<uint64_t>(Value));
  WriteValue(vaDouble);
  WriteBytes(buf, 8);
}

// Only pure ASCII uses vaString or vaLString, because the reader takes those bytes as Latin-1; any
// byte of 0x80 or more forces vaUTF8String so the text reads back unchanged. A 300-character ASCII
// string goes as vaLString with a four-byte length.
void TWriter::WriteString(const std::string& Value) {
  const bool ascii = std::all_of(Value.begin(), Value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
    return;
  }
  if (Value.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError("Stream write error");
  WriteValue(ascii ? vaLString : vaUTF8String);
  uint8_t len[4];
  PutLE(len, static_cast<int32_t>(Value.size()));
  WriteBytes(len, 4);
  WriteBytes(Value.data(), Value.size());
}

// The four words with their own tags are matched ignoring case, so "true" reads back as "True";
// anything else is vaIdent and a short string.
void TWriter::WriteIdent(const std::string& Ident) {
  if (SameText(Ident, "False"))
    WriteValue(vaFalse);
  else if (SameText(Ident, "True"))
    WriteValue(vaTrue);
  else if (SameText(Ident, "Null"))
    WriteValue(vaNull);
  else if (SameText(Ident, "nil"))
    WriteValue(vaNil);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

// One tag per alternative: empty as vaNil, TVarNull as vaNull, integers by size, doubles as
// extended, the remaining alternative as a string; ReadVariant dispatches on the same tags.
void TWriter::WriteVariant(const TVariant& Value) {
  std::visit(
      [this](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>)
          WriteValue(vaNil);
        else if constexpr (std::is_same_v<V, TVarNull>)
          WriteValue(vaNull);
        else if constexpr (std::is_same_v<V, int64_t>)
          WriteInteger(v);
        else if constexpr (std::is_same_v<V, double>)
          WriteFloat(v);
        else if constexpr (std::is_same_v<V, bool>)
          WriteBoolean(v);
        else
          WriteString(v);
      },
      Value);
}

// Lists open with vaList, and every list, property list and collection ends with a vaNull byte.
void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() { WriteValue(vaNull); }

// FPropPath holds the dotted prefix of the nested object being written, so Color of an object
// property Font is named "Font.Color"; ReadProperty walks that path back.
void TWriter::WritePropName(const std::string& Name) { WriteStr(FPropPath + Name); }

// FRoot must be set before writing so that ReferenceName writes references to the root itself as
// "Owner".
void TWriter::WriteDescendent(TComponent& Root) {
  FRoot = &Root;
  WriteSignature();
  WriteComponent(Root);
}

// The earlier csWriting flag is put back on both paths, so a nested or failed write leaves the
// component's state as it found it.
void TWriter::WriteComponent(TComponent& Component) {
  const bool wasWriting = Component.ComponentState().Contains(csWriting);
  Component.SetState(csWriting, true);
  try {
    WriteStr(Component.ClassName());
    WriteStr(Component.Name());
    WriteProperties(Component);
    // The first vaNull closes the property list, the second the list of children, always empty
    // here and required empty by ReadRootComponent.
    WriteListEnd();
    WriteListEnd();  // no child components
  } catch (...) {
    Component.SetState(csWriting, wasWriting);
    throw;
  }
  Component.SetState(csWriting, wasWriting);
}

// Published properties first, in GetPropList order and only those IsStored accepts, then what
// DefineProperties adds through DefineProperty and DefineBinaryProperty.
void TWriter::WriteProperties(TPersistent& Instance) {
  for (const TPropInfo* p : GetPropList(Instance.ClassType()))
    if (p->IsStored(Instance)) WriteProperty(Instance, *p);
  Instance.DefineProperties(*this);
}

// Each kind is left out while it holds its default (declared default for ordinals, FloatDefault
// for floats, zero, empty or unassigned for the rest), so a reader leaves such properties as
// constructed.
void TWriter::WriteProperty(TPersistent& Instance, const TPropInfo& Prop) {
  if (!Prop.HasGetter()) return;
  // Object properties pass without a setter because collections and nested objects are written
  // into, not replaced; WriteObject asks for a setter only for references.
  if (Prop.Kind != tkClass && !Prop.HasSetter()) return;  // read-only values are not streamed
  switch (Prop.Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
      WriteOrdinal(Instance, Prop);
      break;
    case tkFloat: {
      const double v = Prop.GetFloat(Instance);
      if (v == Prop.FloatDefault) return;  // NaN is always written
      WritePropName(Prop.Name);
      WriteFloat(v);  // singles too: every float becomes an extended, exactly
      break;
    }
    case tkInt64: {
      const int64_t v = Prop.GetOrd(Instance);
      if (v == 0) return;
      WritePropName(Prop.Name);
      WriteInteger(v);
      break;
    }
    case tkString: {
      const std::string v = Prop.GetStr(Instance);
      if (v.empty()) return;
      WritePropName(Prop.Name);
      WriteString(v);
      break;
    }
    case tkVariant: {
      const TVariant v = Prop.GetVar(Instance);
      if (std::holds_alternative<std::monostate>(v)) return;
      WritePropName(Prop.Name);
      WriteVariant(v);
      break;
    }
    case tkClass:
      WriteObject(Instance, Prop);
      break;
    default:  // events have no name to write
      break;
  }
}

void TWriter::WriteOrdinal(TPersistent& Instance, const TPropInfo& Prop) {
  const int64_t v = Prop.GetOrd(Instance);
  // An enumeration value without a name cannot be written as an identifier, so the write fails
  // rather than produce a stream that cannot be read back.
  if (Prop.HasDefault && v == Prop.Default) return;
  if (Prop.Kind == tkEnumeration && Prop.EnumType->Name(v).empty())
    throw EWriteError("Invalid property value: " + Prop.Name);
  WritePropName(Prop.Name);
  switch (Prop.Kind) {
    case tkInteger:
      WriteInteger(v);
      break;
    case tkChar:
      WriteChar(static_cast<char>(v));
      break;
    case tkEnumeration:
      WriteIdent(Prop.EnumType->Name(v));
      break;
    default:  // set: the identifiers of its elements, then an empty one
      WriteValue(vaSet);
      // Bit i stands for element i, and only bits 0 to 62 are written, matching ReadSetValue. Mask
      // 0b101 over elements A, B, C writes vaSet, "A", "C", "".
      for (int i = 0; i < Prop.EnumType->Count() && i < 63; ++i)
        if (v & (int64_t{1} << i)) WriteStr(Prop.EnumType->Name(i));
      WriteStr("");
      break;
  }
}

// Names a component so FindReference can find it from the root: the root is "Owner", one owned by
// the root or by nothing is its bare name, one owned elsewhere is "OwnerName.Name". An empty
// result means no findable name, and the property is left out.
std::string TWriter::ReferenceName(TComponent& Component) const {
  if (&Component == FRoot) return "Owner";
  if (Component.Name().empty()) return {};
  TComponent* owner = Component.Owner();
  if (!owner || owner == FRoot) return Component.Name();
  if (owner->Name().empty()) return {};  // could not be found again
  return owner->Name() + "." + Component.Name();
}

// A null object writes nothing. A component that is not a subcomponent becomes a reference by
// name, only when it can be set back; a collection is written inline; any other persistent object,
// subcomponents included, has its properties written under this property's name as path prefix.
void TWriter::WriteObject(TPersistent& Instance, const TPropInfo& Prop) {
  TObject* obj = Prop.GetObj(Instance);
  if (!obj) return;
  auto* component = dynamic_cast<TComponent*>(obj);
  if (component && !component->ComponentStyle().Contains(csSubComponent)) {
    if (!Prop.HasSetter()) return;
    const std::string ref = ReferenceName(*component);
    if (ref.empty()) return;
    WritePropName(Prop.Name);
    WriteIdent(ref);
  } else if (auto* collection = dynamic_cast<TCollection*>(obj)) {
    WritePropName(Prop.Name);
    WriteCollection(*collection);
  } else if (auto* persistent = dynamic_cast<TPersistent*>(obj)) {
    const std::string saved = FPropPath;
    FPropPath += Prop.Name + ".";
    try {
      WriteProperties(*persistent);
    } catch (...) {
      FPropPath = saved;
      throw;
    }
    FPropPath = saved;
  }
}

// Item properties are relative to the item, so the path is emptied while they are written and
// restored afterwards, on failure too. Each item is one list and a final vaNull ends the
// collection; no item index is written, though the reader accepts one.
void TWriter::WriteCollection(TCollection& Value) {
  WriteValue(vaCollection);
  const std::string saved = FPropPath;
  FPropPath.clear();
  try {
    for (int i = 0; i < Value.Count(); ++i) {
      WriteListBegin();
      WriteProperties(*Value.Items(i));
      WriteListEnd();
    }
  } catch (...) {
    FPropPath = saved;
    throw;
  }
  FPropPath = saved;
  WriteListEnd();
}

// Nothing is written without HasData and a write procedure; the procedure writes the value after
// the name.
void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(*this);
}

// The data goes into a memory block first so its length can precede it: vaBinary, a four-byte
// length, then the bytes.
void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  TMemoryStream block;
  WriteData(block);
  if (block.Size() > INT32_MAX) throw EWriteError("Stream write error");
  WriteValue(vaBinary);
  uint8_t len[4];
  PutLE(len, static_cast<int32_t>(block.Size()));
  WriteBytes(len, 4);
  WriteBytes(block.Memory(), static_cast<size_t>(block.Size()));
}

// ---- TReader ----

void TReader::ReadBytes(void* Data, int64_t Count) {
  // Counts come from the stream and may be anything; negative or oversized ones are refused as a
  // broken format before ReadBuffer sees them.
  if (Count < 0 || Count > INT_MAX) InvalidFormat();
  FStream.ReadBuffer(Data, static_cast<int>(Count));
}

// Length of long strings, binary data and wide strings. Checking it against the bytes left makes a
// damaged length of two billion fail here instead of allocating that much.
int32_t TReader::ReadCount() {
  uint8_t buf[4];
  ReadBytes(buf, 4);
  const auto n = GetLE<int32_t>(buf);
  if (n < 0) InvalidFormat();
  // Checked against what is left before anything is allocated for it.
  if (n > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
  return n;
}

// Bytes above vaDouble's value are refused, so no larger byte is ever cast to TValueType.
TValueType TReader::ReadValue() {
  uint8_t b;
  ReadBytes(&b, 1);
  if (b > vaDouble) InvalidFormat();
  return static_cast<TValueType>(b);
}

// Peeks: reads the tag and steps back one byte, so the value's own reader sees the tag again.
TValueType TReader::NextValue() {
  const TValueType v = ReadValue();
  FStream.Seek(-1, soCurrent);
  return v;
}

// Peeks the raw byte: where a list may end, the next byte is either the end or the length of a
// property name, which can be any value, not only a value tag.
bool TReader::EndOfList() {
  uint8_t b;
  ReadBytes(&b, 1);
  FStream.Seek(-1, soCurrent);
  return b == vaNull;
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) PropValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) PropValueError();
}

// One length byte, so at most 255 bytes, taken as they stand without any conversion.
std::string TReader::ReadStr() {
  uint8_t n;
  ReadBytes(&n, 1);
  std::string s(n, '\0');
  ReadBytes(s.data(), n);
  return s;
}

// Each byte becomes the code point of the same value: E9 becomes C3 A9, ASCII bytes stay single.
std::string TReader::ReadLatin1(int64_t Count) {
  std::string raw(static_cast<size_t>(Count), '\0');
  ReadBytes(raw.data(), Count);
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

void TReader::ReadSignature() {
  char sig[4];
  ReadBytes(sig, 4);
  if (std::memcmp(sig, Signature, 4) != 0) InvalidFormat();
}

// Accepts any of the four integer tags and sign-extends the payload to 64 bits.
int64_t TReader::ReadInt64() {
  uint8_t buf[8];
  switch (ReadValue()) {
    case vaInt8:
      ReadBytes(buf, 1);
      return GetLE<int8_t>(buf);
    case vaInt16:
      ReadBytes(buf, 2);
      return GetLE<int16_t>(buf);
    case vaInt32:
      ReadBytes(buf, 4);
      return GetLE<int32_t>(buf);
    case vaInt64:
      ReadBytes(buf, 8);
      return GetLE<int64_t>(buf);
    default:
      PropValueError();
  }
}

int TReader::ReadInteger() {
  // vaInt64 is refused, so only payloads of at most 32 bits reach the cast to int.
  if (NextValue() == vaInt64) PropValueError();
  return static_cast<int>(ReadInt64());
}

bool TReader::ReadBoolean() {
  const TValueType v = ReadValue();
  if (v != vaTrue && v != vaFalse) PropValueError();
  return v == vaTrue;
}

char TReader::ReadChar() {
  if (ReadValue() != vaString) PropValueError();
  uint8_t bytes[2];
  ReadBytes(bytes, 2);
  if (bytes[0] != 1) PropValueError();
  return static_cast<char>(bytes[1]);
}

// Integer tags read as floats, so a value stored as 3 reads as 3.0. Otherwise the tag is consumed
// and the payload read in its own layout; currency stores ten-thousandths, so a raw 12345 gives
// 1.2345.
double TReader::ReadFloat() {
  const TValueType t = NextValue();
  if (IsIntTag(t)) return static_cast<double>(ReadInt64());
  ReadValue();
  uint8_t buf[10];
  switch (t) {
    case vaExtended:
      ReadBytes(buf, 10);
      return ExtendedToDouble(buf);
    case vaDouble:
    case vaDate:
      ReadBytes(buf, 8);
      return std::bit_cast<double>(GetLE<uint64_t>(buf));
    case vaSingle:
      ReadBytes(buf, 4);
      return std::bit_cast<float>(GetLE<uint32_t>(buf));
    case vaCurrency:  // a 64-bit integer of ten-thousandths
      ReadBytes(buf, 8);
      return static_cast<double>(GetLE<int64_t>(buf)) / 10000.0;
    default:
      PropValueError();
  }
}

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }
double TReader::ReadDouble() { return ReadFloat(); }

// Short and long strings are Latin-1 and converted, UTF-8 strings are taken as they are, wide
// strings are UTF-16 little-endian units.
std::string TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: {
      uint8_t n;
      ReadBytes(&n, 1);
      return ReadLatin1(n);
    }
    case vaLString:
      return ReadLatin1(ReadCount());
    case vaUTF8String: {
      std::string s(static_cast<size_t>(ReadCount()), '\0');
      ReadBytes(s.data(), static_cast<int64_t>(s.size()));
      return s;
    }
    case vaWString: {
      const int64_t n = ReadCount();
      // ReadCount checked n bytes, but a wide string needs 2n.
      if (2 * n > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
      std::vector<uint8_t> raw(static_cast<size_t>(2 * n));
      ReadBytes(raw.data(), 2 * n);
      std::vector<uint16_t> units(static_cast<size_t>(n));
      for (size_t i = 0; i < units.size(); ++i) units[i] = GetLE<uint16_t>(&raw[2 * i]);
      return Utf16ToUtf8(units);
    }
    default:
      PropValueError();
  }
}

// The inverse of WriteIdent: the four special tags come back with fixed spellings.
std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      PropValueError();
  }
}

// Dispatches on the peeked tag, and each branch's reader takes the tag itself; currency and date
// tags come back as doubles.
TVariant TReader::ReadVariant() {
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return std::monostate{};
    case vaNull:
      ReadValue();
      return TVarNull{};
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      return ReadInt64();
    case vaExtended:
    case vaDouble:
    case vaSingle:
    case vaCurrency:
    case vaDate:
      return ReadFloat();
    case vaFalse:
    case vaTrue:
      return ReadBoolean();
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      return ReadString();
    default:
      PropValueError();
  }
}

// Steps over one value of any tag without interpreting it, for kept properties. Lists and
// collections recurse, which the depth guard bounds, and each seek is first checked against the
// bytes left.
void TReader::SkipValue() {
  TDepthGuard depth(FDepth);
  auto skip = [this](int64_t n) {
    if (n > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
    FStream.Seek(n, soCurrent);
  };
  switch (ReadValue()) {
    case vaNull:
    case vaNil:
    case vaFalse:
    case vaTrue:
      break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8:
      skip(1);
      break;
    case vaInt16:
      skip(2);
      break;
    case vaInt32:
    case vaSingle:
      skip(4);
      break;
    case vaInt64:
    case vaDouble:
    case vaCurrency:
    case vaDate:
      skip(8);
      break;
    case vaExtended:
      skip(10);
      break;
    case vaString:
    case vaIdent:
      ReadStr();
      break;
    case vaLString:
    case vaUTF8String:
    case vaBinary:
      skip(ReadCount());
      break;
    case vaWString:
      skip(2 * int64_t{ReadCount()});
      break;
    // Set elements are short strings up to the empty one that ends the set.
    case vaSet:
      while (!ReadStr().empty()) {
      }
      break;
    // The shape ReadCollection reads: per item an optional integer index, then a list of name and
    // value pairs; a final end closes the collection.
    case vaCollection:
      while (!EndOfList()) {
        if (IsIntTag(NextValue())) ReadInt64();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

// A first byte with its high four bits all set is a flag byte, not the class name's length, and is
// consumed; otherwise it is put back. Flag 0x02 means an integer follows, which is read and
// dropped.
void TReader::ReadPrefix() {
  uint8_t b;
  ReadBytes(&b, 1);
  if ((b & 0xF0) != 0xF0) {
    FStream.Seek(-1, soCurrent);
    return;
  }
  if (b & 0x02) ReadInteger();  // child position: no meaning for a root
}

// Fills Root or, when Root is null, a new component of the stream's class with no owner; the
// unique_ptr deletes that component if the read fails and lets it go only after Loaded.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  std::unique_ptr<TComponent> created;
  try {
    ReadSignature();
    ReadPrefix();
    const std::string className = ReadStr();
    if (!Root) {
      TClass c = FindClass(className);
      // A class without NewComponent cannot be created with an owner, so it cannot be a root.
      if (!c->NewComponent) throw EClassNotFound("Class " + className + " not found");
      created.reset(c->NewComponent(nullptr));
      Root = created.get();
    }
    FRoot = Root;
    const std::string name = ReadStr();
    Root->SetState(csLoading, true);
    Root->SetState(csReading, true);
    // A root in design state keeps its own name.
    if (!Root->ComponentState().Contains(csDesigning)) Root->SetName(name);
    while (!EndOfList()) ReadProperty(*Root);
    ReadListEnd();
    if (!EndOfList()) throw EReadError("Invalid stream format: child components are not supported");
    ReadListEnd();
    // References are resolved only after every property is read, so a reference may name a
    // component that a later property sets up.
    ResolveFixups();
  } catch (const EStreamError&) {
    FFixups.clear();
    if (Root) Root->SetState(csReading, false), Root->SetState(csLoading, false);
    throw;
  } catch (const EFilerError&) {
    FFixups.clear();
    if (Root) Root->SetState(csReading, false), Root->SetState(csLoading, false);
    throw;
  } catch (const Exception& e) {  // a bad root name, for one
    FFixups.clear();
    if (Root) Root->SetState(csReading, false), Root->SetState(csLoading, false);
    throw EReadError(e.Message());
  }
  // csReading is cleared before Loaded and csLoading only after it, so Loaded still sees the
  // component loading.
  Root->SetState(csReading, false);
  Root->Loaded();
  Root->SetState(csLoading, false);
  created.release();
  return Root;
}

// A dotted name walks object properties from Instance: "Font.Color" takes the object held by Font
// and sets Color on it; a missing or non-object step is "Invalid property path".
void TReader::ReadProperty(TPersistent& Instance) {
  // Bounds recursion through collections, whose items read their properties here again.
  TDepthGuard depth(FDepth);
  const std::string name = ReadStr();
  if (name.empty()) InvalidFormat();
  TPersistent* instance = &Instance;
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    const TPropInfo* p = GetPropInfo(*instance, std::string_view(name).substr(start, dot - start));
    TObject* obj = (p && p->Kind == tkClass) ? p->GetObj(*instance) : nullptr;
    instance = dynamic_cast<TPersistent*>(obj);
    if (!instance) throw EReadError("Invalid property path");
    start = dot + 1;
  }
  const std::string last = name.substr(start);
  // "Error reading Root.Name: message": what failed, named by the property it belongs to.
  auto named = [&](const std::string& Message) {
    // For a root named Sig1 and a bad value under Window the message reads "Error reading
    // Sig1.Window: Invalid property value"; an unnamed root leaves out the prefix.
    const std::string root = (FRoot && !FRoot->Name().empty()) ? FRoot->Name() + "." : std::string();
    return EReadError("Error reading " + root + name + ": " + Message);
  };
  try {
    if (const TPropInfo* p = GetPropInfo(*instance, last)) {
      ReadPropValue(*instance, *p);
      return;
    }
    // Not published: DefineProperties gets the name. TReader::DefineProperty empties FPropName
    // when it claims the value, so a name still set afterwards means nothing read it.
    FPropName = last;
    instance->DefineProperties(*this);
  } catch (const EStreamError& e) {
    FPropName.clear();
    // A damaged value names the property it belongs to; an inner property has named itself.
    if (std::string_view(e.Message()).starts_with("Error reading ")) throw;
    throw named(e.Message());
  } catch (const Exception& e) {
    FPropName.clear();
    throw named(e.Message());
  }
  if (!FPropName.empty()) {
    FPropName.clear();
    throw EReadError("Property " + name + " does not exist");
  }
}

void TReader::ReadPropValue(TPersistent& Instance, const TPropInfo& Prop) {
  // A kept property holds its present value; the stream's value is stepped over.
  if (Prop.IsKept(Instance)) {
    SkipValue();
    return;
  }
  // Object properties come before the setter check, since collections are filled in place without
  // one.
  if (Prop.Kind == tkClass) {
    ReadObjectValue(Instance, Prop);
    return;
  }
  if (!Prop.HasSetter()) throw EReadError("Property is read-only");
  // Every ordinal passes the declared range and, where StreamedBytesPer is given,
  // CheckStreamedSize before the setter sees it.
  auto setOrd = [&](int64_t v) {
    if (v < Prop.MinValue || v > Prop.MaxValue) PropValueError();
    if (Prop.StreamedBytesPer) CheckStreamedSize(v, Prop.StreamedBytesPer(Instance));
    Prop.SetOrd(Instance, v);
  };
  switch (Prop.Kind) {
    case tkInteger:
    case tkInt64:
      setOrd(ReadInt64());
      break;
    case tkChar:
      setOrd(static_cast<unsigned char>(ReadChar()));
      break;
    case tkEnumeration: {
      const int v = Prop.EnumType->ValueOf(ReadIdent());
      if (v < 0) PropValueError();
      setOrd(v);
      break;
    }
    case tkSet:
      setOrd(ReadSetValue(Prop));
      break;
    case tkFloat:
      Prop.SetFloat(Instance, ReadFloat());
      break;
    case tkString:
      Prop.SetStr(Instance, ReadString());
      break;
    case tkVariant:
      Prop.SetVar(Instance, ReadVariant());
      break;
    case tkMethod:
      // Handlers have no names here: nil clears, a method name is taken and ignored.
      if (NextValue() == vaNil) {
        ReadValue();
        Prop.ClearEvent(Instance);
      } else {
        ReadIdent();
      }
      break;
    default:
      PropValueError();
  }
}

// Refuses a count whose data could not fit in the rest of the stream: with 10 bytes left and 4 per
// unit, 10 / 4 = 2, so 2 passes and 3 fails. Dividing the remainder instead of multiplying Units
// cannot overflow.
void TReader::CheckStreamedSize(int64_t Units, int64_t BytesPer) const {
  if (Units > 0 && BytesPer > 0 && Units > (FStream.Size() - FStream.Position()) / BytesPer) InvalidFormat();
}

// Element names up to the empty terminator become bits: elements 0 and 2 give 0b101. Unknown names
// and indexes of 63 or more are refused, since bit 63 is the sign.
int64_t TReader::ReadSetValue(const TPropInfo& Prop) {
  if (ReadValue() != vaSet) PropValueError();
  int64_t mask = 0;
  for (std::string s = ReadStr(); !s.empty(); s = ReadStr()) {
    const int v = Prop.EnumType->ValueOf(s);
    if (v < 0 || v >= 63) PropValueError();
    mask |= int64_t{1} << v;
  }
  return mask;
}

// vaCollection fills the collection the property already holds, vaNil clears through SetObj at
// once, and vaIdent is only recorded as a fixup, with the collections being read, for
// ResolveFixups to set later.
void TReader::ReadObjectValue(TPersistent& Instance, const TPropInfo& Prop) {
  const TValueType t = NextValue();
  if (t == vaCollection) {
    ReadValue();
    auto* collection = dynamic_cast<TCollection*>(Prop.GetObj(Instance));
    if (!collection) PropValueError();
    ReadCollection(*collection);
  } else if (t == vaNil || t == vaIdent) {
    if (!Prop.SetObj) throw EReadError("Property is read-only");
    if (t == vaNil) {
      ReadValue();
      Prop.SetObj(Instance, nullptr);
    } else {
      FFixups.push_back({&Instance, &Prop, ReadIdent(), FCollections});
    }
  } else {
    PropValueError();
  }
}

void TReader::ReadCollection(TCollection& Collection) {
  TDepthGuard depth(FDepth);
  // Fixups already taken from this collection's old items go first, since Clear deletes those
  // items. Pushing the collection on FCollections lets fixups made inside record it; BeginUpdate
  // and the push are undone on every path.
  DropFixupsIn(Collection);  // its items are about to go
  Collection.BeginUpdate();
  FCollections.push_back(&Collection);
  try {
    Collection.Clear();
    while (!EndOfList()) {
      if (IsIntTag(NextValue())) ReadInt64();  // item order: not needed
      TCollectionItem* item = Collection.Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(*item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    FCollections.pop_back();
    Collection.EndUpdate();
    throw;
  }
  FCollections.pop_back();
  Collection.EndUpdate();
}

// Removes each pending fixup whose Containers include Collection, that is, each one recorded while
// that collection was being read.
void TReader::DropFixupsIn(const TCollection& Collection) {
  std::erase_if(FFixups, [&](const TFixup& f) {
    return std::find(f.Containers.begin(), f.Containers.end(), &Collection) != f.Containers.end();
  });
}

// Splits Name at the dots. The first part is "Owner" for the root, else a component of the root,
// else the root or one of its owners by name, else a global look-up; later parts step up on
// "Owner" or down to an owned component. "Panel1.Button1" finds Panel1, then its Button1; null
// when a step fails.
TComponent* TReader::FindReference(const std::string& Name) const {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t dot = Name.find('.'); dot != std::string::npos; dot = Name.find('.', start)) {
    parts.push_back(Name.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(Name.substr(start));
  TComponent* c = nullptr;
  if (SameText(parts[0], "Owner")) {
    c = FRoot;
  } else {
    c = FRoot->FindComponent(parts[0]);
    for (TComponent* o = FRoot; !c && o; o = o->Owner())
      if (SameText(o->Name(), parts[0])) c = o;
    if (!c) c = FindGlobalComponent(parts[0]);
  }
  for (size_t i = 1; c && i < parts.size(); ++i)
    c = SameText(parts[i], "Owner") ? c->Owner() : c->FindComponent(parts[i]);
  return c;
}

void TReader::ResolveFixups() {
  // The list is moved out first, so FFixups is empty however the loop ends. Stream errors pass as
  // they are; other setter errors are wrapped with the property's name.
  std::vector<TFixup> fixups = std::move(FFixups);
  FFixups.clear();
  for (const TFixup& f : fixups) {
    TComponent* c = FindReference(f.Name);
    if (!c) continue;  // not found: the property keeps its value
    try {
      f.Prop->SetObj(*f.Instance, c);
    } catch (const EStreamError&) {
      throw;
    } catch (const Exception& e) {
      throw EReadError("Error reading " + f.Prop->Name + ": " + e.Message());
    }
  }
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // Acts only for the name ReadProperty is asking about, compared ignoring case, and only with a
  // read procedure; clearing FPropName tells ReadProperty the value was taken.
  if (FPropName.empty() || !ReadData || !SameText(Name, FPropName)) return;
  FPropName.clear();
  ReadData(*this);
}

// Reads vaBinary and a checked length into a memory block and rewinds it, so the procedure reads
// the data from its start and cannot run on into the outer stream.
void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc&,
                                   bool) {
  if (FPropName.empty() || !ReadData || !SameText(Name, FPropName)) return;
  FPropName.clear();
  if (ReadValue() != vaBinary) PropValueError();
  const int32_t n = ReadCount();
  TMemoryStream block;
  block.SetSize(n);
  ReadBytes(block.Memory(), n);
  block.SetPosition(0);
  ReadData(block);
}

// ---- free helpers ----

void WriteComponent(TStream& Stream, TComponent& Instance) {
  TWriter writer(Stream);
  writer.WriteDescendent(Instance);
}

// With a null Instance the stream's class is created with no owner and returned, and the caller
// then owns it.
TComponent* ReadComponent(TStream& Stream, TComponent* Instance) {
  TReader reader(Stream);
  return reader.ReadRootComponent(Instance);
}
