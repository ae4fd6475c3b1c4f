#pragma once
// The binary component stream: the layout of the well-known binary form file, byte for byte.
//
//   "TPF0"                        signature
//   class name, component name    short strings (a length byte, then the bytes)
//   properties                    each a short-string name and a typed value; a zero byte ends them
//   child components              none written here; a zero byte ends them
//
// A value is a tag byte (TValueType) and its payload, little-endian: integers in the smallest of
// 8, 16, 32 (or 64) bits; floats as 10-byte extended (8-byte doubles and 4-byte singles are also
// read); identifiers (enumerations, Booleans, component references) by name; sets as a list of
// identifiers; collections as a list of item property lists; binary data as a 32-bit length and
// the bytes. Properties of an object property are written under "Prop.Sub" names.
//
// Choices of this implementation:
// - A float property is written whenever it differs from its declared default, which is what a new
//   instance holds (0 when none is declared): a value of 0 where a new instance holds 1 reloads.
// - Strings: ASCII text is written as vaString (up to 255 bytes) or vaLString; text with other
//   bytes as vaUTF8String. Reading takes all four string tags; vaString/vaLString bytes above 127
//   are read as Latin-1, vaWString as UTF-16.
// - Events cannot be written (a handler is a std::function, not a named method); an event value in
//   a stream is read and ignored, except nil, which clears the handler.
// - A reference is written as the component's name when its owner is the root, as
//   "Owner.Name" otherwise, and as "Owner" for the root itself. Reading looks the first part up
//   among the root's components, then along the root's chain of owners, then in the components
//   registered with RegisterFindGlobalComponentProc. A name that cannot be found leaves the
//   property as it was.
// - Reading a collection always replaces its items, also when the stream holds no item.
// - A property declared KeptWhile skips its stored value while the condition holds; one declared
//   SizesStreamedData refuses a size its following bytes cannot fill, before its setter allocates.
// - Child components of the root are not written; a stream holding some is refused.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaDouble
};

class TReader;
class TWriter;

// What DefineProperties talks to: the reader or the writer of the stream.
class TFiler {
public:
  using TReaderProc = std::function<void(TReader&)>;
  using TWriterProc = std::function<void(TWriter&)>;
  using TStreamProc = std::function<void(TStream&)>;

  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;
  virtual ~TFiler() = default;

  // A property of values written and read through the filer's value routines. The writer writes
  // it only when HasData is true.
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  // A block of bytes. The read procedure gets a stream holding exactly the block.
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

  TComponent* Root() const { return FRoot; }
  TStream& Stream() const { return FStream; }

protected:
  TStream& FStream;
  TComponent* FRoot = nullptr;
};

// Writes component streams. Raises EWriteError when the stream cannot take the bytes and
// when a name or identifier is longer than the 255 bytes of a short string.
class TWriter : public TFiler {
public:
  explicit TWriter(TStream& Stream) : TFiler(Stream) {}

  // Signature, then the component as the root.
  void WriteDescendent(TComponent& Root);
  void WriteSignature();
  void WriteComponent(TComponent& Component);
  // Published properties that differ from their defaults, then DefineProperties.
  void WriteProperties(TPersistent& Instance);
  void WriteCollection(TCollection& Value);

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  // Values, for DefineProperty write procedures.
  void WriteInteger(int64_t Value);  // smallest integer tag that holds it
  void WriteBoolean(bool Value);
  void WriteChar(char Value);
  void WriteFloat(double Value);  // 10-byte extended
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteString(const std::string& Value);
  void WriteIdent(const std::string& Ident);  // False, True, nil and Null get their own tags
  void WriteVariant(const TVariant& Value);
  void WriteListBegin();
  void WriteListEnd();
  void WriteStr(const std::string& Value);  // a bare short string
  void WriteValue(TValueType Value);

private:
  void WriteProperty(TPersistent& Instance, const TPropInfo& Prop);
  void WriteOrdinal(TPersistent& Instance, const TPropInfo& Prop);
  void WriteObject(TPersistent& Instance, const TPropInfo& Prop);
  void WritePropName(const std::string& Name);
  void WriteBytes(const void* Data, size_t Count);
  std::string ReferenceName(TComponent& Component) const;

  std::string FPropPath;
};

// Reads component streams into existing objects. A damaged or truncated stream raises EReadError:
// "Invalid stream format", "Stream read error", "Property X does not exist", and "Error reading
// Name.Prop: ..." for a failure in a property's value ("Error reading Length: Invalid stream format")
// or setter. Properties read before the error keep their values.
class TReader : public TFiler {
public:
  explicit TReader(TStream& Stream) : TFiler(Stream) {}

  // Reads a whole stream into Root (the root takes the stream's component name unless it is in
  // the design state), resolves the references and then calls Root's Loaded. With Root nullptr
  // the class is created by its registered name, without owner; the caller owns the result.
  TComponent* ReadRootComponent(TComponent* Root);
  void ReadSignature();
  // Reads one property (name and value) into Instance.
  void ReadProperty(TPersistent& Instance);
  void ReadCollection(TCollection& Collection);

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  // Values, for DefineProperty read procedures. Each raises "Invalid property value" when the
  // next value has another type.
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  int ReadInteger();
  int64_t ReadInt64();
  bool ReadBoolean();
  char ReadChar();
  double ReadFloat();  // extended, double, single, currency, date or integer
  float ReadSingle();
  double ReadDouble();
  std::string ReadString();
  std::string ReadIdent();
  TVariant ReadVariant();
  std::string ReadStr();
  void SkipValue();

private:
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    std::string Name;
    std::vector<const TCollection*> Containers;  // collections whose items hold Instance
  };

  void ReadPropValue(TPersistent& Instance, const TPropInfo& Prop);
  void ReadObjectValue(TPersistent& Instance, const TPropInfo& Prop);
  int64_t ReadSetValue(const TPropInfo& Prop);
  // Raises "Invalid stream format" when Units of BytesPer bytes exceed what the stream has left.
  void CheckStreamedSize(int64_t Units, int64_t BytesPer) const;
  void ReadPrefix();
  void ReadBytes(void* Data, int64_t Count);
  int32_t ReadCount();  // a 32-bit length that the rest of the stream can hold
  std::string ReadLatin1(int64_t Count);
  void ResolveFixups();
  TComponent* FindReference(const std::string& Name) const;
  void DropFixupsIn(const TCollection& Collection);

  std::string FPropName;  // the defined property looked for in DefineProperties
  std::vector<TFixup> FFixups;
  std::vector<const TCollection*> FCollections;  // collections being read, outermost first
  int FDepth = 0;
};

// Writes Instance as a component stream (signature first).
void WriteComponent(TStream& Stream, TComponent& Instance);
// Reads a component stream into Instance (nullptr: creates the class named in the stream).
TComponent* ReadComponent(TStream& Stream, TComponent* Instance);

// A look-up of top-level components by name for references that leave the root (the GUI layer
// registers its forms here). The procedure answers nullptr when it knows no such component.
using TFindGlobalComponent = std::function<TComponent*(const std::string& Name)>;
void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc);
void UnregisterFindGlobalComponentProcs();

// Exact conversion between doubles and the 80-bit extended format (little-endian: 8 bytes of
// mantissa with an explicit integer bit, then sign and 15-bit exponent). Extended to double rounds
// to nearest, ties to even, overflowing to infinity and underflowing through denormals to zero;
// NaNs keep their sign and top payload bits; unnormals and pseudo-NaNs become NaN.
void DoubleToExtended(double Value, uint8_t (&Out)[10]);
double ExtendedToDouble(const uint8_t (&In)[10]);
