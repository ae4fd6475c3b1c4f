#pragma once
// Rich text files (RTF) for the demo's file pages: a reader for the part of the format that our
// page files use, into a small document model, and the display of that model in a text control.
//
// The subset read:
//   groups { }, the header words \rtf1 \ansi \deff, the font table and other known destinations
//   (skipped), {\*\dest ...} groups (skipped unless known), the colour table \red \green \blue;
//   paragraphs \pard \par, indents \li \fi (twips); characters \plain \b \i (\b0 \i0 end them),
//   \fs (half-points), \cf (colour-table index); bullets {\*\pn ... \pnlvlblt ...} with their
//   {\pntext ...} fallback skipped; text escapes \\ \{ \} \'hh (Windows-1252) \uN (with \uc)
//   \tab \bullet \~ \-. Other control words are ignored, as RTF readers do.
//
// Choices:
// - Text is kept as UTF-8. Line breaks in the file itself are not text, as the format says.
// - Paragraph settings last until the next \pard; character settings belong to their group.
// - A colour index outside the table gives the default colour.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QTextEdit;

struct TRichColor {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRichColor&) const = default;
};

// A run of text with one character format.
struct TRichRun {
  std::string Text;
  bool Bold = false;
  bool Italic = false;
  int HalfPoints = 24;      // \fs: 24 = 12 points
  bool HasColor = false;    // false: the control's default colour
  TRichColor Color;
  bool SameFormat(const TRichRun& Other) const;
};

// One paragraph: its runs and its layout.
struct TRichParagraph {
  std::vector<TRichRun> Runs;
  bool Bullet = false;
  int LeftIndent = 0;   // twips
  int FirstIndent = 0;  // twips, relative to LeftIndent
  // The paragraph's text without formatting.
  std::string Text() const;
};

struct TRichText {
  std::vector<TRichParagraph> Paragraphs;
};

// Reads rich text. Raises Exception "Not a rich text file" when the text does not start with
// "{\rtf", and "Invalid rich text: <reason>" for unbalanced groups, a bad escape or text after the
// last group.
TRichText ReadRichText(std::string_view Rtf);

// Reads a rich-text file. Raises EFOpenError "Cannot open file ..." when it cannot be opened, and
// the errors of ReadRichText.
TRichText LoadRichTextFile(const std::string& FileName);

// Replaces the contents of Edit with Text: fonts sizes, bold, italic, colours, indents and bullet
// lists.
void ShowRichText(QTextEdit& Edit, const TRichText& Text);
