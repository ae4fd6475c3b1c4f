#pragma once
// The source viewer's highlighter: C++ keywords bold, comments italic in navy, string and
// character literals green, over the text of a text control as it was loaded.
//
// Choices:
// - A word is a letter or underscore followed by letters, digits and underscores (a C++
//   identifier), so "int32_t" is one word and not the keyword "int" with a tail. Keywords match in
//   their exact letter case, as C++ spells them: "Class" is no keyword.
// - A comment runs from "//" to the end of its line (the line break is not part of it) or from
//   "/*" to the next "*/" inclusive, or to the end of the text when none follows.
// - A literal runs from its quote (with its encoding prefix u8, u, U or L) to the closing quote,
//   escapes skipped, or to the end of its line when unclosed; a raw string R"d(...)d" runs to its
//   closing delimiter, across lines, or to the end of the text. Nothing inside a literal starts a
//   comment or a keyword. A quote between the digits of a number is a digit separator (1'000).
// - Positions count UTF-16 code units of the text, which are the control's positions once its line
//   breaks are single characters (the viewer loads CR LF and lone CR as one line break).

#include <QStringView>

#include <array>
#include <string_view>
#include <vector>

class QTextDocument;

// The keyword table: the keywords of C++20, alternative operator tokens included.
extern const std::array<std::string_view, 92> SourceKeywords;

// Whether Word is a keyword of the table.
bool IsSourceKeyword(QStringView Word);

enum TSourceSpanKind { skKeyword, skComment, skLiteral };

// A stretch of the text to highlight: Start and Length in UTF-16 code units.
struct TSourceSpan {
  int Start = 0;
  int Length = 0;
  TSourceSpanKind Kind = skKeyword;
  bool operator==(const TSourceSpan&) const = default;
};

// The keywords, comments and literals of Text, in order.
std::vector<TSourceSpan> SourceSpans(QStringView Text);

// Sets keywords bold, comments italic RGB(0, 0, 128) and literals RGB(0, 110, 0) in Document;
// other text keeps its format.
void HighlightSource(QTextDocument& Document);
