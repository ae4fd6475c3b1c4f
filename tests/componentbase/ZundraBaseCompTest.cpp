/*
 * Tests how a component is saved, loaded, copied and reset. SaveToStream writes a class-name
 * header and then a property stream. LoadFromStream checks that header against the component's own
 * class and sets only the properties the stream holds, keeping the component's name. Assign,
 * AssignTemplate and the file and dialog variants are checked on top of that. TProbe publishes
 * properties that are reset or written differently: with and without declared defaults, a float, a
 * string, and Size, which is left out and ignored while BlockAssign is raised. SaveTemplate and
 * LoadTemplate are driven by a scripted file dialog installed through
 * SetTemplateFileDialogFactory.
 */
#include "componentbase/ZundraBaseComp.h"
#include "componentbase/ZundraDialogs.h"
#include "platform/vcl/ComponentStream.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Three values for Mode, so a non-default value (pmThird) can be told apart from the declared
// default pmSecond.
ZUNDRA_ENUM(TProbeMode, pmFirst, pmSecond, pmThird)

// A component with one property of each kind that the reset and the stream treat differently.
class TProbe : public TZundraComponent {
  ZUNDRA_CLASS(TProbe, TZundraComponent)
public:
  explicit TProbe(TComponent* AOwner) : TZundraComponent(AOwner) {}

  int Count() const { return FCount; }
  void SetCount(int Value) { FCount = Value; }
  int Free() const { return FFree; }
  void SetFree(int Value) { FFree = Value; }
  double Gain() const { return FGain; }
  void SetGain(double Value) { FGain = Value; }
  TProbeMode Mode() const { return FMode; }
  void SetMode(TProbeMode Value) { FMode = Value; }
  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // Left out of templates, as the connections and bulk data of the real components are.
  int Size() const { return FSize; }
  // Ignores new values while BlockAssign is raised, so loading a template cannot change Size.
  void SetSize(int Value) {
    if (!BlockAssign()) FSize = Value;
  }
  // False while BlockAssign is raised, so templates are written without Size.
  bool SizeStored() const { return !BlockAssign(); }
  std::string EditorClass() const override { return "TProbeForm"; }

  // Counts Loaded calls: a stream load must call it exactly once.
  int LoadedCalls = 0;
  void Loaded() override {
    inherited::Loaded();
    ++LoadedCalls;
  }

private:
  // Starts at the declared default of 10.
  int FCount = 10;
  int FFree = 0;
  // Gain has no declared default. Resets set it to 0, not to this 1.5.
  double FGain = 1.5;
  TProbeMode FMode = pmSecond;
  std::string FCaption;
  int FSize = 0;
};

ZUNDRA_PUBLISH(TProbe) {
  // A Count equal to 10 is not written, and a reset brings it back to 10.
  P.Prop("Count", &TProbe::Count, &TProbe::SetCount).Default(10);
  P.Prop("Free", &TProbe::Free, &TProbe::SetFree);  // no declared default
  P.Prop("Gain", &TProbe::Gain, &TProbe::SetGain);
  P.Prop("Mode", &TProbe::Mode, &TProbe::SetMode).Default(pmSecond);
  // Strings have no declared default here, and resets leave them as they are.
  P.Prop("Caption", &TProbe::Caption, &TProbe::SetCaption);
  // Written and read only while SizeStored holds, that is, while BlockAssign is down.
  P.Prop("Size", &TProbe::Size, &TProbe::SetSize).Stored(&TProbe::SizeStored);
}

// Another class, for the mismatch checks.
class TOtherProbe : public TZundraComponent {
  ZUNDRA_CLASS(TOtherProbe, TZundraComponent)
public:
  explicit TOtherProbe(TComponent* AOwner) : TZundraComponent(AOwner) {}
};
ZUNDRA_PUBLISH(TOtherProbe) {}

namespace {

// Copies the whole stream from its start, regardless of Position.
std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers as a user would: confirms with a name and a filter entry, or cancels.
class TScriptedDialog : public TFileDialogIntf {
public:
  // SeenFilter may be null, in which case the filter string is not recorded.
  TScriptedDialog(bool Confirm, std::string Name, int Filter, std::string* SeenFilter)
      : FConfirm(Confirm), FName(std::move(Name)), FFilter(Filter), FSeenFilter(SeenFilter) {}
  bool Execute(const std::string& Filter) override {
    // Records the filter string the caller offered. The return value is the OK or cancel answer.
    if (FSeenFilter) *FSeenFilter = Filter;
    return FConfirm;
  }
  std::string FileName() const override { return FName; }
  int FilterIndex() const override { return FFilter; }

private:
  bool FConfirm;
  std::string FName;
  int FFilter;
  std::string* FSeenFilter;
};

}  // namespace

class ComponentStreamTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  // Made with owner as their owner. The fixture never deletes them itself.
  TProbe* a = new TProbe(&owner);
  TProbe* b = new TProbe(&owner);
  void SetUp() override {
    // Distinct names, so the tests can see that names are neither written nor taken from the
    // stream.
    a->SetName("Signal1");
    b->SetName("Signal2");
  }
};

TEST_F(ComponentStreamTest, HeaderIsLengthAndClassNameThenTheStreamWithAnEmptyRootName) {
  TMemoryStream s;
  a->SaveToStream(s);
  const std::string bytes = Bytes(s);
  ASSERT_GE(bytes.size(), 10u);
  // A four-byte length of 6 and then the six characters of the class name.
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x06\x00\x00\x00TProbe", 10));
  EXPECT_EQ(bytes.substr(10, 4), "TPF0");
  // After the signature: class name and an empty root name as short strings.
  EXPECT_EQ(bytes.substr(14, 8), std::string("\x06TProbe\x00", 8));
  // The component's own name is not written anywhere in the stream.
  EXPECT_EQ(bytes.find("Signal1"), std::string::npos);
  EXPECT_EQ(a->Name(), "Signal1");
}

TEST_F(ComponentStreamTest, LoadKeepsTheNameAndSetsTheStoredProperties) {
  a->SetCount(3);
  a->SetGain(2.25);
  a->SetMode(pmThird);
  a->SetCaption("x y");
  TMemoryStream s;
  a->SaveToStream(s);
  s.SetPosition(0);
  b->SetTag(7);  // a's Tag is at its default and not in the stream: b keeps its own
  b->LoadFromStream(s);
  EXPECT_EQ(b->Name(), "Signal2");
  EXPECT_EQ(b->Count(), 3);
  EXPECT_EQ(b->Gain(), 2.25);
  EXPECT_EQ(b->Mode(), pmThird);
  EXPECT_EQ(b->Caption(), "x y");
  EXPECT_EQ(b->Tag(), 7);
  EXPECT_EQ(b->LoadedCalls, 1);
  // The load consumes the whole stream.
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(ComponentStreamTest, ClassMismatchRaisesAndLeavesTheComponentUnchanged) {
  TOtherProbe other(nullptr);
  TMemoryStream s;
  other.SaveToStream(s);
  s.SetPosition(0);
  a->SetCount(4);
  ExpectRaise([&] { a->LoadFromStream(s); }, "Data format type missmatch: TOtherProbe <> TProbe");
  EXPECT_EQ(a->Count(), 4);
  EXPECT_EQ(a->Name(), "Signal1");
  // Four bytes of length plus the 11 characters of "TOtherProbe": only the header was read.
  EXPECT_EQ(s.Position(), 4 + 11);  // nothing read beyond the name
}

TEST_F(ComponentStreamTest, DamagedHeadersAreStreamErrors) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"short length", std::string("\x06\x00", 2)},
      {"short name", std::string("\x06\x00\x00\x00TPr", 7)},
      // 300 is read as 254 bytes of name; the stream holds fewer.
      {"length 300", std::string("\x2c\x01\x00\x00TProbe", 10)},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), static_cast<int>(c.bytes.size()));
    s.SetPosition(0);
    // Each damaged header must fail as a read error, and the name must survive.
    EXPECT_THROW(a->LoadFromStream(s), EReadError) << c.what;
    EXPECT_EQ(a->Name(), "Signal1") << c.what;
  }
}

TEST(ClassNameHeader, LengthIsClampedTo254AndNegativeToEmpty) {
  TMemoryStream s;
  // A length of 300 followed by 300 letters.
  const std::string big = "\x2c\x01\x00\x00" + std::string(300, 'A');
  s.WriteBuffer(big.data(), static_cast<int>(big.size()));
  s.SetPosition(0);
  EXPECT_EQ(ReadClassNameHeader(s), std::string(254, 'A'));
  // Only 254 characters are read after the length, and the rest stays in the stream.
  EXPECT_EQ(s.Position(), 4 + 254);

  TMemoryStream n;
  // Four 0xff bytes form a negative signed 32-bit length. It reads as an empty name and consumes
  // only those four bytes.
  n.WriteBuffer("\xff\xff\xff\xffTPF0", 8);
  n.SetPosition(0);
  EXPECT_EQ(ReadClassNameHeader(n), "");
  EXPECT_EQ(n.Position(), 4);
}

TEST_F(ComponentStreamTest, TruncatedBodyFailsAndTheNameSurvives) {
  TMemoryStream s;
  a->SetCount(3);
  a->SaveToStream(s);
  TMemoryStream cut;
  // The last three bytes of a valid stream are dropped.
  cut.WriteBuffer(s.Memory(), static_cast<int>(s.Size() - 3));
  cut.SetPosition(0);
  EXPECT_THROW(b->LoadFromStream(cut), EReadError);
  EXPECT_EQ(b->Name(), "Signal2");
}

TEST_F(ComponentStreamTest, AssignResetsDefaultsAndKeepsBothNames) {
  // Destination has non-default values; the source is at its defaults except Free.
  b->SetCount(99);
  b->SetGain(7.0);
  b->SetMode(pmFirst);
  b->SetFree(5);  // no declared default: the source always writes it
  a->SetFree(0);
  a->SetGain(0.0);
  // Assign resets b and then loads a's stream, so values a doesn't write fall back to their reset
  // values.
  b->Assign(a);
  EXPECT_EQ(b->Count(), 10);      // declared default
  EXPECT_EQ(b->Mode(), pmSecond);  // declared default
  EXPECT_EQ(b->Gain(), 0.0);      // floats reset to 0, and the source's 0 is not streamed
  // Free has no declared default, so a's 0 is written and replaces b's 5.
  EXPECT_EQ(b->Free(), 0);
  EXPECT_EQ(a->Name(), "Signal1");
  EXPECT_EQ(b->Name(), "Signal2");

  a->SetGain(3.5);
  b->Assign(a);
  // A gain other than 0 is written and copied.
  EXPECT_EQ(b->Gain(), 3.5);
}

TEST_F(ComponentStreamTest, AssignFromAnotherClassIsTheAssignmentError) {
  TOtherProbe other(nullptr);
  EXPECT_THROW(a->Assign(&other), EConvertError);
  // A null source fails in the same way.
  EXPECT_THROW(a->Assign(nullptr), EConvertError);
}

TEST(ResetPublishedDefaults, ResetsByKindAndLeavesStringsAndUndeclared) {
  TProbe p(nullptr);
  p.SetCount(1);
  p.SetFree(2);
  p.SetGain(3.0);
  p.SetMode(pmThird);
  p.SetCaption("kept");
  p.SetTag(6);
  ResetPublishedDefaults(&p);
  EXPECT_EQ(p.Count(), 10);
  // Free has no declared default and is not a float, so the reset keeps it. Tag goes back to 0.
  EXPECT_EQ(p.Free(), 2);
  EXPECT_EQ(p.Gain(), 0.0);
  EXPECT_EQ(p.Mode(), pmSecond);
  EXPECT_EQ(p.Caption(), "kept");
  EXPECT_EQ(p.Tag(), 0);
}

TEST_F(ComponentStreamTest, TemplatesLeaveOutWhatTheComponentHoldsBackAndLowerTheFlag) {
  a->SetSize(128);
  a->SetCount(2);
  b->SetSize(64);
  // Count is copied while Size is left out on both sides: a doesn't write it, and b's setter would
  // ignore it.
  b->AssignTemplate(a);
  EXPECT_EQ(b->Count(), 2);
  EXPECT_EQ(b->Size(), 64);
  EXPECT_FALSE(a->BlockAssign());
  EXPECT_FALSE(b->BlockAssign());

  b->Assign(a);
  // A plain Assign carries Size.
  EXPECT_EQ(b->Size(), 128);
}

TEST_F(ComponentStreamTest, FailingTemplateLoadLowersTheFlag) {
  TOtherProbe other(nullptr);
  TMemoryStream s;
  other.SaveToStream(s);
  s.SetPosition(0);
  // The template load fails on the class mismatch, and the flag is lowered all the same.
  EXPECT_THROW(a->LoadTemplateFromStream(s), Exception);
  EXPECT_FALSE(a->BlockAssign());
  TOtherProbe wrong(nullptr);
  // The wrong class fails, and neither side's flag is left raised.
  EXPECT_THROW(a->AssignTemplate(&wrong), EConvertError);
  EXPECT_FALSE(a->BlockAssign());
  EXPECT_FALSE(wrong.BlockAssign());
}

class ComponentFileTest : public ComponentStreamTest {
protected:
  TempFolder dir;
};

TEST_F(ComponentFileTest, FilesRoundTripAndAMissingFileIsIgnored) {
  const std::string name = dir.File("probe.cfg");
  a->SetCount(5);
  a->SetSize(9);
  a->SaveTemplateToFile(name);
  b->LoadTemplateFromFile(name);
  EXPECT_EQ(b->Count(), 5);
  // The template file has no Size, so b's untouched Size stays 0.
  EXPECT_EQ(b->Size(), 0);
  EXPECT_FALSE(b->BlockAssign());
  // Files start with the same header as streams.
  EXPECT_EQ(Slurp(name).substr(0, 10), std::string("\x06\x00\x00\x00TProbe", 10));

  a->SaveToFile(name);
  b->LoadFromFile(name);
  // A full save carries Size.
  EXPECT_EQ(b->Size(), 9);

  b->SetCount(1);
  b->LoadFromFile(dir.File("missing.cfg"));
  // Loading a missing file changes nothing and raises nothing.
  EXPECT_EQ(b->Count(), 1);
  // A folder that doesn't exist makes the save fail with EFCreateError.
  EXPECT_THROW(a->SaveToFile(dir.File("no/such/folder/x.cfg")), EFCreateError);
}

TEST(ZundraComponent, FlagsAndEditorClass) {
  TZundraComponent c(nullptr);
  EXPECT_FALSE(c.EditorActive());
  EXPECT_FALSE(c.BlockAssign());
  // Update is true on a fresh component.
  EXPECT_TRUE(c.Update());
  EXPECT_EQ(c.EditorClass(), "");
  c.SetEditorActive(true);
  EXPECT_TRUE(c.EditorActive());
  TProbe p(nullptr);
  TZundraComponent& base = p;
  EXPECT_EQ(base.EditorClass(), "TProbeForm");
}

class TemplateDialogTest : public ComponentFileTest {
protected:
  // Removes the script so later tests don't get this dialog.
  void TearDown() override { SetTemplateFileDialogFactory(nullptr); }
  void Script(bool Confirm, const std::string& Name, int Filter) {
    // Captures the arguments by value and records which kind of dialog was asked for.
    SetTemplateFileDialogFactory([=, this](TFileDialogKind Kind) {
      lastKind = Kind;
      return std::make_unique<TScriptedDialog>(Confirm, Name, Filter, &seenFilter);
    });
  }
  TFileDialogKind lastKind = fdkOpen;
  std::string seenFilter;
};

TEST_F(TemplateDialogTest, SaveChangesTheExtensionOnlyWithTheConfigFilter) {
  struct Case {
    std::string typed;
    int filter;
    std::string written;
  };
  // Only with the config filter entry (1) is the extension forced to .cfg. With entry 2 the typed
  // name is kept.
  const Case cases[] = {
      {"plain", 1, "plain.cfg"},
      {"name.txt", 1, "name.cfg"},
      {"name.txt", 2, "name.txt"},
  };
  for (const Case& c : cases) {
    Script(true, dir.File(c.typed), c.filter);
    EXPECT_TRUE(SaveTemplate(a));
    EXPECT_EQ(lastKind, fdkSave);
    EXPECT_EQ(seenFilter, "Config files (*.cfg)|*.cfg|All files (*.*)|*.*");
    EXPECT_TRUE(std::filesystem::exists(dir.File(c.written))) << c.typed;
    EXPECT_FALSE(a->BlockAssign());
    // Removed so the next case's exists check starts clean.
    std::filesystem::remove(dir.File(c.written));
  }
  Script(false, dir.File("cancelled"), 1);
  // A cancelled dialog returns false and writes nothing.
  EXPECT_FALSE(SaveTemplate(a));
  EXPECT_FALSE(std::filesystem::exists(dir.File("cancelled.cfg")));
}

TEST_F(TemplateDialogTest, LoadReadsTheFileOrReportsItMissing) {
  a->SetCount(8);
  a->SaveTemplateToFile(dir.File("t.cfg"));
  Script(true, dir.File("t.cfg"), 1);
  EXPECT_TRUE(LoadTemplate(b));
  EXPECT_EQ(lastKind, fdkOpen);
  EXPECT_EQ(b->Count(), 8);
  EXPECT_FALSE(b->BlockAssign());

  Script(true, dir.File("gone.cfg"), 1);
  // A confirmed name that doesn't exist raises this message.
  ExpectRaise([&] { LoadTemplate(b); }, "File not found!");
  EXPECT_FALSE(b->BlockAssign());

  Script(false, "", 1);
  EXPECT_FALSE(LoadTemplate(b));
  SetTemplateFileDialogFactory(nullptr);
  // With no factory installed, LoadTemplate raises, and the flag stays down.
  EXPECT_THROW(LoadTemplate(b), Exception);
  EXPECT_FALSE(b->BlockAssign());
}

TEST(ChangeFileExt, ReplacesOnlyTheLastPartsExtension) {
  // A dot in a folder name is not an extension, so ".cfg" is added.
  EXPECT_EQ(ChangeFileExt("a/b.c/name", ".cfg"), "a/b.c/name.cfg");
  EXPECT_EQ(ChangeFileExt("a/name.x.txt", ".cfg"), "a/name.x.cfg");
  EXPECT_EQ(ChangeFileExt("name", ".cfg"), "name.cfg");
}
