#include "demo/SourceHighlight.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// Sorted, for the binary search of IsSourceKeyword.
const std::array<std::string_view, 92> SourceKeywords{{
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return",
    "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr", "constinit",
    "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
    "while", "xor", "xor_eq"}};

namespace {

bool IsWordStart(QChar C) {
  const char16_t c = C.unicode();
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordPart(QChar C) { return IsWordStart(C) || (C.unicode() >= '0' && C.unicode() <= '9'); }

bool IsLineBreak(QChar C) {
  return C == u'\n' || C == u'\r' || C == QChar::ParagraphSeparator || C == QChar::LineSeparator;
}

// The end of the comment that starts at From ("//" or "/*"), exclusive.
qsizetype CommentEnd(QStringView Text, qsizetype From) {
  if (Text[From + 1] == u'/') {
    qsizetype i = From + 2;
    while (i < Text.size() && !IsLineBreak(Text[i])) ++i;
    return i;
  }
  const qsizetype close = Text.indexOf(u"*/", From + 2);
  return close < 0 ? Text.size() : close + 2;
}

// The end of the quoted literal whose opening quote is at From: behind the closing quote, escapes
// skipped; an unclosed literal ends before its line break.
qsizetype QuotedEnd(QStringView Text, qsizetype From) {
  const QChar quote = Text[From];
  qsizetype i = From + 1;
  while (i < Text.size() && Text[i] != quote && !IsLineBreak(Text[i])) i += Text[i] == u'\\' && i + 1 < Text.size() ? 2 : 1;
  return i < Text.size() && Text[i] == quote ? i + 1 : i;
}

// The end of the raw string whose opening quote is at From: R"delim( ... )delim", or the end of
// the text when it is not closed.
qsizetype RawEnd(QStringView Text, qsizetype From) {
  const qsizetype open = Text.indexOf(u'(', From + 1);
  if (open < 0 || open - From - 1 > 16) return QuotedEnd(Text, From);  // no raw string after all
  const QString close = u')' + Text.sliced(From + 1, open - From - 1).toString() + u'"';
  const qsizetype end = Text.indexOf(close, open + 1);
  return end < 0 ? Text.size() : end + close.size();
}

// A word that prefixes a literal directly behind it: an encoding (u8, u, U, L), R for a raw string.
bool IsLiteralPrefix(QStringView Word, bool& Raw) {
  Raw = Word.endsWith(u'R');
  const QStringView encoding = Raw ? Word.chopped(1) : Word;
  return encoding.isEmpty() || encoding == u"u8" || encoding == u"u" || encoding == u"U" || encoding == u"L";
}

// The end of the number that starts at From: digits, letters, points, digit separators and the
// signs of exponents, so that a separator (1'000) opens no character literal.
qsizetype NumberEnd(QStringView Text, qsizetype From) {
  qsizetype i = From + 1;
  while (i < Text.size()) {
    const QChar c = Text[i];
    const QChar before = Text[i - 1];
    const bool sign = (c == u'+' || c == u'-') && (before == u'e' || before == u'E' || before == u'p' || before == u'P');
    const bool separator = c == u'\'' && i + 1 < Text.size() && IsWordPart(Text[i + 1]);
    if (!IsWordPart(c) && c != u'.' && !sign && !separator) break;
    ++i;
  }
  return i;
}

bool StartsComment(QStringView Text, qsizetype At) {
  return Text[At] == u'/' && At + 1 < Text.size() && (Text[At + 1] == u'/' || Text[At + 1] == u'*');
}

}  // namespace

bool IsSourceKeyword(QStringView Word) {
  if (Word.isEmpty() || Word.size() > 16) return false;
  const QByteArray latin = Word.toLatin1();
  return std::binary_search(SourceKeywords.begin(), SourceKeywords.end(),
                            std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

std::vector<TSourceSpan> SourceSpans(QStringView Text) {
  std::vector<TSourceSpan> spans;
  qsizetype i = 0;
  auto add = [&](qsizetype From, qsizetype End, TSourceSpanKind Kind) {
    spans.push_back({static_cast<int>(From), static_cast<int>(End - From), Kind});
    return End;
  };
  while (i < Text.size()) {
    const QChar c = Text[i];
    if (IsWordStart(c)) {
      qsizetype end = i + 1;
      while (end < Text.size() && IsWordPart(Text[end])) ++end;
      const QStringView word = Text.sliced(i, end - i);
      bool raw = false;
      if (end < Text.size() && (Text[end] == u'"' || (Text[end] == u'\'' && !word.endsWith(u'R'))) &&
          IsLiteralPrefix(word, raw))
        i = add(i, raw ? RawEnd(Text, end) : QuotedEnd(Text, end), skLiteral);
      else if (IsSourceKeyword(word))
        i = add(i, end, skKeyword);
      else
        i = end;
    } else if (c >= u'0' && c <= u'9') {
      i = NumberEnd(Text, i);
    } else if (c == u'"' || c == u'\'') {
      i = add(i, QuotedEnd(Text, i), skLiteral);
    } else if (StartsComment(Text, i)) {
      const qsizetype end = CommentEnd(Text, i);
      spans.push_back({static_cast<int>(i), static_cast<int>(end - i), skComment});
      i = end;
    } else {
      ++i;
    }
  }
  return spans;
}

void HighlightSource(QTextDocument& Document) {
  QTextCharFormat keyword;
  keyword.setFontWeight(QFont::Bold);
  QTextCharFormat comment;
  comment.setFontItalic(true);
  comment.setForeground(QColor(0, 0, 128));
  QTextCharFormat literal;
  literal.setForeground(QColor(0, 110, 0));
  const QTextCharFormat* formats[] = {&keyword, &comment, &literal};
  QTextCursor cursor(&Document);
  for (const TSourceSpan& s : SourceSpans(Document.toPlainText())) {
    cursor.setPosition(s.Start);
    cursor.setPosition(s.Start + s.Length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(*formats[s.Kind]);
  }
}
