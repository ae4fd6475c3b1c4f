#pragma once
// What the peak analysis demos share: finding a tool of a chart by class, and the "Mark mode:" list
// that sets the spectrum mark tool's mark mode.

#include "demo/DemoForm.h"

class QComboBox;

// The first spectrum mark tool among Chart's tools; raises "Spectrum mark tool not found!".
TSpectrumMarkTool& FindSpectrumMarkTool(TChart& Chart);
// The first axis scale tool among Chart's tools; raises "Axis scale tool not found!".
TAxisScaleTool& FindAxisScaleTool(TChart& Chart);

// The items of a mark mode list, in the order of TSpectrumMarkMode.
const std::vector<std::string>& MarkModeItems();
// The mark mode selected in Box becomes the mark mode of Chart's spectrum mark tool.
void ApplyMarkMode(TChart& Chart, const QComboBox& Box);
