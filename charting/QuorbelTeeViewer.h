#pragma once
// The quick viewer: one window with one chart, shared by the whole process, that shows a vector as a
// line over its index or a matrix as a grid of coloured cells, modally, without any form of the
// application's own; and the two Chart menu entries of the value window that plot its values there,
// "Series in rows" and "Series in cols" (registered at start-up, in that order).
//
// Choices:
// - The window and its chart are made on the first call and kept to the end of the process (they
//   are never freed, so nothing touches them after the application object is gone).
// - Before placement from the settings the window is 640 x 420 pixels.
// - ShowVector sets the left axis' tick step back to automatic, so a vector shown after a matrix
//   does not inherit the matrix' step of one index; a zoom into the last values is undone.
// - When the modal run ends, the grid series lets go of the matrix it showed (the caller's, or the
//   pooled magnitudes), so the caller may free it as soon as ShowMatrix returns.

#include "componentbase/QuorbelEdit.h"
#include "core/Quorbel.h"
#include "platform/gui/Forms.h"
#include "platform/vcl/UnitRegistration.h"

#include <string>

class TChart;

// The viewer's window: a chart filling it.
class TViewerForm : public TForm {
  ZUNDRA_CLASS(TViewerForm, TForm)
public:
  explicit TViewerForm(TComponent* AOwner, QWidget* Parent = nullptr);
  TChart* Chart() const { return FChart; }

private:
  TChart* FChart;
};

// The viewer window, made on the first call with its placement ("Top", "Left", "Width", "Height")
// read from section "DrawIt" below DefaultRegistryPath. Every call undoes a zoom, clears the chart's
// title, frees its series and sets it up plain: 2D, white, no bevel, the zoom rectangle hatched in
// silver.
TViewerForm* ViewerWindow();

// Shows Vec (its magnitudes when complex) as a line over its index in the viewer, modally; the
// caption is Caption, or "Vector values" when empty. PixelDownSample reduces a vector much longer
// than the chart is wide (FeedSeries). Raises "Vec = nil".
void ShowVector(TVec* Vec, const std::string& Caption, bool PixelDownSample);

// Shows A (its magnitudes when complex) as a grid of coloured cells with the palette in the legend,
// modally; the caption is Caption, or "Matrix values" when empty, the chart's title "Value" or
// "Magnitude". Raises "A = nil".
void ShowMatrix(TZundra* A, const std::string& Caption);

// --- The value window's Chart menu entries ------------------------------------------------------------

// "Series in rows", enabled while the window's matrix has more than one column: a single row is shown
// as a line (ShowVector), several rows as a grid (ShowMatrix). The values are the grid's while the
// window is editable, else the matrix's.
class TTeeItemDrawRows : public TZundraEditTeeItem {
  ZUNDRA_CLASS(TTeeItemDrawRows, TZundraEditTeeItem)
public:
  explicit TTeeItemDrawRows(TQuorbelEditForm* Form);
  void Update() override;

protected:
  void Execute() override;
};

// "Series in cols", enabled while the window's matrix has more than one row: a single column is shown
// as a line, several columns as the grid of the transposed values.
class TTeeItemDrawCols : public TZundraEditTeeItem {
  ZUNDRA_CLASS(TTeeItemDrawCols, TZundraEditTeeItem)
public:
  explicit TTeeItemDrawCols(TQuorbelEditForm* Form);
  void Update() override;

protected:
  void Execute() override;
};

// Registers TTeeItemDrawRows and TTeeItemDrawCols in the value window's Chart menu at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(QuorbelTeeViewer)
