#pragma once
// Unit SignalDiscreteSeriesEdit: the editor window of a stem series, opened by class name
// ("TSignalDiscreteSeriesEditor", registered at start-up) with the series as its edited object.
//
// Choices:
// - Every change goes to the series at once; the window has no OK or Cancel of its own. On a page
//   of a chart editor it closes with that window; shown as a window of its own it has "Close".
// - "&Color..." and "&Lines..." open the colour dialog and the pen editor through the GUI seams.

#include "charting/SignalSeriesTee.h"
#include "platform/gui/Forms.h"
#include "platform/vcl/UnitRegistration.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TSeriesPointerEditor;

class TSignalDiscreteSeriesEditor : public TForm {
  ZUNDRA_CLASS(TSignalDiscreteSeriesEditor, TForm)
public:
  explicit TSignalDiscreteSeriesEditor(TComponent* AOwner, QWidget* Parent = nullptr);

  // The edited series (the edited object), nullptr when it is not a TSignalDiscreteSeries.
  TSignalDiscreteSeries* Series() const;

  QCheckBox* ColorEachBox;    // "Color &Each"
  QPushButton* ColorButton;   // "&Color..."
  QCheckBox* UseOriginBox;    // "&Use Origin"
  QLabel* OriginLabel;        // "&Origin:"
  QSpinBox* OriginEdit;       // the origin edit with its up-down
  QPushButton* LinesButton;   // "&Lines..."
  // The pointer page added to the window's parent when shown (nullptr before, or without parent).
  TSeriesPointerEditor* PointerPage() const { return FPointerPage; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // Shows the series' settings and the enabled states that follow from them.
  void Refresh();
  void EnableControls();

  TSeriesPointerEditor* FPointerPage = nullptr;
  bool FRefreshing = false;
};

// Registers TSignalDiscreteSeriesEditor as windows by name at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalDiscreteSeriesEdit)
