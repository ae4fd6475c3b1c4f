#pragma once
// Unit SpectrumMarkToolEdit: the editor window of a spectrum mark tool, opened by class name
// ("TSpectrumMarkToolEditor", registered at start-up) with the tool as its edited object.
//
// Choices: "Label headers" writes LabelHeaders, as every other check box writes the setting it names.

#include "charting/MarkToolEdit.h"
#include "platform/vcl/UnitRegistration.h"

class QLineEdit;

class TSpectrumMarkToolEditor : public TMarkToolEditor {
  ZUNDRA_CLASS(TSpectrumMarkToolEditor, TMarkToolEditor)
public:
  // Caption "Spectrum mark tool".
  explicit TSpectrumMarkToolEditor(TComponent* AOwner, QWidget* Parent = nullptr);

  // The edited tool, nullptr when it is not a spectrum mark tool.
  TSpectrumMarkTool* SpectrumTool() const;

  QPushButton* FilterButton;     // "Filter peaks"
  QLineEdit* AmpltFormatEdit;    // "Amplitude:"
  QLineEdit* PhaseFormatEdit;    // "Phase:"
  QLineEdit* FreqFormatEdit;     // "Frequency:"
  QComboBox* MarkTypeBox;        // "Display:"
  QCheckBox* LabelHeadersBox;    // "Label headers"
  QCheckBox* PeakFilterBox;      // "Digital filter clicked peaks"
  QCheckBox* PeakZoomBandBox;    // "Peak search band follows zoom"

protected:
  void Refresh() override;
  int ToolMode() const override;
  void SetToolMode(int Mode) override;
};

// Registers TSpectrumMarkToolEditor as windows by name at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SpectrumMarkToolEdit)
