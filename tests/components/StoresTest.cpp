/*
 * Tests the binary stream formats and the failure rules of the mark list, the string-stream list
 * and the template store. TIntList is a small record list of ints that serves as the working list
 * of the two test stores, and TStoreOwner embeds such a store as a published property. The tests
 * pin exact byte layouts, and they check that damaged or foreign input throws while the previous
 * contents stay. They also check that switching, adding, copying or deleting templates writes back
 * or drops the working list's edits at the right moments, and that a store inside a component
 * streams its names, data and index with its owner.
 */
#include "components/Wavoras.h"
#include "tests/support/TestHelpers.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A record list of ints; its stream is Int32 count, then the ints.
class TIntList : public TStreamedList {
  ZUNDRA_CLASS(TIntList, TStreamedList)
public:
  TIntList() = default;
  // Clear is called here rather than left to the base destructor, because once a base destructor
  // runs, virtual calls no longer reach this class's Delete.
  ~TIntList() override { Clear(); }

  // Each value lives in its own heap int, and the list holds only the pointer; Delete is what
  // frees it.
  void Append(int V) { TList::Add(new int(V)); }
  int At(int i) const { return *static_cast<int*>(Items(i)); }
  std::vector<int> Values() const {
    std::vector<int> r;
    for (int i = 0; i < Count(); ++i) r.push_back(At(i));
    return r;
  }
  // The int is freed before TList::Delete shifts the later pointers down; in the other order,
  // Items(Index) would already name the next value.
  void Delete(int Index) override {
    delete static_cast<int*>(Items(Index));
    TList::Delete(Index);
  }
  // Writes a 4-byte count followed by 4 bytes per value in host byte order, so {5} becomes
  // Int32(1) + Int32(5), the 8-byte block seen in the store layout test.
  void SaveToStream(TStream& S) override {
    int32_t n = Count();
    S.WriteBuffer(&n, 4);
    for (int i = 0; i < n; ++i) {
      int32_t v = At(i);
      S.WriteBuffer(&v, 4);
    }
  }
  // Clear runs first, so a load replaces the values rather than appending to them; if a read fails
  // partway, the list keeps what was read so far, and keeping state is left to the store.
  void LoadFromStream(TStream& S) override {
    Clear();
    int32_t n = 0;
    S.ReadBuffer(&n, 4);
    for (int i = 0; i < n; ++i) {
      int32_t v = 0;
      S.ReadBuffer(&v, 4);
      Append(v);
    }
  }
  // Counts the Update calls that reach the list, so a test can see that the store's Update
  // forwards exactly one.
  int Updates = 0;
  void Update() override { ++Updates; }
};
ZUNDRA_PUBLISH(TIntList) {}

class TIntTemplates : public TStreamTemplates {
  ZUNDRA_CLASS(TIntTemplates, TStreamTemplates)
public:
  // The constructor body runs after the member List is built, so the address handed to SetTemplate
  // is valid; List is the working list that the store loads from and saves into its template
  // streams.
  explicit TIntTemplates(TComponent* AOwner) : TStreamTemplates(AOwner) { SetTemplate(&List); }
  TIntList List;
};
ZUNDRA_PUBLISH(TIntTemplates) {}

// Has the same layout as TIntTemplates but a different class name, so its streams must be refused
// by TIntTemplates on the name alone.
class TOtherTemplates : public TStreamTemplates {
  ZUNDRA_CLASS(TOtherTemplates, TStreamTemplates)
public:
  explicit TOtherTemplates(TComponent* AOwner) : TStreamTemplates(AOwner) { SetTemplate(&List); }
  TIntList List;
};
ZUNDRA_PUBLISH(TOtherTemplates) {}

// A component that keeps a store as a published property, as the band and filter lists do.
class TStoreOwner : public TZundraComponent {
  ZUNDRA_CLASS(TStoreOwner, TZundraComponent)
public:
  explicit TStoreOwner(TComponent* AOwner) : TZundraComponent(AOwner) {}
  // Hands out the embedded store; the const_cast lets this const getter return a mutable pointer
  // to it.
  TIntTemplates* Store() const { return const_cast<TIntTemplates*>(&FStore); }

private:
  // The store is a member owned by this component, with the component passed as its owner.
  TIntTemplates FStore{this};
};
// Publishing Store makes the owner stream the store's properties under the "Store." prefix, for
// example "Store.TemplateIndex".
ZUNDRA_PUBLISH(TStoreOwner) { P.Prop("Store", &TStoreOwner::Store); }

namespace {

// Copies the whole memory of the stream whatever its position, so a test compares complete images.
std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Skips the write for empty input and rewinds to 0, so a load reads from the first byte.
TMemoryStream FromBytes(const std::string& b) {
  TMemoryStream s;
  if (!b.empty()) s.WriteBuffer(b.data(), static_cast<int>(b.size()));
  s.SetPosition(0);
  return s;
}

// Gives the 4 raw bytes of v in host order, matching what WriteBuffer(&v, 4) writes.
std::string Int32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Copies the bytes with memcpy so the offset needs no alignment for a double.
double DoubleAt(TMemoryStream& s, int64_t Offset) {
  double d;
  std::memcpy(&d, s.Memory() + Offset, 8);
  return d;
}

}  // namespace

// ---- Marks ----

TEST(MarkList, StreamIsACountHeaderAndThirtyTwoBytesPerMark) {
  TMarkList marks;
  TMemoryStream empty;
  marks.SaveToStream(empty);
  // An empty list still writes a 32-byte header, all of it zero.
  EXPECT_EQ(Bytes(empty), std::string(32, '\0'));

  marks.Add({1, 2, 3, 4});
  marks.Add({5, 6, 7, 8});
  marks.Add({9, 10, 11, 12});
  TMemoryStream s;
  marks.SaveToStream(s);
  // 128 = a 32-byte header + 3 marks × 32 bytes; the header's count is a double at offset 24
  // (3.0), and the fields of a mark are four doubles in the order Frequency, Amplitude, Phase,
  // Time, so the first field sits at 32 and the last mark's Time (12) at 120.
  ASSERT_EQ(s.Size(), 128);
  EXPECT_EQ(DoubleAt(s, 24), 3.0);
  EXPECT_EQ(DoubleAt(s, 32), 1.0);
  EXPECT_EQ(DoubleAt(s, 120), 12.0);

  s.SetPosition(0);
  TMarkList back;
  // This prior entry shows that a load replaces the list instead of appending to it.
  back.Add({0, 0, 0, 0});
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.GetValue(2).Phase, 11.0);

  empty.SetPosition(0);
  back.LoadFromStream(empty);
  EXPECT_EQ(back.Count(), 0);
}

TEST(MarkList, DamagedCountsFailAndKeepTheMarks) {
  // The counts cover negative, more marks than the bytes hold (2 with room for one), huge, NaN and
  // infinite values; each must throw before the single existing mark is touched.
  const double bad[] = {-1.0, 2.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  for (double count : bad) {
    TMarkList marks;
    marks.Add({1, 2, 3, 4});
    std::string bytes(32, '\0');
    std::memcpy(bytes.data() + 24, &count, 8);
    bytes += std::string(32, '\0');  // room for one mark only
    TMemoryStream s = FromBytes(bytes);
    EXPECT_THROW(marks.LoadFromStream(s), EReadError) << count;
    EXPECT_EQ(marks.Count(), 1) << count;
  }
  TMarkList marks;
  // A header shorter than its 32 bytes is refused as well.
  TMemoryStream shortHeader = FromBytes(std::string(20, '\0'));
  EXPECT_THROW(marks.LoadFromStream(shortHeader), EReadError);
}

TEST(MarkList, SortsByTheChosenField) {
  TMarkList marks;
  marks.Add({3, 1, 0, 20});
  marks.Add({1, 3, 0, 30});
  marks.Add({2, 2, 0, 10});
  marks.SortTime();
  EXPECT_EQ(marks.GetValue(0).Time, 10);
  EXPECT_EQ(marks.GetValue(2).Time, 30);
  marks.SetSortType(srtAmplt);
  // SetSortType only records the field; the marks stay in time order until Sort runs.
  EXPECT_EQ(marks.GetValue(0).Time, 10);  // storing the type does not sort
  marks.Sort();
  EXPECT_EQ(marks.GetValue(0).Amplitude, 1);
  marks.SortFreq();
  EXPECT_EQ(marks.GetValue(0).Frequency, 1);
}

TEST(MarkList, IndexRules) {
  TMarkList marks;
  marks.Add({1, 0, 0, 0});
  marks.Add({2, 0, 0, 0});
  marks.SetValue(1, {7, 0, 0, 0});
  EXPECT_EQ(marks.GetValue(1).Frequency, 7);
  EXPECT_THROW(marks.GetValue(2), EListError);
  EXPECT_THROW(marks.SetValue(-1, {}), EListError);
  // Delete past the end is silently ignored, while GetValue and SetValue out of range throw
  // EListError.
  marks.Delete(5);  // above the last: nothing
  EXPECT_EQ(marks.Count(), 2);
  marks.Delete(0);
  EXPECT_EQ(marks.GetValue(0).Frequency, 7);

  TMarkList copy;
  copy.Assign(marks);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.SortType(), srtFreq);
}

// ---- String-stream lists ----

TEST(StringStreamList, StreamIsTextThenSizedBlocks) {
  TStringStreamList list;
  list.Add("a");
  list.Add("bc");
  list.Streams(1).WriteBuffer("12345", 5);
  TMemoryStream s;
  list.SaveToStream(s);
  // The names come first as one CRLF-separated text of 7 bytes ("a\r\nbc\r\n" = 1+2+2+2), then one
  // Int32 size plus its bytes per name, in order; "a" has an empty block.
  EXPECT_EQ(Bytes(s), Int32(7) + "a\r\nbc\r\n" + Int32(0) + Int32(5) + "12345");

  s.SetPosition(0);
  TStringStreamList back;
  // The entry "old" must be gone after the load.
  back.Add("old");
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[1], "bc");
  EXPECT_EQ(Bytes(back.Streams(1)), "12345");
  EXPECT_EQ(back.Streams(0).Size(), 0);
}

TEST(StringStreamList, DamagedCountsFailAndKeepTheList) {
  // The cases are a negative text length, a text longer than the stream, a negative block size, a
  // block of 100 bytes with only 2 present, and a missing block size.
  const std::string cases[] = {
      Int32(-1),
      Int32(1000) + "a\r\n",
      Int32(3) + "a\r\n" + Int32(-5),
      Int32(3) + "a\r\n" + Int32(100) + "xy",
      Int32(3) + "a\r\n",  // block size missing
  };
  for (const std::string& bytes : cases) {
    TStringStreamList list;
    list.Add("kept");
    TMemoryStream s = FromBytes(bytes);
    EXPECT_THROW(list.LoadFromStream(s), EReadError);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "kept");
  }
}

TEST(StringStreamList, NamesWithLineBreaksAreRefused) {
  TStringStreamList list;
  // All three break forms are refused, because the names are saved as CRLF-separated text, where
  // such a name would come back as two.
  for (const char* bad : {"a\r\nb", "a\nb", "a\rb"})
    EXPECT_EQ(MessageOf([&] { list.Add(bad); }), "Names must not contain a line break");
  list.Add("ok");
  EXPECT_THROW(list.Put(0, "x\ny"), Exception);
  EXPECT_THROW(list.Insert(0, "x\ny"), Exception);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "ok");
}

TEST(StringStreamList, EveryStringOwnsOneStream) {
  TStringList plain;
  plain.Add("x");
  plain.Add("y");
  TStringStreamList list;
  list.Assign(plain);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Streams(1).Size(), 0);
  // PutObject is refused, since each string's object slot holds its stream.
  EXPECT_THROW(list.PutObject(0, nullptr), ENoOperation);

  list.Insert(0, "w");
  list.Streams(0).WriteBuffer("abc", 3);
  TMemoryStream src = FromBytes("hello");
  src.SetPosition(3);
  // SetStreams copies the source from its start, ignoring its position of 3.
  list.SetStreams(2, src);  // the whole source, from its start
  EXPECT_EQ(Bytes(list.Streams(2)), "hello");
  // Deleting a name deletes its stream too, so the remaining streams stay paired with their names.
  list.Delete(1);
  EXPECT_EQ(Bytes(list.Streams(0)), "abc");
  EXPECT_EQ(Bytes(list.Streams(1)), "hello");
}

TEST(StringStreamList, AssignAndAppendCopyNamesAndStreams) {
  TStringStreamList a;
  a.Add("one");
  a.Streams(0).WriteBuffer("1", 1);
  TStringStreamList b;
  b.Add("zero");
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(Bytes(b.Streams(0)), "1");

  b.AppendFromList(a);
  // Appending b to itself copies the two entries it had when the call began, so the count goes
  // from 2 to 4.
  b.AppendFromList(b);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(Bytes(b.Streams(3)), "1");

  TMemoryStream s;
  a.SaveToStream(s);
  s.SetPosition(0);
  b.AppendFromStream(s);
  EXPECT_EQ(b.Count(), 5);

  TStringStreamList c;
  c.Add("kept");
  c.Streams(0).WriteBuffer("k", 1);
  TMemoryStream none;
  // A missing size throws, and the existing stream keeps its "k".
  EXPECT_THROW(c.LoadBinaryStream(none), EReadError);  // the size is missing
  EXPECT_EQ(Bytes(c.Streams(0)), "k");
}

// ---- Template stores ----

class TemplatesTest : public ::testing::Test {
protected:
  TIntTemplates store{nullptr};
  // A reference to the store's working list, the same object that the store loads and saves.
  TIntList& list = store.List;
};

TEST_F(TemplatesTest, SwitchingStoresTheEditsOfTheCurrentTemplate) {
  store.AddTemplate("First");
  EXPECT_EQ(store.TemplateIndex(), 0);
  EXPECT_EQ(store.TemplateName(), "First");
  list.Append(1);
  // Selecting the current index again does nothing, so template 0's stream still holds only an
  // empty count.
  store.SetTemplateIndex(0);  // the same index: nothing, edits stay in the working list only
  EXPECT_EQ(Bytes(store.Templates()->Streams(0)), Int32(0));

  store.AddTemplate("Second");
  EXPECT_EQ(store.TemplateIndex(), 1);
  EXPECT_TRUE(list.Values().empty());
  list.Append(2);
  store.SetTemplateIndex(0);
  EXPECT_EQ(list.Values(), std::vector<int>{1});
  store.SetTemplateIndex(1);
  EXPECT_EQ(list.Values(), std::vector<int>{2});

  // AddCopyTemplate starts the new template from the current working list {2}, so its later edit
  // gives {2, 3} while "Second" keeps {2}.
  store.AddCopyTemplate("Third");
  EXPECT_EQ(store.TemplateIndex(), 2);
  list.Append(3);
  store.SetTemplateIndex(1);
  EXPECT_EQ(list.Values(), std::vector<int>{2});  // the copied one kept its own edits
  // "THIRD" finds "Third", so the name match ignores case; a name that matches no template leaves
  // the index as it is.
  store.SetTemplateName("THIRD");
  EXPECT_EQ(list.Values(), (std::vector<int>{2, 3}));
  store.SetTemplateName("nope");
  EXPECT_EQ(store.TemplateIndex(), 2);

  // Deleting an entry, here one before the selected one, leaves no template selected and empties
  // the working list.
  store.Delete(0);
  EXPECT_EQ(store.TemplateIndex(), -1);
  EXPECT_EQ(store.TemplateName(), "");
  EXPECT_TRUE(list.Values().empty());
  EXPECT_EQ(store.Templates()->Count(), 2);
  EXPECT_THROW(store.Delete(5), EStringListError);

  store.Update();
  EXPECT_EQ(list.Updates, 1);
  store.Clear();
  EXPECT_EQ(store.Templates()->Count(), 0);
  EXPECT_EQ(MessageOf([&] { store.SetTemplates(nullptr); }), "Operation not supported!");
}

TEST_F(TemplatesTest, StreamIsClassNameIndexAndTheTemplates) {
  store.AddTemplate("A");
  list.Append(5);
  TMemoryStream s;
  store.SaveToStream(s);  // consolidates first
  // The image is the class name as Int32(13) + 13 characters, the index Int32(0), and then the
  // template list in string-stream-list layout: text "A\r\n" of length 3 and one 8-byte block
  // holding TIntList's stream of {5}.
  EXPECT_EQ(Bytes(s), Int32(13) + "TIntTemplates" + Int32(0) + Int32(3) + "A\r\n" + Int32(8) + Int32(1) + Int32(5));

  s.SetPosition(0);
  TIntTemplates back(nullptr);
  back.LoadFromStream(s);
  EXPECT_EQ(back.TemplateIndex(), 0);
  EXPECT_EQ(back.TemplateName(), "A");
  EXPECT_EQ(back.List.Values(), std::vector<int>{5});
}

TEST_F(TemplatesTest, AnotherStoreClassIsRefusedAndTheStoreStaysAsItWas) {
  TOtherTemplates other(nullptr);
  other.AddTemplate("X");
  TMemoryStream s;
  other.SaveToStream(s);
  s.SetPosition(0);
  store.AddTemplate("Mine");
  list.Append(4);
  // The expected message text, spelling included, must match exactly.
  EXPECT_EQ(MessageOf([&] { store.LoadFromStream(s); }), "Data format type missmatch: TOtherTemplates <> TIntTemplates");
  EXPECT_EQ(store.TemplateIndex(), 0);
  EXPECT_EQ(store.Templates()->Count(), 1);
  EXPECT_EQ(list.Values(), std::vector<int>{4});  // the edits stay in the working list
}

TEST_F(TemplatesTest, FailedLoadsLeaveTheStoreExactlyAsItWas) {
  store.AddTemplate("Mine");
  list.Append(4);
  store.AddTemplate("Two");
  list.Append(7);  // edits of the current template, not yet in its stream
  TIntTemplates source(nullptr);
  source.AddTemplate("S");
  source.List.Append(1);
  TMemoryStream good;
  source.SaveToStream(good);
  TOtherTemplates other(nullptr);
  TMemoryStream otherStream;
  other.SaveToStream(otherStream);

  const std::string head = Int32(13) + "TIntTemplates" + Int32(0);
  // The cases are empty, a foreign class, class-name lengths of INT32_MAX and -1, name-text
  // lengths of INT32_MAX and -1, and a selected template whose 4-byte block announces 5 values;
  // every proper prefix of a good image is added below.
  std::vector<std::string> cases = {
      "",
      Bytes(otherStream),
      Int32(0x7fffffff) + "TIntTemplates" + Int32(0),
      Int32(-1) + "TIntTemplates" + Int32(0),
      head + Int32(0x7fffffff) + "S\r\n",
      head + Int32(-1) + "S\r\n" + Int32(0),
      head + Int32(3) + "S\r\n" + Int32(4) + Int32(5),  // the chosen template does not read
  };
  const std::string whole = Bytes(good);
  for (size_t n = 1; n < whole.size(); ++n) cases.push_back(whole.substr(0, n));

  // back() needs a non-empty working list, which holds here because it contains {7}.
  auto state = [&] {
    std::string names;
    for (int i = 0; i < store.Templates()->Count(); ++i) names += store.Templates()->Get(i) + ";";
    return std::to_string(store.TemplateIndex()) + store.TemplateName() + names +
           std::to_string(list.Values().size()) + std::to_string(list.Values().back());
  };
  const std::string before = state();
  for (const std::string& bytes : cases) {
    SCOPED_TRACE("image of " + std::to_string(bytes.size()) + " bytes");
    TMemoryStream m = FromBytes(bytes);
    EXPECT_THROW(store.LoadFromStream(m), Exception);
    ASSERT_EQ(state(), before);
  }
  TempFolder dir;
  {
    TFileStream cut(dir.File("cut.cfg"), fmCreate);
    cut.WriteBuffer(whole.data(), static_cast<int>(whole.size()) - 2);
  }
  // A file cut 2 bytes short throws EReadError, while naming the folder itself throws EFOpenError
  // and is not treated like a missing file.
  EXPECT_THROW(store.LoadFromFile(dir.File("cut.cfg")), EReadError);
  EXPECT_THROW(store.LoadFromFile(dir.File("")), EFOpenError);  // a folder is no missing file
  EXPECT_EQ(state(), before);
  // The unsaved 7 survived every failed load and is written to its stream on this switch, which
  // the return to index 1 then shows.
  store.SetTemplateIndex(0);
  EXPECT_EQ(list.Values(), std::vector<int>{4});
  store.SetTemplateIndex(1);
  EXPECT_EQ(list.Values(), std::vector<int>{7});
}

TEST_F(TemplatesTest, AssignCopiesTheSourcesEditsAndSelectsItsIndex) {
  TIntTemplates source(nullptr);
  source.AddTemplate("S0");
  source.List.Append(10);
  source.AddTemplate("S1");
  source.List.Append(11);  // edits not yet in the stream

  store.AddTemplate("D0");
  list.Append(99);
  // Assign takes the source's unsaved working list (11) as well as its streams, selects the
  // source's index, and leaves the source unchanged.
  store.Assign(&source);
  EXPECT_EQ(store.TemplateIndex(), 1);
  EXPECT_EQ(list.Values(), std::vector<int>{11});
  store.SetTemplateIndex(0);
  EXPECT_EQ(list.Values(), std::vector<int>{10});
  EXPECT_EQ(source.List.Values(), std::vector<int>{11});
  EXPECT_EQ(source.TemplateIndex(), 1);

  TStringStreamList notAStore;
  EXPECT_THROW(store.Assign(&notAStore), EConvertError);
}

TEST_F(TemplatesTest, FilesRoundTripAndAMissingFileIsIgnored) {
  TempFolder dir;
  store.AddTemplate("A");
  list.Append(1);
  store.AddTemplate("B");
  list.Append(2);
  store.SaveToFile(dir.File("t.cfg"));
  TIntTemplates back(nullptr);
  back.LoadFromFile(dir.File("t.cfg"));
  EXPECT_EQ(back.TemplateName(), "B");
  EXPECT_EQ(back.List.Values(), std::vector<int>{2});
  // A file that does not exist leaves the store as it was, without throwing.
  back.LoadFromFile(dir.File("missing.cfg"));
  EXPECT_EQ(back.TemplateName(), "B");
}

TEST_F(TemplatesTest, DamagedTemplateStreamsFail) {
  const std::string head = Int32(13) + "TIntTemplates" + Int32(0);
  // The cases are a cut class name, a header without a template list, a negative name-text length,
  // and a block size of INT32_MAX.
  const std::string cases[] = {
      Int32(13) + "TIntTem",
      head,
      head + Int32(-3),
      head + Int32(3) + "A\r\n" + Int32(0x7fffffff),
  };
  for (const std::string& bytes : cases) {
    TIntTemplates s(nullptr);
    TMemoryStream m = FromBytes(bytes);
    EXPECT_THROW(s.LoadFromStream(m), EReadError);
    EXPECT_EQ(s.Templates()->Count(), 0);
  }
}

TEST_F(TemplatesTest, TheDataOfEveryTemplateIsCheckedNotOnlyTheChosenOne) {
  store.AddTemplate("Mine");
  list.Append(4);
  const std::string before = Bytes(store.Templates()->Streams(0));
  // Template "A" promises 3 values and holds none; "B", the chosen one, reads.
  const std::string names = "A\r\nB\r\n";
  // Index 1 selects B; the name text is 6 bytes, A's 4-byte block announces 3 values but holds
  // none, and B's 8-byte block holds {7}.
  const std::string bytes = Int32(13) + "TIntTemplates" + Int32(1) + Int32(static_cast<int32_t>(names.size())) +
                            names + Int32(4) + Int32(3) + Int32(8) + Int32(1) + Int32(7);
  TMemoryStream m = FromBytes(bytes);
  EXPECT_THROW(store.LoadFromStream(m), EReadError);
  EXPECT_EQ(store.Templates()->Count(), 1);
  EXPECT_EQ(store.TemplateName(), "Mine");
  EXPECT_EQ(list.Values(), std::vector<int>{4});
}

TEST(TemplatesAsProperty, StreamWithTheirOwnerAndLoadTheChosenTemplate) {
  TStoreOwner a(nullptr);
  a.Store()->AddTemplate("A");
  a.Store()->List.Append(1);
  a.Store()->AddTemplate("B");
  a.Store()->List.Append(2);
  // Consolidate writes the working list {2} into B's stream, so the saved property data holds it.
  a.Store()->Consolidate();
  TMemoryStream s;
  a.SaveToStream(s);
  const std::string bytes = Bytes(s);
  const size_t names = bytes.find("Store.Templates.Strings");
  const size_t data = bytes.find("Store.Templates.StreamBinaryData");
  const size_t index = bytes.find("Store.TemplateIndex");
  // The test requires the names, then the data, then the index, so that when the index is read,
  // the template data it selects is already present.
  ASSERT_NE(names, std::string::npos);
  EXPECT_LT(names, data);
  EXPECT_LT(data, index);
  EXPECT_NE(bytes.find("Store.TemplateName"), std::string::npos);

  s.SetPosition(0);
  TStoreOwner b(nullptr);
  b.LoadFromStream(s);
  EXPECT_EQ(b.Store()->TemplateIndex(), 1);
  EXPECT_EQ(b.Store()->List.Values(), std::vector<int>{2});
  EXPECT_EQ(b.Store()->Templates()->Count(), 2);
}

TEST(TemplatesAsProperty, ReadingOverAStoreWithACurrentTemplateLoadsTheNewOne) {
  TStoreOwner a(nullptr);
  a.Store()->AddTemplate("A");
  a.Store()->List.Append(1);
  a.Store()->AddTemplate("B");
  a.Store()->List.Append(2);
  a.Store()->SetTemplateIndex(0);
  TMemoryStream s;
  a.SaveToStream(s);

  // Whichever template b had selected, reading a's stream replaces all of it and selects "A".
  for (int current : {0, 1}) {
    TStoreOwner b(nullptr);
    b.Store()->AddTemplate("X");
    b.Store()->List.Append(8);
    b.Store()->AddTemplate("Y");
    b.Store()->List.Append(9);
    b.Store()->SetTemplateIndex(current);
    s.SetPosition(0);
    b.LoadFromStream(s);
    EXPECT_EQ(b.Store()->TemplateName(), "A") << current;
    EXPECT_EQ(b.Store()->List.Values(), std::vector<int>{1}) << current;
    b.Store()->SetTemplateIndex(1);
    EXPECT_EQ(b.Store()->List.Values(), std::vector<int>{2}) << current;
  }
}

namespace {

// A "Store.Templates.StreamBinaryData" property holding the given template streams.
std::string TemplateDataProperty(const std::vector<std::string>& Streams) {
  std::string data;
  // Each template becomes an Int32 size plus its bytes, and the whole is prefixed by its total
  // size after a one-byte name length, the name and a type byte.
  for (const std::string& t : Streams) data += Int32(static_cast<int32_t>(t.size())) + t;
  const std::string name = "Store.Templates.StreamBinaryData";
  return std::string(1, static_cast<char>(name.size())) + name + "\x0a" + Int32(static_cast<int32_t>(data.size())) + data;
}

// The component stream of an owner whose templates are A {1} and B {} with B chosen, with Extra
// put in after its properties (before its end markers).
std::string OwnerStreamWith(const std::string& Extra) {
  TStoreOwner a(nullptr);
  a.Store()->AddTemplate("A");
  a.Store()->List.Append(1);
  a.Store()->AddTemplate("B");
  a.Store()->Consolidate();
  TMemoryStream s;
  a.SaveToStream(s);
  std::string bytes = Bytes(s);
  // The last two zero bytes end the owner's property list and child list, so Extra lands before
  // them.
  const size_t end = bytes.size() - 2;  // the owner's property list and child list ends
  EXPECT_EQ(bytes.substr(end), std::string(2, '\0'));
  return bytes.insert(end, Extra);
}

std::string SavedOwner(TStoreOwner& Owner) {
  TMemoryStream s;
  Owner.SaveToStream(s);
  return Bytes(s);
}

}  // namespace

TEST(TemplatesAsProperty, TemplateDataReadAgainIsCheckedAndReloadsTheChosenTemplate) {
  // Damaged data for template A, read again after the index chose B: refused when read.
  {
    // The data for A is damaged, yet the load is refused even though B is the selected template.
    TMemoryStream s = FromBytes(OwnerStreamWith(TemplateDataProperty({Int32(0x2e000001), Int32(0)})));
    TStoreOwner b(nullptr);
    EXPECT_THROW(b.LoadFromStream(s), EReadError);
  }
  // Good data read again: the chosen template shows it, and the saved copy loads to the same bytes.
  TMemoryStream s = FromBytes(OwnerStreamWith(TemplateDataProperty({Int32(1) + Int32(5), Int32(1) + Int32(6)})));
  TStoreOwner b(nullptr);
  b.LoadFromStream(s);
  EXPECT_EQ(b.Store()->TemplateName(), "B");
  EXPECT_EQ(b.Store()->List.Values(), std::vector<int>{6});
  const std::string saved = SavedOwner(b);
  TMemoryStream again = FromBytes(saved);
  TStoreOwner c(nullptr);
  c.LoadFromStream(again);
  EXPECT_EQ(SavedOwner(c), saved);
  c.Store()->SetTemplateIndex(0);
  EXPECT_EQ(c.Store()->List.Values(), std::vector<int>{5});
}

TEST(TemplatesAsProperty, NamesWithoutDataAreEmptyTemplatesWhoseCopyLoads) {
  // The names read again with no data after them: two empty templates, B chosen by the name.
  const std::string names = "Store.Templates.Strings";
  // The names property is prefixed by its length, 23, and the TemplateName property by 18, the
  // length of "Store.TemplateName"; with the value "B" it selects B.
  const std::string extra = std::string(1, static_cast<char>(names.size())) + names + "\x01" + "\x06\x01" + "A" +
                            "\x06\x01" + "B" + std::string(1, '\0') + std::string(1, static_cast<char>(18)) +
                            "Store.TemplateName" + "\x06\x01" + "B";
  TMemoryStream s = FromBytes(OwnerStreamWith(extra));
  TStoreOwner b(nullptr);
  b.LoadFromStream(s);
  EXPECT_EQ(b.Store()->Templates()->Count(), 2);
  EXPECT_EQ(b.Store()->TemplateName(), "B");
  EXPECT_EQ(b.Store()->List.Values(), std::vector<int>{});
  const std::string saved = SavedOwner(b);
  TMemoryStream again = FromBytes(saved);
  TStoreOwner c(nullptr);
  c.LoadFromStream(again);
  EXPECT_EQ(SavedOwner(c), saved);
  c.Store()->SetTemplateIndex(0);
  EXPECT_EQ(c.Store()->List.Values(), std::vector<int>{});
}
