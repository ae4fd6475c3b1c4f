#pragma once
// Small editors of chart settings that series and tool editor windows open: a modal pen editor and
// an editor page for a series' point markers.

#include "platform/chart/Series.h"
#include "platform/gui/Forms.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The pen editor window: colour, width, style, visible. It edits its own copy of a pen.
class TChartPenEditor : public TForm {
  ZUNDRA_CLASS(TChartPenEditor, TForm)
public:
  explicit TChartPenEditor(TComponent* AOwner, QWidget* Parent = nullptr);

  const TChartPen& Pen() const { return FPen; }
  void SetPen(const TChartPen& Value);

  QPushButton* ColorButton;
  QSpinBox* WidthEdit;
  QComboBox* StyleBox;
  QCheckBox* VisibleBox;
  QPushButton* OkButton;

private:
  TChartPen FPen;
};

// Opens the pen editor modally on a copy of Pen; OK writes the copy back. Answers whether it did.
bool EditChartPen(TChartPen& Pen);

// An editor page for the point markers of a series: visible, style, width and height.
class TSeriesPointerEditor : public QWidget {
public:
  TSeriesPointerEditor(TCustomSeries* Series, QWidget* Parent);

  QCheckBox* VisibleBox;
  QComboBox* StyleBox;
  QSpinBox* WidthEdit;
  QSpinBox* HeightEdit;

private:
  TCustomSeries* FSeries;
};
