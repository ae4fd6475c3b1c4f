/*
 * Read-only QTextEdit that pages fill one paragraph at a time: AddLine appends at the end with the
 * insertion format and the current paragraph settings, and consecutive bullet lines join the
 * single QTextList held in FList. SetParagraph, Clear and LoadFromFile drop that list, so the next
 * bullet line starts a new one. FEmpty marks that the document still holds only its initial empty
 * block. LineBottoms reads the layout, and minimumSizeHint uses its first entry so the box ends at
 * the first line's bottom.
 */
#include "demo/RichEdit.h"

#include "demo/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace {

// Points to pixels at 96 per inch.
qreal PointsToPixels(int Points) { return Points * 4.0 / 3.0; }

}  // namespace

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
  setReadOnly(true);
  // The least height follows the text's lines.
  QObject::connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize TRichEdit::minimumSizeHint() const {
  const std::vector<int> bottoms = LineBottoms();
  // With no laid-out lines, one line spacing plus the document margin stands in for the first
  // line's bottom.
  const int lines = !bottoms.empty() ? bottoms[0] : fontMetrics().lineSpacing() + static_cast<int>(document()->documentMargin());
  return {QTextEdit::minimumSizeHint().width(), lines + 2 * frameWidth()};
}

std::vector<int> TRichEdit::LineBottoms() const {
  std::vector<int> bottoms;
  const QTextDocument& doc = *document();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const double top = doc.documentLayout()->blockBoundingRect(block).top();
    const QTextLayout& lines = *block.layout();
    for (int i = 0; i < lines.lineCount(); ++i)
      bottoms.push_back(static_cast<int>(std::ceil(top + lines.lineAt(i).rect().bottom())));
  }
  return bottoms;
}

void TRichEdit::Clear() {
  clear();
  FList = nullptr;
  FEmpty = true;
}

void TRichEdit::SetDefAttributes(double PointSize, bool Bold) {
  QFont f = document()->defaultFont();
  f.setPointSizeF(PointSize);
  f.setBold(Bold);
  document()->setDefaultFont(f);
}

void TRichEdit::SetParagraph(bool Bullet, int FirstIndent) {
  // Only a switch between bullet and plain ends the current list; repeating the same setting keeps
  // adding to it.
  if (Bullet != FBullet) FList = nullptr;
  FBullet = Bullet;
  FFirstIndent = FirstIndent;
}

void TRichEdit::AddLine(const std::string& Line) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block;
  // Bullet paragraphs get their indent from the list format instead, so it is not counted twice.
  block.setLeftMargin(FBullet ? 0 : PointsToPixels(FFirstIndent));
  // A fresh document already has one empty block; reusing it avoids a blank first paragraph.
  if (FEmpty)
    cursor.setBlockFormat(block);
  else
    cursor.insertBlock(block, QTextCharFormat());
  FEmpty = false;
  if (FBullet) {
    if (FList) {
      FList->add(cursor.block());
    } else {
      QTextListFormat list;
      list.setStyle(QTextListFormat::ListDisc);
      list.setIndent(1);
      // The list's own indent plus the first indent of the paragraphs.
      list.setProperty(QTextFormat::BlockLeftMargin, PointsToPixels(FFirstIndent));
      FList = cursor.createList(list);
    }
  }
  cursor.insertText(QString::fromStdString(Line), FInsertFormat);
  // The view stays at the top of the text while lines are added below.
  moveCursor(QTextCursor::Start);
}

void TRichEdit::LoadFromFile(const std::string& FileName) {
  const TRichText text = LoadRichTextFile(FileName);
  ShowRichText(*this, text);
  FList = nullptr;
  // The loaded text is content, so the next AddLine inserts a new block after it.
  FEmpty = false;
}

QStringList TRichEdit::Lines() const {
  QStringList lines;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}
