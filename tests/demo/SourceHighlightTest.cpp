// The source viewer's highlighter: which stretches of C++ text are keywords and comments, and the
// formats it gives them in a document.
#include "demo/SourceHighlight.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string>

namespace {

// Spans are {start, length, kind} in UTF-16 code units: {0, 3, skKeyword} marks "int" at the
// start.
struct TSpanCase {
  const char* Name;
  const char16_t* Text;
  std::vector<TSourceSpan> Expected;
};

const TSpanCase SpanCases[] = {
    {"keywords among names", u"int main() { return 0; }", {{0, 3, skKeyword}, {13, 6, skKeyword}}},
    {"exact letter case only", u"Class CLASS class", {{12, 5, skKeyword}}},
    {"identifiers with digits are one word", u"int32_t x; char8_t y;", {{11, 7, skKeyword}}},
    {"underscore words", u"_int static_assert", {{5, 13, skKeyword}}},
    {"line comment ends before the line break", u"x; // int\nint", {{3, 6, skComment}, {10, 3, skKeyword}}},
    {"block comment spans lines", u"/* a\n b */int", {{0, 10, skComment}, {10, 3, skKeyword}}},
    {"word directly before a comment", u"void/*c*/", {{0, 4, skKeyword}, {4, 5, skComment}}},
    {"unclosed block comment runs to the end", u"a /* int\nint", {{2, 10, skComment}}},
    {"a lone slash and a star are no comment", u"a / b * c /", {}},
    {"comment markers inside a comment", u"/* // */ if", {{0, 8, skComment}, {9, 2, skKeyword}}},
    {"non-ASCII letters end words", u"\u00e9for for\u00e9", {{1, 3, skKeyword}, {5, 3, skKeyword}}},
    {"empty text", u"", {}},
    {"a string holding // and /* is one literal", u"f(\"// /* if\"); int", {{2, 10, skLiteral}, {15, 3, skKeyword}}},
    {"escaped quotes stay inside", u"'\\'' \"a\\\"b\" x", {{0, 4, skLiteral}, {5, 6, skLiteral}}},
    {"raw string to its delimiter", u"R\"x(a\")\" // \")x\" int", {{0, 16, skLiteral}, {17, 3, skKeyword}}},
    {"encoding prefixes", u"u8\"a\" L'b'", {{0, 5, skLiteral}, {6, 4, skLiteral}}},
    {"an unclosed literal ends at its line", u"\"ab\nint", {{0, 3, skLiteral}, {4, 3, skKeyword}}},
    {"digit separators open no literal", u"1'000 + 'c'", {{8, 3, skLiteral}}},
};

// charFormat reports the character before the cursor, so Position + 1 reads the character at
// Position.
QTextCharFormat FormatAt(QTextDocument& Doc, int Position) {
  QTextCursor c(&Doc);
  c.setPosition(Position + 1);
  return c.charFormat();
}

}  // namespace

TEST(SourceHighlightTest, FindsKeywordsCommentsAndLiterals) {
  for (const TSpanCase& c : SpanCases) {
    SCOPED_TRACE(c.Name);
    // The whole list is compared, so a missing, extra or shifted span fails.
    EXPECT_EQ(SourceSpans(QStringView(c.Text)), c.Expected);
  }
}

TEST(SourceHighlightTest, KeywordTableIsSortedAndComplete) {
  EXPECT_TRUE(std::is_sorted(SourceKeywords.begin(), SourceKeywords.end()));
  // C++20 coroutine words and alternative tokens count as keywords; override, final, import and
  // module do not, and neither do the empty word or a longer word that starts with a keyword.
  for (const char16_t* word : {u"alignas", u"co_await", u"consteval", u"requires", u"xor_eq", u"reinterpret_cast"})
    EXPECT_TRUE(IsSourceKeyword(QStringView(word))) << QString::fromUtf16(word).toStdString();
  for (const char16_t* word : {u"override", u"final", u"import", u"module", u"main", u"", u"reinterpret_casts"})
    EXPECT_FALSE(IsSourceKeyword(QStringView(word))) << QString::fromUtf16(word).toStdString();
}

TEST(SourceHighlightTest, FormatsTheDocument) {
  QTextDocument doc;
  doc.setPlainText("// note\nint value; /* a\nb */ x");
  HighlightSource(doc);
  const QString text = doc.toPlainText();
  // Positions 0 and 6 fall in "// note"; comments are italic navy.
  for (int i : {0, 6}) {
    EXPECT_TRUE(FormatAt(doc, i).font().italic());
    EXPECT_EQ(FormatAt(doc, i).foreground().color(), QColor(0, 0, 128));
  }
  const int intAt = static_cast<int>(text.indexOf("int"));
  EXPECT_TRUE(FormatAt(doc, intAt).font().bold());
  EXPECT_FALSE(FormatAt(doc, intAt).font().italic());
  // "int" starts at 8, so 12 is the "v" of "value".
  EXPECT_FALSE(FormatAt(doc, intAt + 4).font().bold());  // "value" keeps the default
  // blockEnd is the comment's closing "/", and blockEnd + 2 is the "x" after the space.
  const int blockEnd = static_cast<int>(text.indexOf("*/")) + 1;
  EXPECT_TRUE(FormatAt(doc, blockEnd).font().italic());
  EXPECT_FALSE(FormatAt(doc, blockEnd + 2).font().italic());
  EXPECT_NE(FormatAt(doc, blockEnd + 2).foreground().color(), QColor(0, 0, 128));

  // A web address in a string neither starts a comment nor hides the keyword behind it.
  QTextDocument code;
  code.setPlainText("s = \"http://x\"; int");
  HighlightSource(code);
  // 4 and 13 are the quotes and 10 the first slash of "//": all literal green and not italic, and
  // "int" at 16 stays bold.
  for (int i : {4, 10, 13}) {
    EXPECT_EQ(FormatAt(code, i).foreground().color(), QColor(0, 110, 0)) << i;
    EXPECT_FALSE(FormatAt(code, i).font().italic()) << i;
  }
  EXPECT_TRUE(FormatAt(code, 16).font().bold());
}
