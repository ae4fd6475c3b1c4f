#pragma once
// What the peak analysis demos share, shown on the "Source code" tab beside each demo that uses it:
// the "Mark mode:" list that sets the spectrum mark tool's mark mode, and the chart's tool look-up
// for handlers, which raises where the user removed the tool in the chart editor.

#include "demo/DemoForm.h"

class QComboBox;

// Chart.FindTool<TSpectrumMarkTool>(); raises "Spectrum mark tool not found!".
TSpectrumMarkTool& FindSpectrumMarkTool(TChart& Chart);
// Chart.FindTool<TAxisScaleTool>(); raises "Axis scale tool not found!".
TAxisScaleTool& FindAxisScaleTool(TChart& Chart);

// The items of a mark mode list, in the order of TSpectrumMarkMode.
const std::vector<std::string>& MarkModeItems();
// The mark mode selected in Box becomes the mark mode of Chart's spectrum mark tool.
void ApplyMarkMode(TChart& Chart, const QComboBox& Box);
