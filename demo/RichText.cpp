/*
 * Parses an RTF byte string in one pass into the TRichText model of paragraphs and formatted runs,
 * and renders that model into a QTextEdit. TRtfReader keeps a stack of group states: each '{'
 * copies the enclosing state and each '}' pops it, so character settings and destinations end with
 * their group. Paragraph layout lives in the paragraph being built and carries over to the next
 * one. Colour-table entries collect in a list that later \cf indices select from. ReadRichText and
 * LoadRichTextFile build a reader per call, and ShowRichText turns paragraphs into blocks, list
 * items and formatted text.
 */
#include "demo/RichText.h"

#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Where the text of a group goes.
enum TDestination { dText, dSkip, dColorTable, dNumbering };

// What a group carries: its destination and character settings.
struct TGroupState {
  TDestination Dest = dText;
  bool Bold = false;
  bool Italic = false;
  int HalfPoints = 24;
  int ColorIndex = 0;
  int UnicodeSkip = 1;
};

// Windows-1252 for bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Only bytes 0x80 to 0x9F go through the table; any other byte is its own code point, so 0xE9
// stays U+00E9.
char32_t FromCp1252(unsigned char C) { return C >= 0x80 && C < 0xA0 ? Cp1252High[C - 0x80] : C; }

void AppendUtf8(std::string& S, char32_t C) {
  if (C < 0x80) {
    S += static_cast<char>(C);
  } else if (C < 0x800) {
    S += static_cast<char>(0xC0 | (C >> 6));
    S += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    S += static_cast<char>(0xE0 | (C >> 12));
    S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (C & 0x3F));
  }
}

[[noreturn]] void Invalid(const std::string& Reason) { ERaise("Invalid rich text: " + Reason); }

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexDigit(char C) {
  if (IsDigit(C)) return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The reader: one pass over the text with a stack of group states.
class TRtfReader {
public:
  explicit TRtfReader(std::string_view Rtf) : FText(Rtf) {}

  TRichText Read() {
    if (FText.substr(0, 5) != "{\\rtf") ERaise("Not a rich text file");
    while (FPos < FText.size()) {
      const char c = FText[FPos++];
      if (c == '{') {
        OpenGroup();
      } else if (c == '}') {
        CloseGroup();
      } else if (FStack.empty()) {
        // Once the outermost group has closed, only line breaks, spaces and NUL may follow.
        if (c != '\r' && c != '\n' && c != ' ' && c != '\0') Invalid("text after the last group");
      } else if (c == '\\') {
        ControlSequence();
      } else if (c != '\r' && c != '\n') {
        Character(FromCp1252(static_cast<unsigned char>(c)));
      }
    }
    if (!FStack.empty()) Invalid("a group is not closed");
    // A final paragraph with no closing \par is kept only if it has text, so a trailing \par adds
    // no empty paragraph.
    if (!FParagraph.Runs.empty()) FResult.Paragraphs.push_back(std::move(FParagraph));
    return std::move(FResult);
  }

private:
  TGroupState& State() { return FStack.back(); }

  void OpenGroup() {
    // FClosedLast allows only one top-level group.
    if (FClosedLast) Invalid("text after the last group");
    // Copies the parent's state, so popping on '}' restores the parent's bold, size, colour and
    // destination.
    FStack.push_back(FStack.empty() ? TGroupState{} : State());
  }

  void CloseGroup() {
    if (FStack.empty()) Invalid("a group is closed that was never opened");
    FStack.pop_back();
    // Clears a "\*" that no control word consumed, so it cannot mark the next group as skipped.
    FIgnorable = false;
    FClosedLast = FStack.empty();
  }

  // After a backslash: a control word with its optional parameter, or a control symbol.
  void ControlSequence() {
    if (FPos >= FText.size()) Invalid("the text ends inside a control word");
    const char c = FText[FPos];
    if (!IsLetter(c)) {
      ++FPos;
      ControlSymbol(c);
      return;
    }
    const size_t start = FPos;
    while (FPos < FText.size() && IsLetter(FText[FPos])) ++FPos;
    const std::string_view word = FText.substr(start, FPos - start);
    std::optional<int> param = Parameter();
    // One space after a control word is its delimiter and not text, so "\b bold" yields "bold".
    if (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
    ControlWord(word, param);
  }

  // An optional signed number behind a control word, saturated far beyond any value in use.
  std::optional<int> Parameter() {
    // A '-' with no digit after it is not consumed, so it is read as text.
    const bool negative = FPos < FText.size() && FText[FPos] == '-';
    const size_t digits = FPos + (negative ? 1 : 0);
    if (digits >= FText.size() || !IsDigit(FText[digits])) return std::nullopt;
    FPos = digits;
    long long v = 0;
    while (FPos < FText.size() && IsDigit(FText[FPos])) {
      // Saturates at 100000000 so long digit strings cannot overflow; later clamps bring the value
      // into range, for example \fs99999999999 becomes 3276.
      v = std::min(v * 10 + (FText[FPos] - '0'), 100000000LL);
      ++FPos;
    }
    return static_cast<int>(negative ? -v : v);
  }

  void ControlSymbol(char C) {
    switch (C) {
      case '\\': case '{': case '}': Character(static_cast<unsigned char>(C)); break;
      case '~': Character(0x00A0); break;
      case '_': Character('-'); break;
      case '*': FIgnorable = true; break;
      case '\'': Character(FromCp1252(HexByte())); break;
      // A backslash directly before a raw line break ends the paragraph, like \par.
      case '\r': case '\n': EndParagraph(); break;
      default: break;  // \- (optional hyphen) and symbols we do not show
    }
  }

  unsigned char HexByte() {
    if (FPos + 2 > FText.size()) Invalid("the text ends inside \\'");
    const int hi = HexDigit(FText[FPos]), lo = HexDigit(FText[FPos + 1]);
    if (hi < 0 || lo < 0) Invalid("\\' needs two hexadecimal digits");
    FPos += 2;
    // For example, "\'e9" gives 14 * 16 + 9 = 233.
    return static_cast<unsigned char>(hi * 16 + lo);
  }

  void ControlWord(std::string_view W, std::optional<int> Param) {
    TGroupState& s = State();
    // A word without a number counts as 1, so "\b" turns bold on and "\b0" turns it off.
    const int p = Param.value_or(1);
    // Reads and clears the "\*" flag, so it applies only to the word right after it. Known words
    // such as \pn keep their own meaning, and unknown ones skip the group.
    const bool ignorable = std::exchange(FIgnorable, false);
    if (W == "fonttbl" || W == "stylesheet" || W == "info" || W == "pntext" || W == "pict" ||
        W == "header" || W == "footer" || W == "object") s.Dest = dSkip;
    else if (W == "colortbl") s.Dest = dColorTable;
    else if (W == "pn") s.Dest = dNumbering;
    else if (W == "pnlvlblt") FParagraph.Bullet = true;
    else if (W == "red") FColor.R = static_cast<uint8_t>(std::clamp(p, 0, 255));
    else if (W == "green") FColor.G = static_cast<uint8_t>(std::clamp(p, 0, 255));
    else if (W == "blue") FColor.B = static_cast<uint8_t>(std::clamp(p, 0, 255));
    else if (W == "pard") ResetParagraph();
    else if (W == "par") EndParagraph();
    else if (W == "li") FParagraph.LeftIndent = p;
    else if (W == "fi") FParagraph.FirstIndent = p;
    else if (W == "plain") ResetCharacters(s);
    else if (W == "b") s.Bold = p != 0;
    else if (W == "i") s.Italic = p != 0;
    else if (W == "fs") s.HalfPoints = std::clamp(p, 2, 3276);
    else if (W == "cf") s.ColorIndex = p;
    else if (W == "uc") s.UnicodeSkip = std::clamp(p, 0, 8);
    else if (W == "u") Unicode(p);
    else if (W == "tab") Character('\t');
    else if (W == "bullet") Character(0x2022);
    else if (ignorable) s.Dest = dSkip;
  }

  void Unicode(int Code) {
    // Negative values stand for code units above 32767; surrogates and out-of-range codes show as U+FFFD.
    const int c = Code < 0 ? Code + 65536 : Code;
    const bool valid = (c > 0 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFF);
    Character(valid ? static_cast<char32_t>(c) : U'\uFFFD');
    // The fallback characters behind \u are for readers without Unicode.
    for (int i = 0; i < State().UnicodeSkip && FPos < FText.size(); ++i) {
      if (FText[FPos] == '{' || FText[FPos] == '}') break;
      const bool hexEscape = FText[FPos] == '\\' && FPos + 1 < FText.size() && FText[FPos + 1] == '\'';
      // A \'hh escape counts as one fallback character and takes four bytes. A brace stops the
      // skip, so group structure is never lost.
      FPos = std::min(FPos + (hexEscape ? 4 : 1), FText.size());
    }
  }

  void ResetCharacters(TGroupState& S) {
    S.Bold = S.Italic = false;
    S.HalfPoints = 24;
    S.ColorIndex = 0;
  }

  void ResetParagraph() {
    FParagraph.Bullet = false;
    FParagraph.LeftIndent = FParagraph.FirstIndent = 0;
  }

  void Character(char32_t C) {
    TGroupState& s = State();
    // In the colour table only ';' matters: it stores the colour built so far and starts a new
    // one. For example, "{\colortbl;\red255\green0\blue0;}" stores default at index 0 and red at
    // index 1.
    if (s.Dest == dColorTable) {
      if (C == ';') {
        FColors.push_back(FColor);
        FColor = TRichColor{};
      }
      return;
    }
    // Text in skipped destinations and in \pn groups is dropped.
    if (s.Dest != dText) return;
    TRichRun run;
    run.Bold = s.Bold;
    run.Italic = s.Italic;
    run.HalfPoints = s.HalfPoints;
    // Index 0 is the table's "auto" entry when the table starts with ";": the default colour.
    if (s.ColorIndex > 0 && s.ColorIndex < static_cast<int>(FColors.size())) {
      run.HasColor = true;
      run.Color = FColors[static_cast<size_t>(s.ColorIndex)];
    }
    // Characters in the same format extend the last run, so a run splits only where the format
    // changes.
    if (FParagraph.Runs.empty() || !FParagraph.Runs.back().SameFormat(run)) FParagraph.Runs.push_back(run);
    AppendUtf8(FParagraph.Runs.back().Text, C);
  }

  void EndParagraph() {
    // A \par inside a skipped destination does not split the paragraph.
    if (State().Dest != dText) return;
    TRichParagraph next;
    // Bullet and indents carry over to the next paragraph until \pard resets them.
    next.Bullet = FParagraph.Bullet;
    next.LeftIndent = FParagraph.LeftIndent;
    next.FirstIndent = FParagraph.FirstIndent;
    FResult.Paragraphs.push_back(std::move(FParagraph));
    FParagraph = std::move(next);
  }

  // A view, so the caller's text must outlive the reader; ReadRichText reads at once.
  std::string_view FText;
  size_t FPos = 0;
  std::vector<TGroupState> FStack;
  bool FIgnorable = false;
  bool FClosedLast = false;
  std::vector<TRichColor> FColors;
  // The colour-table entry whose \red, \green and \blue are still being read.
  TRichColor FColor;
  TRichParagraph FParagraph;
  TRichText FResult;
};

// Twips (1/20 point) to pixels at 96 per inch.
qreal TwipsToPixels(int Twips) { return Twips / 15.0; }

QTextCharFormat CharFormat(const TRichRun& Run, const QColor& DefaultColor) {
  QTextCharFormat f;
  f.setFontWeight(Run.Bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(Run.Italic);
  // Half-points become points, so 24 gives 12.
  f.setFontPointSize(Run.HalfPoints / 2.0);
  f.setForeground(Run.HasColor ? QColor(Run.Color.R, Run.Color.G, Run.Color.B) : DefaultColor);
  return f;
}

}  // namespace

bool TRichRun::SameFormat(const TRichRun& Other) const {
  // Colour is compared only when set, so runs in the default colour match whatever their unused
  // Color holds.
  return Bold == Other.Bold && Italic == Other.Italic && HalfPoints == Other.HalfPoints &&
         HasColor == Other.HasColor && (!HasColor || Color == Other.Color);
}

std::string TRichParagraph::Text() const {
  std::string s;
  for (const TRichRun& r : Runs) s += r.Text;
  return s;
}

TRichText ReadRichText(std::string_view Rtf) { return TRtfReader(Rtf).Read(); }

TRichText LoadRichTextFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  // Reads the whole file at once, then parses it from memory.
  std::string text(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(text.data(), static_cast<int>(text.size()));
  return ReadRichText(text);
}

void ShowRichText(QTextEdit& Edit, const TRichText& Text) {
  Edit.clear();
  const QColor defaultColor = Edit.palette().color(QPalette::Text);
  QTextCursor cursor(Edit.document());
  QTextList* list = nullptr;
  bool first = true;
  for (const TRichParagraph& p : Text.Paragraphs) {
    QTextBlockFormat block;
    // Bullet paragraphs take no indent of their own, so the list format places them. For example,
    // 720 twips becomes 48 pixels.
    block.setLeftMargin(TwipsToPixels(p.Bullet ? 0 : p.LeftIndent));
    block.setTextIndent(TwipsToPixels(p.Bullet ? 0 : p.FirstIndent));
    // The cleared document already holds one empty block, which the first paragraph reuses; each
    // later paragraph opens a new block.
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    first = false;
    if (p.Bullet) {
      // Consecutive bullet paragraphs share one list, and any other paragraph ends it, so the next
      // bullet starts a new list.
      if (list)
        list->add(cursor.block());
      else
        list = cursor.createList(QTextListFormat::ListDisc);
    } else {
      list = nullptr;
    }
    for (const TRichRun& r : p.Runs) cursor.insertText(QString::fromStdString(r.Text), CharFormat(r, defaultColor));
  }
  // Leaves the view at the start of the text.
  Edit.moveCursor(QTextCursor::Start);
}
