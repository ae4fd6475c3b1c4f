#pragma once
// The rich-edit control of the demo: a read-only text control that pages write line by line with
// the format at the insertion point, or fill from a rich-text file.
//
// Choices:
// - Sizes of the character formats are in points, indents in points, as the pages give them.
// - A line is a paragraph. Bullet numbering turns the added paragraphs into one bulleted list; the
//   first indent moves the whole list to the right.

#include <QTextCharFormat>
#include <QTextEdit>

#include <string>
#include <vector>

class QTextList;

class TRichEdit : public QTextEdit {
public:
  explicit TRichEdit(QWidget* Parent = nullptr);

  // One line of text high at the least (the text scrolls), so that a small window keeps its room
  // for what lies beside; the box then ends at the bottom of the first line.
  QSize minimumSizeHint() const override;
  // Where each line of the text ends, in pixels below the top of the view scrolled to the start
  // (the text's top margin included), in order; lines are laid out at the view's present width.
  std::vector<int> LineBottoms() const;

  // Empties the control; the paragraph and insertion formats stay.
  void Clear();
  // The format of text that has none of its own (also the format at the insertion point).
  void SetDefAttributes(double PointSize, bool Bold);
  // The format of the lines added from now on.
  QTextCharFormat& SelAttributes() { return FInsertFormat; }
  // Paragraph format of the lines added from now on: bullet numbering and first indent (points).
  void SetParagraph(bool Bullet, int FirstIndent);
  // Adds Line as a paragraph at the end.
  void AddLine(const std::string& Line);
  // Replaces the contents with a rich-text file (RichText.h); raises its errors and then leaves the
  // contents as they were.
  void LoadFromFile(const std::string& FileName);

  // The paragraphs' texts.
  QStringList Lines() const;

private:
  QTextCharFormat FInsertFormat;
  bool FBullet = false;
  int FFirstIndent = 0;
  QTextList* FList = nullptr;
  bool FEmpty = true;
};
