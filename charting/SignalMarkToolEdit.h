#pragma once
// Unit SignalMarkToolEdit: the editor window of a signal mark tool, opened by class name
// ("TSignalMarkToolEditor", registered at start-up) with the tool as its edited object.
//
// Choices: "Limit peak search band on zoom" names a setting the signal tool does not have; the box
// is shown disabled and changes nothing (in particular not DoubleClickClear, which "Clear peaks on
// double click" edits).

#include "charting/MarkToolEdit.h"
#include "platform/vcl/UnitRegistration.h"

class QLineEdit;

class TSignalMarkToolEditor : public TMarkToolEditor {
  ZUNDRA_CLASS(TSignalMarkToolEditor, TMarkToolEditor)
public:
  // Caption "Signal mark tool".
  explicit TSignalMarkToolEditor(TComponent* AOwner, QWidget* Parent = nullptr);

  // The edited tool, nullptr when it is not a signal mark tool.
  TSignalMarkTool* SignalTool() const;

  QLineEdit* AmpltFormatEdit;  // "Amplitude:"
  QLineEdit* TimeFormatEdit;   // "Time:"
  QCheckBox* ZoomBandBox;      // "Limit peak search band on zoom"

protected:
  void Refresh() override;
  int ToolMode() const override;
  void SetToolMode(int Mode) override;
};

// Registers TSignalMarkToolEditor as windows by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalMarkToolEdit)
