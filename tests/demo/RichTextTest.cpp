// The rich-text reader of the demo's page files and the display of what it reads.
#include "demo/RichText.h"

#include "demo/BasicForm3.h"
#include "platform/vcl/Streams.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

namespace {

// Every construct the reader supports, once.
const char* const Sample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Symbol;}}\r\n"
    "{\\colortbl ;\\red51\\green51\\blue153;\\red0\\green0\\blue128;}\r\n"
    "{\\*\\generator Hand 1.0;}\\viewkind4\\uc1\\pard\\plain\\fs32\\b\\cf1 Heading\\par\r\n"
    "\\pard\\li200\\fi-100\\plain Plain {\\b bold} {\\i italic\\i0  upright}\\par\r\n"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}\\fi-360\\li720 First\\par\r\n"
    "Second {\\cf2 navy} {\\cf9 bad index}\\par\r\n"
    "\\pard Escapes \\\\ \\{ \\} caf\\'e9 \\'93q\\'94 \\u8364? euro\\tab tab\\~nb\\-\\bullet\\par\r\n"
    "\\pard\\unknownword12 kept {\\*\\unknowndest hidden} end\r\n"
    "}\r\n";

// Collects each paragraph's text in order, so a whole reading can be checked against one vector;
// as the expectations show, a paragraph's text is its runs joined.
std::vector<std::string> Texts(const TRichText& T) {
  std::vector<std::string> t;
  for (const TRichParagraph& p : T.Paragraphs) t.push_back(p.Text());
  return t;
}

}  // namespace

TEST(RichTextTest, ReadsEveryConstruct) {
  const TRichText t = ReadRichText(Sample);
  ASSERT_EQ(Texts(t), (std::vector<std::string>{"Heading", "Plain bold italic upright", "First", "Second navy bad index",
                                                 "Escapes \\ { } caf\u00e9 \u201cq\u201d \u20ac euro\ttab\u00a0nb\u2022",
                                                 "kept  end"}));
  // The colour table's first entry is empty, so \cf1 picks red 51, green 51, blue 153; \fs32 is
  // kept as 32 half-points.
  const TRichRun& heading = t.Paragraphs[0].Runs.at(0);
  EXPECT_TRUE(heading.Bold);
  EXPECT_EQ(heading.HalfPoints, 32);
  ASSERT_TRUE(heading.HasColor);
  EXPECT_EQ(heading.Color, (TRichColor{51, 51, 153}));

  // \plain ends the heading's format; groups end theirs.
  const TRichParagraph& mixed = t.Paragraphs[1];
  // The five runs are "Plain ", "bold", " ", "italic" and " upright". After \plain a run has 24
  // half-points and no colour, and \li200 and \fi-100 are kept as written.
  ASSERT_EQ(mixed.Runs.size(), 5u);
  EXPECT_FALSE(mixed.Runs[0].Bold);
  EXPECT_FALSE(mixed.Runs[0].HasColor);
  EXPECT_EQ(mixed.Runs[0].HalfPoints, 24);
  EXPECT_EQ(mixed.Runs[1].Text, "bold");
  EXPECT_TRUE(mixed.Runs[1].Bold);
  EXPECT_EQ(mixed.Runs[3].Text, "italic");
  EXPECT_TRUE(mixed.Runs[3].Italic);
  EXPECT_EQ(mixed.Runs[4].Text, " upright");
  EXPECT_FALSE(mixed.Runs[4].Italic);
  EXPECT_EQ(mixed.LeftIndent, 200);
  EXPECT_EQ(mixed.FirstIndent, -100);
  EXPECT_FALSE(mixed.Bullet);

  // Bullets last until \pard; a colour index outside the table is the default colour.
  EXPECT_TRUE(t.Paragraphs[2].Bullet);
  EXPECT_EQ(t.Paragraphs[2].LeftIndent, 720);
  EXPECT_TRUE(t.Paragraphs[3].Bullet);
  EXPECT_EQ(t.Paragraphs[3].Runs.at(1).Color, (TRichColor{0, 0, 128}));
  EXPECT_FALSE(t.Paragraphs[3].Runs.back().HasColor);
  EXPECT_FALSE(t.Paragraphs[4].Bullet);
}

// Input that does not start as rich text, including empty input, gets one message; the other cases
// name the first structural fault met.
TEST(RichTextTest, RejectsWhatIsNotRichText) {
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"", "Not a rich text file"},
      {"plain text", "Not a rich text file"},
      {"{\\rtf1 open", "Invalid rich text: a group is not closed"},
      {"{\\rtf1 a}}", "Invalid rich text: a group is closed that was never opened"},
      {"{\\rtf1 a} b", "Invalid rich text: text after the last group"},
      {"{\\rtf1 a}{b}", "Invalid rich text: text after the last group"},
      {"{\\rtf1 \\'zz}", "Invalid rich text: \\' needs two hexadecimal digits"},
      {"{\\rtf1 \\'4", "Invalid rich text: the text ends inside \\'"},
      {"{\\rtf1 \\", "Invalid rich text: the text ends inside a control word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ExpectRaise([&] { ReadRichText(c.Text); }, c.Message);
  }
  // rfind with position 0 is a prefix test, so the message may go on past the quoted path.
  EXPECT_EQ(MessageOf<EFOpenError>([] { LoadRichTextFile("/nonexistent/Routines.rtf"); })
                .rfind("Cannot open file \"/nonexistent/Routines.rtf\"", 0),
            0u);
}

TEST(RichTextTest, UnicodeSkipsItsFallback) {
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"{\\rtf1 \\u8364? a}", "\u20ac a"},
      {"{\\rtf1 \\u8364\\'80 a}", "\u20ac a"},
      {"{\\rtf1\\uc2 \\u-3856??a}", "\uf0f0a"},
      {"{\\rtf1\\uc0 \\u233 x}", "\u00e9x"},
      {"{\\rtf1 \\u55357?}", "\ufffd"},  // a lone surrogate
      {"{\\rtf1 \\u233}", "\u00e9"},     // the group ends before a fallback
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const TRichText t = ReadRichText(c.Text);
    ASSERT_EQ(t.Paragraphs.size(), 1u);
    EXPECT_EQ(t.Paragraphs[0].Text(), c.Expected);
  }
}

TEST(RichTextTest, HugeParametersSaturate) {
  const TRichText t = ReadRichText("{\\rtf1\\fs99999999999999999999\\li-99999999999999999999\\u99999999999 x}");
  ASSERT_EQ(t.Paragraphs.size(), 1u);
  EXPECT_EQ(t.Paragraphs[0].Runs[0].HalfPoints, 3276);
  EXPECT_EQ(t.Paragraphs[0].LeftIndent, -100000000);
  EXPECT_EQ(t.Paragraphs[0].Text(), "\ufffd");  // the out-of-range code, its fallback "x" skipped
}

TEST(RichTextTest, ShowsFormatsInTheControl) {
  QTextEdit edit;
  edit.setPlainText("old");
  // The earlier "old" text must be replaced: six blocks, one for each paragraph.
  ShowRichText(edit, ReadRichText(Sample));
  const QTextDocument& doc = *edit.document();
  ASSERT_EQ(doc.blockCount(), 6);
  // QTextCursor needs a non-const document; this cursor only reads.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  // charFormat gives the format of the character before the cursor, so position 1 reads "H" at 32
  // half-points, which is 16 pt.
  c.setPosition(1);
  EXPECT_TRUE(c.charFormat().font().bold());
  EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 16.0);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(51, 51, 153));
  const QTextBlock first = doc.findBlockByNumber(2), second = doc.findBlockByNumber(3);
  ASSERT_NE(first.textList(), nullptr);
  EXPECT_EQ(first.textList(), second.textList());
  EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
  EXPECT_EQ(doc.findBlockByNumber(4).textList(), nullptr);
  // "Plain b" is 7 code units, so the cursor reads the "b" of "bold".
  c.setPosition(doc.findBlockByNumber(1).position() + static_cast<int>(QString("Plain b").size()));
  EXPECT_TRUE(c.charFormat().font().bold());
}

TEST(RichTextTest, PageFilesBesideTheProgramRead) {
  // Each page file is expected to open with a bold heading and to hold at least one bulleted
  // paragraph.
  for (const char* name : {"Routines.rtf", "Components.rtf"}) {
    SCOPED_TRACE(name);
    const TRichText t = LoadRichTextFile(ProgramFolder() + "/" + name);
    ASSERT_GT(t.Paragraphs.size(), 10u);
    EXPECT_TRUE(t.Paragraphs[0].Runs.at(0).Bold);
    EXPECT_TRUE(std::any_of(t.Paragraphs.begin(), t.Paragraphs.end(), [](const TRichParagraph& p) { return p.Bullet; }));
  }
}
