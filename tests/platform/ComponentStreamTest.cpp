/*
 * Tests the property metadata and component streaming through their public functions, then the
 * 80-bit extended conversions used for floating-point values. The helpers in the anonymous
 * namespace build streams by hand. Str makes a length-prefixed name, Cat joins pieces, and Stream
 * wraps property bytes in the signature, the class name, the component name and the two list ends.
 * Save and Load pass a component through a TMemoryStream. Global look-up procs and class
 * registrations are undone in the test that makes them, so later tests do not see them.
 */
#include "tests/platform/StreamTestComponents.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {
// Copies the whole stream, whatever its position, from Memory() for Size() bytes.
std::vector<uint8_t> Bytes(TMemoryStream& s) { return {s.Memory(), s.Memory() + s.Size()}; }

std::vector<uint8_t> Save(TComponent& c) {
  TMemoryStream s;
  WriteComponent(s, c);
  return Bytes(s);
}

// Reads the bytes into an existing component, so properties the bytes leave out keep their current
// values.
void Load(const std::vector<uint8_t>& bytes, TComponent& c) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  // WriteBuffer leaves the position at the end, so without this rewind ReadComponent would start
  // past the data and fail with a read error.
  s.SetPosition(0);
  ReadComponent(s, &c);
}

// Gives the message of the EReadError that loading the bytes raises.
std::string ReadError(const std::vector<uint8_t>& bytes, TComponent& c) {
  return MessageOf<EReadError>([&] { Load(bytes, c); });
}

// One length byte, then the characters with no terminator; for example, Str("Hi") is {2, 'H',
// 'i'}.
std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> r(s.size() + 1);
  r[0] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), r.begin() + 1);
  return r;
}

// Signature, class TTestComponent, the given name, then the property bytes and both list ends.
std::vector<uint8_t> Stream(const std::string& name, const std::vector<uint8_t>& props) {
  std::vector<uint8_t> r{'T', 'P', 'F', '0'};
  for (const auto& part : {Str("TTestComponent"), Str(name), props}) r.insert(r.end(), part.begin(), part.end());
  // The first zero ends the property list and the second ends the child list; the child-component
  // case below puts a class name where this second zero would go.
  r.push_back(0);
  r.push_back(0);
  return r;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
}  // namespace

TEST(TypInfo, PropertiesInheritedFirstInDeclarationOrder) {
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(&TTestDerived::StaticClass())) names.push_back(p->Name);
  const std::vector<std::string> expected{"Name",  "Tag",   "Count", "Level", "Small",   "Letter",
                                          "Filter", "Enabled", "Flag", "Options", "Gain", "Ratio",
                                          "Big",   "Caption", "Extra", "Sub",   "Partner", "Items",
                                          "OnChange"};
  EXPECT_EQ(names, expected);
  // The redeclared Count sits where the ancestor's was and carries the new default.
  EXPECT_EQ(GetPropInfo(&TTestDerived::StaticClass(), "count")->Default, 7);
  EXPECT_EQ(GetPropInfo(&TTestComponent::StaticClass(), "Count")->Default, 5);
}

TEST(TypInfo, KindsFollowTheGetterTypes) {
  struct Case {
    const char* name;
    TTypeKind kind;
  };
  const Case cases[] = {{"Count", tkInteger}, {"Letter", tkChar},     {"Filter", tkEnumeration},
                        {"Enabled", tkEnumeration}, {"Options", tkSet}, {"Gain", tkFloat},
                        {"Ratio", tkFloat},  {"Big", tkInt64},       {"Caption", tkString},
                        {"Extra", tkVariant}, {"Sub", tkClass},      {"Partner", tkClass},
                        {"Items", tkClass},  {"OnChange", tkMethod}};
  for (const Case& c : cases) EXPECT_EQ(GetPropInfo(&TTestComponent::StaticClass(), c.name)->Kind, c.kind) << c.name;
  // A const instance exercises the GetPropInfo overload that takes an object instead of a class.
  const TTestComponent probe(nullptr);
  EXPECT_TRUE(GetPropInfo(probe, "Partner")->IsComponentRef());
  EXPECT_TRUE(GetPropInfo(probe, "Items")->IsCollection());
  EXPECT_FALSE(GetPropInfo(probe, "Sub")->HasSetter());
  EXPECT_TRUE(GetPropInfo(probe, "Ratio")->IsSingle);
  EXPECT_EQ(GetPropInfo(probe, "Small")->MinValue, -32768);
}

TEST(TypInfo, AccessByNameAndIdentifier) {
  TTestComponent c(nullptr);
  const TPropInfo& filter = *GetPropInfo(c, "Filter");
  // An identifier is matched without regard to case, but GetEnumProp returns the declared
  // spelling.
  SetEnumProp(c, filter, "TFBANDPASS");
  EXPECT_EQ(c.Filter(), tfBandPass);
  EXPECT_EQ(GetEnumProp(c, filter), "tfBandPass");
  EXPECT_THROW(SetEnumProp(c, filter, "tfNone"), EPropertyError);
  EXPECT_THROW(SetOrdProp(c, filter, 4), EPropertyError);  // no such ordinal
  // 40000 is above 32767, the top of Small's range, whose bottom is checked above.
  EXPECT_THROW(SetOrdProp(c, "Small", 40000), EPropertyError);
  SetOrdProp(c, "Level", -3);
  EXPECT_EQ(c.Level(), -3);
  ExpectRaise<EPropertyError>([&] { GetOrdProp(c, "Missing"); }, "Property Missing does not exist");
  TTestSub wrong;
  // The Partner property accepts components of its own class, so a TTestSub is refused.
  EXPECT_THROW(SetObjectProp(c, *GetPropInfo(c, "Partner"), &wrong), EPropertyError);
  c.Sub()->SetGain(2.5);
  // A nested property is reached in two steps: get the Sub object, then look up Gain on that
  // object's own class.
  EXPECT_EQ(GetFloatProp(*GetObjectProp(c, *GetPropInfo(c, "Sub")), *GetPropInfo(*c.Sub(), "Gain")), 2.5);
}

// A component at its defaults writes only its header and the two list ends; Level and Flag have no
// default and are always written (Flag only while Enabled, its stored condition).
TEST(ComponentStream, MatchesTheFormFileLayoutByteForByte) {
  // Count 300 does not fit in one signed byte, so it goes out as vaInt16, little-endian: 300 =
  // 0x012C gives 0x2C, 0x01. Enabled false drops Flag, whose stored condition is Enabled.
  TTestComponent c(nullptr);
  c.SetName("Comp1");
  c.SetCount(300);
  c.SetFilter(tfHighPass);
  c.SetEnabled(false);
  c.SetGain(1.0);
  c.SetCaption("Hi");
  const std::vector<uint8_t> expected = Stream(
      "Comp1", Cat({Str("Count"), {0x03, 0x2C, 0x01},                 // vaInt16 300
                    Str("Level"), {0x02, 0x00},                       // vaInt8 0 (no default)
                    Str("Filter"), {0x07}, Str("tfHighPass"),         // vaIdent
                    Str("Enabled"), {0x08},                           // vaFalse
                    Str("Gain"), {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F},  // vaExtended 1.0
                    Str("Caption"), {0x06}, Str("Hi"),                // vaString
                    Str("Items"), {0x0E, 0x00}}));                    // vaCollection, no items
  EXPECT_EQ(Save(c), expected);

  TTestComponent plain(nullptr);
  // Unnamed, so the name is an empty string; Enabled is at its default, so Flag is written as
  // vaFalse.
  EXPECT_EQ(Save(plain), Stream("", Cat({Str("Level"), {0x02, 0x00}, Str("Flag"), {0x08}, Str("Items"), {0x0E, 0x00}})));
}

TEST(ComponentStream, EveryPropertyKindRoundTrips) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* a = new TTestComponent(&form);
  a->SetName("A");
  auto* b = new TTestComponent(&form);
  b->SetName("B");
  a->SetCount(-70000);
  a->SetLevel(12);
  a->SetSmall(-300);
  a->SetLetter('z');
  a->SetFilter(tfBandStop);
  a->SetFlag(true);
  a->SetOptions(TTestOptions().Include(toFast).Include(toLogged));
  a->SetGain(-1.0 / 3.0);
  a->SetRatio(0.1f);
  a->SetBig(int64_t{1} << 40);
  // 300 characters are too long for a one-byte length, so this covers the long-string form and
  // bytes above ASCII.
  a->SetCaption(std::string(300, 'x') + "\xC3\xA9");  // long and not ASCII
  a->SetExtra(TVariant{std::string("v")});
  a->SetTag(-1);
  a->Sub()->SetGain(4e-310);  // a denormal survives the extended round trip
  a->Sub()->SetLabel("sub");
  a->Sub()->Blob = {1, 2, 3};
  a->SetPartner(b);
  a->Items()->Add();
  auto* item = static_cast<TTestItem*>(a->Items()->Add());
  item->SetValue(9);
  item->SetTarget(b);
  a->Values = {1.5, -2.0, std::numeric_limits<double>::infinity()};
  a->Data = {0, 255, 7};

  auto* copy = new TTestComponent(&form);  // read as a sibling, so "B" resolves
  auto bytes = Save(*a);
  // Clears the name so the copy, which has the same owner, can take "A" without the duplicate-name
  // error shown in a later test.
  a->SetName("");
  Load(bytes, *copy);
  EXPECT_EQ(copy->Name(), "A");
  EXPECT_EQ(copy->Count(), -70000);
  EXPECT_EQ(copy->Level(), 12);
  EXPECT_EQ(copy->Small(), -300);
  EXPECT_EQ(copy->Letter(), 'z');
  EXPECT_EQ(copy->Filter(), tfBandStop);
  EXPECT_TRUE(copy->Flag());
  EXPECT_TRUE(copy->Options().Contains(toFast));
  EXPECT_FALSE(copy->Options().Contains(toExact));
  EXPECT_TRUE(copy->Options().Contains(toLogged));
  EXPECT_EQ(copy->Gain(), -1.0 / 3.0);
  EXPECT_EQ(copy->Ratio(), 0.1f);
  EXPECT_EQ(copy->Big(), int64_t{1} << 40);
  EXPECT_EQ(copy->Caption(), a->Caption());
  EXPECT_EQ(copy->Extra(), TVariant{std::string("v")});
  EXPECT_EQ(copy->Tag(), -1);
  EXPECT_EQ(copy->Sub()->Gain(), 4e-310);
  EXPECT_EQ(copy->Sub()->Label(), "sub");
  EXPECT_EQ(copy->Sub()->Blob, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(copy->Partner(), b);
  EXPECT_EQ(copy->PartnerWhenLoaded, b);  // references are resolved before Loaded
  EXPECT_EQ(copy->LoadedCount, 1);
  ASSERT_EQ(copy->Items()->Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(copy->Items()->Items(1))->Value(), 9);
  EXPECT_EQ(static_cast<TTestItem*>(copy->Items()->Items(1))->Target(), b);
  EXPECT_EQ(copy->Values, a->Values);
  EXPECT_EQ(copy->Data, a->Data);
  // Both state flags must be cleared once reading has finished.
  EXPECT_FALSE(copy->ComponentState().Contains(csLoading));
  EXPECT_FALSE(copy->ComponentState().Contains(csReading));
  // The reference is stored as the sibling's plain name, qualified by its owner since a
  // reference leaves the root.
  const std::vector<uint8_t> ref = Cat({Str("Partner"), {0x07}, Str("Form1.B")});
  // The stored reference must appear somewhere among the saved bytes as an identifier.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), ref.begin(), ref.end()), bytes.end());
}

TEST(ComponentStream, ReadingReplacesCollectionsAndKeepsWhatTheStreamLeavesOut) {
  TTestComponent source(nullptr), dest(nullptr);
  dest.SetLevel(4);
  dest.SetCaption("kept");
  dest.Items()->Add();
  dest.Items()->Add();
  source.SetLevel(8);
  // Level has no default and is written, Caption is empty and is not, and Items is written as an
  // empty collection.
  Load(Save(source), dest);
  EXPECT_EQ(dest.Level(), 8);
  EXPECT_EQ(dest.Caption(), "kept");  // empty strings are not written
  EXPECT_EQ(dest.Items()->Count(), 0);  // a stored empty collection empties it
}

TEST(ComponentStream, ReferencesToUnknownOrNilComponents) {
  TTestComponent c(nullptr), other(nullptr);
  c.SetPartner(&other);
  // "Nobody" is nowhere to be found: the property keeps its value.
  Load(Stream("", Cat({Str("Partner"), {0x07}, Str("Nobody")})), c);
  EXPECT_EQ(c.Partner(), &other);
  Load(Stream("", Cat({Str("Partner"), {0x0D}})), c);  // vaNil
  EXPECT_EQ(c.Partner(), nullptr);
  // Found through the global look-up.
  other.SetName("Other");
  // SameText compares without regard to case, so the stored "Other" matches "other".
  RegisterFindGlobalComponentProc([&](const std::string& n) -> TComponent* { return SameText(n, "other") ? &other : nullptr; });
  Load(Stream("", Cat({Str("Partner"), {0x07}, Str("Other")})), c);
  // The proc captures the local `other` by reference, so it must be removed before the test ends.
  UnregisterFindGlobalComponentProcs();
  EXPECT_EQ(c.Partner(), &other);
}

TEST(ComponentStream, ReadsDoublesSinglesIntegersAndWideStrings) {
  TTestComponent c(nullptr);
  std::vector<uint8_t> dbl{0x15};  // vaDouble 2.5
  const double v = 2.5;
  uint8_t raw[8];
  // Copies the host's representation of 2.5, which matches the stream's little-endian order on a
  // little-endian machine.
  std::memcpy(raw, &v, 8);
  dbl.insert(dbl.end(), raw, raw + 8);
  Load(Stream("", Cat({Str("Gain"), dbl, Str("Ratio"), {0x02, 0x03},  // vaInt8 3 into a float
                       Str("Caption"), {0x12, 0x02, 0, 0, 0, 0xE9, 0x00, 0x3C, 0xD8}})),  // vaWString "é" + lone surrogate
       c);
  EXPECT_EQ(c.Gain(), 2.5);
  EXPECT_EQ(c.Ratio(), 3.0f);
  // The length is 2 UTF-16 units. 0x00E9 becomes the UTF-8 bytes C3 A9, and the unpaired 0xD83C
  // becomes the replacement character EF BF BD.
  EXPECT_EQ(c.Caption(), "\xC3\xA9\xEF\xBF\xBD");
}

TEST(ComponentStream, EventsAreSkippedOnWriteAndNilClearsThem) {
  TTestComponent c(nullptr);
  c.OnChange = [](TObject*) {};
  auto bytes = Save(c);
  const auto name = Str("OnChange");
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()), bytes.end());
  // Reading an identifier into an event leaves some handler set, and a later vaNil clears it.
  Load(Stream("", Cat({Str("OnChange"), {0x07}, Str("Form1Click")})), c);
  EXPECT_TRUE(static_cast<bool>(c.OnChange));
  Load(Stream("", Cat({Str("OnChange"), {0x0D}})), c);
  EXPECT_FALSE(static_cast<bool>(c.OnChange));
}

TEST(ComponentStream, DamagedStreamsRaiseReadErrors) {
  TTestComponent c(nullptr);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Reading the bytes: {0, 0, 1, 0} as an int32 is 65536, outside Small's range. 0xFFFFFFFF is -1
  // as a length. 0x7FFFFFFF is far more than the bytes that follow.
  const Case cases[] = {
      {"empty", {}, "Stream read error"},
      {"bad signature", {'T', 'P', 'F', '1', 0, 0, 0, 0}, "Invalid stream format"},
      {"unknown property", Stream("", Cat({Str("Nope"), {0x02, 0x01}})), "Property Nope does not exist"},
      {"enum of another type", Stream("", Cat({Str("Filter"), {0x02, 0x01}})), "Error reading Filter: Invalid property value"},
      {"unknown identifier", Stream("", Cat({Str("Filter"), {0x07}, Str("tfNone")})), "Error reading Filter: Invalid property value"},
      {"out of range", Stream("", Cat({Str("Small"), {0x04, 0, 0, 1, 0}})), "Error reading Small: Invalid property value"},
      {"unknown set element", Stream("", Cat({Str("Options"), {0x0B}, Str("toSlow"), {0}})), "Error reading Options: Invalid property value"},
      {"unknown tag", Stream("", Cat({Str("Level"), {0x40}})), "Error reading Level: Invalid stream format"},
      {"string longer than the stream", Stream("", Cat({Str("Caption"), {0x0C, 0xFF, 0xFF, 0xFF, 0x7F}})),
       "Error reading Caption: Stream read error"},
      {"negative length", Stream("", Cat({Str("Data"), {0x0A, 0xFF, 0xFF, 0xFF, 0xFF}})), "Error reading Data: Invalid stream format"},
      {"bad path", Stream("", Cat({Str("Count.X"), {0x02, 0x01}})), "Invalid property path"},
      {"read-only value", Stream("", Cat({Str("Sub"), {0x02, 0x01}})), "Error reading Sub: Invalid property value"},
      {"child component", Cat({{'T', 'P', 'F', '0'}, Str("TTestComponent"), Str(""), {0}, Str("TChild")}),
       "Invalid stream format: child components are not supported"},
  };
  // The same component is reused for every case; each expectation is on the message, not on the
  // component.
  for (const Case& k : cases) EXPECT_EQ(ReadError(k.bytes, c), k.message) << k.what;
}

TEST(ComponentStream, SetterFailuresNameThePropertyAndEarlierValuesStay) {
  TComponent owner(nullptr);
  auto* c = new TTestComponent(&owner);
  auto* d = new TTestComponent(&owner);
  d->SetName("Taken");
  // The root name comes first; a name in use fails with the owner's message, as a read error.
  EXPECT_EQ(ReadError(Stream("Taken", {}), *c), "A component named Taken already exists");
  // Level is set before Name fails and stays 7; Count comes after the failure, is never read and
  // keeps its default of 5. Loaded is not called.
  EXPECT_EQ(ReadError(Stream("", Cat({Str("Level"), {0x02, 0x07}, Str("Name"), {0x06}, Str("bad name"), Str("Count"), {0x02, 0x01}})), *c),
            "Error reading Name: 'bad name' is not a valid component name");
  EXPECT_EQ(c->Level(), 7);
  EXPECT_EQ(c->Count(), 5);
  EXPECT_EQ(c->LoadedCount, 0);
  EXPECT_FALSE(c->ComponentState().Contains(csLoading));
  // A reference to a component of another class fails after reading, naming the property.
  owner.SetName("Frm");
  auto* plain = new TComponent(&owner);
  plain->SetName("Plain");
  // "Frm.Plain" resolves to a plain TComponent, not a TTestComponent, so the failure comes only
  // once the reference is resolved after reading.
  EXPECT_EQ(ReadError(Stream("", Cat({Str("Partner"), {0x07}, Str("Frm.Plain")})), *c),
            "Error reading Partner: Invalid property value");
  EXPECT_EQ(c->Partner(), nullptr);
}

TEST(ComponentStream, EveryTruncationFailsCleanly) {
  TComponent form(nullptr);
  form.SetName("F");
  auto* a = new TTestComponent(&form);
  a->SetName("A");
  a->SetLevel(100000);
  a->SetCaption("text");
  a->SetGain(3.0);
  // A self-reference and an item target add the reference-resolution path to the bytes being cut.
  a->SetPartner(a);
  static_cast<TTestItem*>(a->Items()->Add())->SetTarget(a);
  a->Values = {1, 2};
  a->Data = {5, 6, 7};
  const auto bytes = Save(*a);
  // Each proper prefix, including the empty one, must raise EReadError; a fresh component per
  // length keeps the failures independent.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TTestComponent c(nullptr);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Load(cut, c), EReadError) << n;
  }
}

TEST(ComponentStream, DeepNestingIsRefusedNotRecursedInto) {
  TMemoryStream s;
  // Each byte opens one more list, so a recursive skip would need 100000 nested calls; the reader
  // must report a format error instead.
  const std::vector<uint8_t> lists(100000, vaList);
  s.WriteBuffer(lists.data(), static_cast<int>(lists.size()));
  s.SetPosition(0);
  TReader reader(s);
  ExpectRaise<EReadError>([&] { reader.SkipValue(); }, "Invalid stream format");
}

TEST(ComponentStream, CreatesRegisteredClassesByName) {
  RegisterClass<TTestComponent>();
  TTestComponent source(nullptr);
  source.SetLevel(3);
  TMemoryStream s;
  WriteComponent(s, source);
  s.SetPosition(0);
  // With no target, the reader makes the object from the class name in the stream; it has no
  // owner, so unique_ptr frees it.
  std::unique_ptr<TComponent> made(ReadComponent(s, nullptr));
  ASSERT_NE(dynamic_cast<TTestComponent*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<TTestComponent*>(made.get())->Level(), 3);
  UnRegisterClass(&TTestComponent::StaticClass());
  s.SetPosition(0);
  // The same bytes fail once the class is unregistered, so creation depends on the registry.
  EXPECT_THROW(ReadComponent(s, nullptr), EClassNotFound);
}

// ---- 80-bit extended ----

namespace {
std::vector<uint8_t> Ext(double v) {
  uint8_t e[10];
  DoubleToExtended(v, e);
  return {e, e + 10};
}
// Builds an extended value from its 64-bit mantissa, whose top bit is the explicit integer bit,
// and its sign-and-exponent word, in little-endian order.
double FromExt(uint64_t mant, uint16_t se) {
  uint8_t e[10];
  std::memcpy(e, &mant, 8);
  std::memcpy(e + 8, &se, 2);
  return ExtendedToDouble(e);
}
// Compares bit patterns, so -0.0 differs from 0.0 and NaN payloads must match exactly.
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
}  // namespace

TEST(Extended, KnownEncodings) {
  // Textbook encodings of the x87 extended format.
  EXPECT_EQ(Ext(1.0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  EXPECT_EQ(Ext(-2.0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
  EXPECT_EQ(Ext(0.0), (std::vector<uint8_t>(10, 0)));
  EXPECT_EQ(Ext(-0.0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Ext(INFINITY), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}));
  // The smallest denormal double is normal in extended: its exponent is 0x3FFF - 1074 = 0x3BCD,
  // with only the integer bit set.
  EXPECT_EQ(Ext(4.9406564584124654e-324), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}));  // 2^-1074
}

TEST(Extended, RoundsToNearestEvenAndHandlesTheEdges) {
  // A double keeps the top 53 of the 64 mantissa bits, dropping 11. Here 0x400 is exactly half of
  // the 0x800 unit, and the kept bits are even. In 0xC00 the kept low bit is odd, so the value
  // rounds up.
  EXPECT_EQ(FromExt(0x8000000000000400u, 0x3FFF), 1.0);  // tie, even stays
  EXPECT_EQ(Bits(FromExt(0x8000000000000C00u, 0x3FFF)), Bits(1.0) + 2);  // tie, odd rounds up
  EXPECT_EQ(Bits(FromExt(0x8000000000000401u, 0x3FFF)), Bits(1.0) + 1);
  // All 64 bits set at the largest double exponent round up past the largest finite double.
  EXPECT_EQ(FromExt(0xFFFFFFFFFFFFFFFFu, 0x3FFF + 1023), INFINITY);  // rounds past the largest double
  EXPECT_EQ(FromExt(0x8000000000000000u, 0x3FFF + 1024), INFINITY);
  EXPECT_EQ(FromExt(0x8000000000000000u, 0xBFFF + 1024), -INFINITY);
  // 2^-1075 is half the smallest denormal, and a tie goes to the even result, 0.
  EXPECT_EQ(Bits(FromExt(0x8000000000000000u, 0x3FFF - 1075)), 0u);  // half the smallest denormal: tie to 0
  EXPECT_EQ(Bits(FromExt(0x8000000000000001u, 0x3FFF - 1075)), 1u);
  EXPECT_EQ(Bits(FromExt(0xC000000000000000u, 0x3FFF - 1074)), 2u);  // 1.5 units: tie to even
  EXPECT_EQ(Bits(FromExt(0xFFFFFFFFFFFFFFFFu, 0x3FFF - 1023)), Bits(2.2250738585072014e-308));  // up to the smallest normal
  EXPECT_EQ(Bits(FromExt(0x8000000000000000u, 0x0001)), 0u);
  // Exponent 0 with the sign bit set is far below the double range and gives -0.0.
  EXPECT_EQ(Bits(FromExt(0x0000000000000001u, 0x8000)), Bits(-0.0));  // extended denormal
  // The integer bit is clear with a nonzero exponent, an encoding that must come out as NaN.
  EXPECT_TRUE(std::isnan(FromExt(0x4000000000000000u, 0x3FFF)));  // unnormal
  EXPECT_TRUE(std::isnan(FromExt(0x0000000000000000u, 0x7FFF)));  // pseudo-infinity
  EXPECT_TRUE(std::isnan(FromExt(0xC000000000000000u, 0x7FFF)));
  EXPECT_TRUE(std::signbit(FromExt(0xC000000000000000u, 0xFFFF)));
  // Dropping the low 11 bits would leave an infinity pattern, but the value must still be NaN.
  EXPECT_TRUE(std::isnan(FromExt(0x8000000000000001u, 0x7FFF)));  // payload only in the low bits
}

TEST(Extended, DoublesRoundTripExactly) {
  // A fixed seed makes the 20000 random bit patterns, which include NaNs and denormals, the same
  // on every run.
  std::mt19937_64 rng(42);
  std::vector<double> values{0.0, -0.0, 1.0, -1.0 / 3.0, 2.2250738585072014e-308, 4.9406564584124654e-324,
                             1.7976931348623157e308, INFINITY, -INFINITY, std::nan("0x123")};
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<double>(rng()));
  for (double v : values) {
    uint8_t e[10];
    DoubleToExtended(v, e);
    EXPECT_EQ(Bits(ExtendedToDouble(e)), Bits(v));
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Independent reference: the x87 conversions of this machine's long double.
TEST(Extended, AgreesWithTheX87) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(rng());
    // An x87 load quiets signaling NaNs, so its bytes could differ from an exact conversion.
    if (std::isnan(d)) continue;
    const long double ld = d;
    uint8_t e[10];
    DoubleToExtended(d, e);
    // On x86 the first 10 bytes of a long double hold the extended value.
    EXPECT_EQ(std::memcmp(e, &ld, 10), 0);
    // Random extended values across the double range and beyond.
    uint8_t x[10];
    // Setting bit 63 keeps each random value normal.
    const uint64_t mant = rng() | (uint64_t{1} << 63);
    // The exponent falls within 1100 of the bias 16383 on either side, which covers the whole
    // double range plus overflow and underflow past it; bit 15 is a random sign.
    const uint16_t se = static_cast<uint16_t>((rng() % (2 * 1100)) + 16383 - 1100) | static_cast<uint16_t>((rng() & 1) << 15);
    std::memcpy(x, &mant, 8);
    std::memcpy(x + 8, &se, 2);
    long double lx = 0;
    std::memcpy(&lx, x, 10);
    EXPECT_EQ(Bits(ExtendedToDouble(x)), Bits(static_cast<double>(lx))) << std::hex << mant << " " << se;
  }
}
#endif
