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
  while (i < Text.size()) {
    if (IsWordStart(Text[i])) {
      qsizetype end = i + 1;
      while (end < Text.size() && IsWordPart(Text[end])) ++end;
      if (IsSourceKeyword(Text.sliced(i, end - i)))
        spans.push_back({static_cast<int>(i), static_cast<int>(end - i), skKeyword});
      i = end;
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
  QTextCursor cursor(&Document);
  for (const TSourceSpan& s : SourceSpans(Document.toPlainText())) {
    cursor.setPosition(s.Start);
    cursor.setPosition(s.Start + s.Length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(s.Kind == skKeyword ? keyword : comment);
  }
}
