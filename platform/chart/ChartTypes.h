#pragma once
// Colours, pens, brushes and fonts of the chart layer.
//
// Colours (TColor, clBlack ..) and bevels (TBevelCut) come from platform/gui/Graphics.h.

#include "platform/gui/Graphics.h"

#include <string>

// The colour the chart gives its Index-th series (and points coloured one by one): fourteen
// colours, repeated.
TColor SeriesPaletteColor(int Index);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psClear };

// The line style of the Index-th palette entry: solid through the first round of colours, then
// dashed, dotted and dash-dotted rounds.
TPenStyle SeriesPaletteStyle(int Index);

struct TChartPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  bool Visible = true;
};

enum TBrushStyle { bsSolid, bsClear, bsFDiagonal, bsBDiagonal, bsCross, bsHorizontal, bsVertical };

struct TChartBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TChartFont {
  TColor Color = clBlack;
  int Size = 8;  // points
  bool Bold = false;
};

// The separator that starts a new text line in titles and marks.
inline constexpr char TeeLineSeparator = '\n';

// Text with a true minus sign (U+2212) for the hyphen that starts a number ("P=-14.5" reads
// "P=\u221214.5"), as the axes' labels write it; hyphens inside words stay.
std::string WithTrueMinus(const std::string& Text);
