/*
 * Checks TStringList through its public calls only: positional edits with attached object
 * pointers, index checks that raise EStringListError, text and delimited parsing and writing,
 * name=value lookup, sorted mode with its duplicate rules, change events, assignment, and file and
 * stream round trips. Each test builds its own lists. Lines turns a list into a vector, so a whole
 * list is compared in one EXPECT_EQ and printed in full when the check fails. File tests work
 * inside a TempFolder, which is removed when the test ends.
 */
#include "platform/vcl/Strings.h"
#include "TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <type_traits>

namespace {

// Reads through operator[] from 0 to Count() - 1, so an empty list gives an empty vector.
std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.Count(); ++i) result.push_back(list[i]);
  return result;
}

using V = std::vector<std::string>;

// Distinct object pointers for the Objects tests; never dereferenced.
TObject* Tag(int& anchor) { return reinterpret_cast<TObject*>(&anchor); }

}  // namespace

TEST(TStringList, AddInsertDeleteAndObjects) {
  int o1 = 0, o2 = 0;
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.AddObject("d", Tag(o1)), 1);
  list.Insert(0, "a");
  // After Insert(0, "a") the list is a, b, d, so index 2 puts "c" before "d" and moves "d", with
  // its object o1, to index 3.
  list.InsertObject(2, "c", Tag(o2));
  EXPECT_EQ(Lines(list), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(list.Objects(3), Tag(o1));
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.IndexOfObject(Tag(o2)), 2);
  list.SetStrings(3, "D");
  EXPECT_EQ(list.Objects(3), Tag(o1));  // replacing the string keeps the object
  list.SetObjects(0, Tag(o2));
  // Deleting index 1 drops "b", so "c" and "D" move down to 1 and 2, and IndexOf("d") finds 2.
  list.Delete(1);
  EXPECT_EQ(Lines(list), (V{"a", "c", "D"}));
  EXPECT_EQ(list.Strings(0), "a");
  EXPECT_EQ(list.IndexOf("d"), 2);  // ignoring case
  EXPECT_EQ(list.IndexOf("x"), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Each indexed read or write checks its index against the current count, and the message carries
// the rejected index as it was passed.
TEST(TStringList, IndexErrorsAreListErrors) {
  TStringList list;
  list.Add("only");
  // A handler written for EListError therefore also catches every error raised here.
  static_assert(std::is_base_of_v<EListError, EStringListError>);
  ExpectRaise<EStringListError>([&] { (void)list[1]; }, "List index out of bounds (1)");
  ExpectRaise<EStringListError>([&] { (void)list.Strings(-1); }, "List index out of bounds (-1)");
  ExpectRaise<EStringListError>([&] { list.SetStrings(2, "x"); }, "List index out of bounds (2)");
  ExpectRaise<EStringListError>([&] { (void)list.Objects(1); }, "List index out of bounds (1)");
  ExpectRaise<EStringListError>([&] { list.SetObjects(1, nullptr); }, "List index out of bounds (1)");
  ExpectRaise<EStringListError>([&] { list.Delete(1); }, "List index out of bounds (1)");
  ExpectRaise<EStringListError>([&] { list.Insert(2, "x"); }, "List index out of bounds (2)");
  ExpectRaise<EStringListError>([&] { (void)list.Names(3); }, "List index out of bounds (3)");
  // None of the failed calls changed the list.
  EXPECT_EQ(Lines(list), V{"only"});
}

TEST(TStringList, TextWritesCrLfAndReadsEveryBreak) {
  struct Case {
    std::string text;
    V lines;
  };
  // CR, LF and CRLF each end a line. A final break adds no empty line ("a\r\n" gives one line),
  // but a break after a line break does ("a\r\n\r\n" gives "a" and ""). NUL bytes stay inside a
  // line.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR are two breaks
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
  }
  TStringList list;
  list.SetText("one\ntwo\n\nfour");
  // Text ends every line with CRLF, the last one included, whatever breaks were read; an empty
  // list gives "".
  EXPECT_EQ(list.Text(), "one\r\ntwo\r\n\r\nfour\r\n");
  list.Clear();
  EXPECT_EQ(list.Text(), "");
}

TEST(TStringList, DelimitedTextQuotesWhatNeedsIt) {
  struct Case {
    V lines;
    std::string comma;
  };
  // A single empty string is written as a pair of quotes so that it reads back as one line rather
  // than none. Two empty strings need only the comma between them.
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{"plain", "with blank", "x,y", "say \"hi\"", "tab\there"},
       "plain,\"with blank\",\"x,y\",\"say \"\"hi\"\"\",\"tab\there\""},
      {{"line\r\nbreak"}, "\"line\r\nbreak\""},
      {{"Gr\xc3\xbc\xc3\x9f" "e"}, "Gr\xc3\xbc\xc3\x9f" "e"},  // UTF-8 bytes are no blanks
  };
  // Each case is checked both ways: CommaText must give the expected text, and SetCommaText on
  // that text must give back the lines.
  for (const auto& c : cases) {
    TStringList list;
    for (const auto& s : c.lines) list.Add(s);
    EXPECT_EQ(list.CommaText(), c.comma);
    TStringList back;
    back.SetCommaText(c.comma);
    EXPECT_EQ(Lines(back), c.lines) << c.comma;
  }
}

TEST(TStringList, DelimitedTextReadsThePlatformsWay) {
  struct Case {
    std::string text;
    V lines;
  };
  // A doubled quote inside quotes reads as one quote, text right after the closing quote starts a
  // new field, and NUL splits like the delimiter.
  const Case cases[] = {
      {"a b,c", {"a", "b", "c"}},          // unquoted blanks split too
      {"  a , b  ", {"a", "b"}},           // blanks around fields are dropped
      {"a, ", {"a"}},                      // a delimiter followed by blanks adds nothing
      {",a", {"", "a"}},
      {"\"a\"\"b\"c,d", {"a\"b", "c", "d"}},
      {"\"open", {"open"}},                // an unclosed quote takes the rest
      {std::string("a\0b", 3), {"a", "b"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
  }
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetDelimitedText("x;'y;z';'it''s'");
  EXPECT_EQ(Lines(list), (V{"x", "y;z", "it's"}));
  EXPECT_EQ(list.DelimitedText(), "x;'y;z';'it''s'");
  // CommaText keeps the comma and double quote whatever this list's delimiter and quote are, so
  // "y;z" and "it's" need no quoting there.
  EXPECT_EQ(list.CommaText(), "x,y;z,it's");
}

TEST(TStringList, NamesAndValues) {
  TStringList list;
  list.SetText("Alpha=1\nnoequals\nbeta=x=y\nALPHA=2");
  EXPECT_EQ(list.Names(0), "Alpha");
  // A line without '=' has an empty name.
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.Values("alpha"), "1");  // first match, ignoring case
  EXPECT_EQ(list.Values("Beta"), "x=y");
  EXPECT_EQ(list.Values("gamma"), "");
  EXPECT_EQ(list.IndexOfName("BETA"), 2);
  // "beta=x=y" is replaced in place by "beta=3" and "gamma=4" is appended. The empty value removes
  // the first alpha line, "Alpha=1", so "ALPHA=2" remains.
  list.SetValues("beta", "3");
  list.SetValues("gamma", "4");
  list.SetValues("alpha", "");
  EXPECT_EQ(Lines(list), (V{"noequals", "beta=3", "ALPHA=2", "gamma=4"}));
}

TEST(TStringList, SortedListsFindTheirPlaceAndHandleDuplicates) {
  TStringList list;
  list.SetText("pear\nApple\nfig");
  // Turning Sorted on reorders the lines already present, ignoring case.
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (V{"Apple", "fig", "pear"}));
  // The return value is where the string landed: between "Apple" and "fig".
  EXPECT_EQ(list.Add("banana"), 1);
  EXPECT_EQ(list.Add("APPLE"), 0);  // dupIgnore answers the one already there
  EXPECT_EQ(list.Count(), 4);
  int index = -1;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 2);
  // A failed Find still sets index to where the string would go: "cherry" falls between "banana"
  // (1) and "fig" (2), so 2.
  EXPECT_FALSE(list.Find("cherry", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("Pear"), 3);

  list.SetDuplicates(dupError);
  ExpectRaise<EStringListError>([&] { list.Add("pear"); }, "String list does not allow duplicates");
  list.SetDuplicates(dupAccept);
  // With dupAccept a second "fig" is added, and the call returns 2, the place of the fig already
  // there.
  EXPECT_EQ(list.Add("fig"), 2);
  EXPECT_EQ(list.Count(), 5);

  // Unary + turns each captureless lambda into a plain function pointer so that both fit one
  // initializer list. Both positional writes raise on a sorted list and leave the contents
  // unchanged.
  for (auto call : {+[](TStringList& l) { l.Insert(0, "z"); }, +[](TStringList& l) { l.SetStrings(0, "z"); }}) {
    ExpectRaise<EStringListError>([&] { call(list); }, "Operation not allowed on sorted list");
  }
  EXPECT_EQ(Lines(list), (V{"Apple", "banana", "fig", "fig", "pear"}));
}

TEST(TStringList, IgnoredDuplicateKeepsTheFirstObject) {
  int o1 = 0, o2 = 0;
  TStringList list;
  list.SetSorted(true);
  list.AddObject("key", Tag(o1));
  // The second AddObject returns the index of "key", and its object o2 is not stored.
  EXPECT_EQ(list.AddObject("KEY", Tag(o2)), 0);
  EXPECT_EQ(list.Objects(0), Tag(o1));
}

// SetValues adds or replaces whole name=value lines, and on a sorted list each line ends up in
// sorted order.
TEST(TStringList, SetValuesOnASortedListKeepsItSorted) {
  TStringList list;
  list.SetSorted(true);
  list.SetValues("b", "1");
  list.SetValues("a", "2");
  list.SetValues("b", "0");  // "b=0" still sorts after "a=2"
  list.SetValues("a", "9");
  EXPECT_EQ(Lines(list), (V{"a=9", "b=0"}));
}

TEST(TStringList, SortIsCaseInsensitiveAndStable) {
  TStringList list;
  list.SetText("b\nB\na\nA\nC");
  list.Sort();
  // Equal keys keep their input order ("b" was before "B"), and a one-off Sort leaves the Sorted
  // property off.
  EXPECT_EQ(Lines(list), (V{"a", "A", "b", "B", "C"}));
  EXPECT_FALSE(list.Sorted());
}

TEST(TStringList, OnChangeFiresPerChangeOrOnceAfterAnUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.Add("a");
  list.Add("b");
  list.Delete(0);
  // Each Add and Delete fires its own event: three calls, three events.
  EXPECT_EQ(changes, 3);
  changes = 0;
  list.BeginUpdate();
  list.BeginUpdate();
  list.SetText("x\ny\nz");
  list.EndUpdate();
  EXPECT_EQ(changes, 0);
  // BeginUpdate calls nest, so only the outermost EndUpdate fires, and it fires once for the whole
  // SetText.
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();  // unmatched: ignored, events still fire afterwards
  list.Add("w");
  EXPECT_EQ(changes, 2);
}

TEST(TStringList, AssignCopiesStringsObjectsAndDelimiters) {
  int o = 0;
  TStringList source;
  source.AddObject("one", Tag(o));
  source.Add("two");
  source.SetDelimiter(';');
  TStringList target;
  target.Add("old");
  // Assign replaces the target's earlier lines rather than adding to them.
  target.Assign(source);
  EXPECT_EQ(Lines(target), (V{"one", "two"}));
  EXPECT_EQ(target.Objects(0), Tag(o));
  EXPECT_EQ(target.Delimiter(), ';');
  target.Assign(target);  // onto itself: nothing lost
  EXPECT_EQ(Lines(target), (V{"one", "two"}));
  // AddStrings on itself adds the two lines that were present when the call began, once.
  target.AddStrings(target);
  EXPECT_EQ(Lines(target), (V{"one", "two", "one", "two"}));
}

TEST(TStringList, StreamsAndFilesRoundTrip) {
  TempFolder dir;
  TStringList list;
  list.SetText("first\nsecond line\n\nlast");
  const std::string name = dir.File("list.txt");
  list.SaveToFile(name);
  std::ifstream in(name, std::ios::binary);
  // The file holds CRLF after every line, including the last.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\r\nsecond line\r\n\r\nlast\r\n");
  TStringList back;
  back.Add("replaced");
  // LoadFromFile drops "replaced" and takes only the file's lines.
  back.LoadFromFile(name);
  EXPECT_EQ(Lines(back), Lines(list));

  TStringStream stream("prefix|a\nb");
  stream.SetPosition(7);  // loading starts at the position
  back.LoadFromStream(stream);
  EXPECT_EQ(Lines(back), (V{"a", "b"}));
  back.SaveToStream(stream);
  // Loading left the stream at its end, so SaveToStream appends after the old data rather than
  // overwriting it.
  EXPECT_EQ(stream.DataString(), "prefix|a\nba\r\nb\r\n");

  EXPECT_THROW(back.LoadFromFile(dir.File("missing.txt")), EFOpenError);
  EXPECT_EQ(Lines(back), (V{"a", "b"}));  // a failed load loses nothing
  // A file in a folder that does not exist cannot be created, which raises EFCreateError.
  EXPECT_THROW(back.SaveToFile(dir.File("no/such/folder.txt")), EFCreateError);
}
