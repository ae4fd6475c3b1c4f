/*
 * Helpers shared by the peak demos: chart tool look-ups that raise an error instead of returning
 * null, and the mark mode list, whose item index is cast straight to TSpectrumMarkMode.
 */
#include "demo/PeakDemoTools.h"

#include <QComboBox>

#include <algorithm>

TSpectrumMarkTool& FindSpectrumMarkTool(TChart& Chart) {
  auto* tool = Chart.FindTool<TSpectrumMarkTool>();
  if (!tool) ERaise("Spectrum mark tool not found!");
  return *tool;
}

TAxisScaleTool& FindAxisScaleTool(TChart& Chart) {
  auto* tool = Chart.FindTool<TAxisScaleTool>();
  if (!tool) ERaise("Axis scale tool not found!");
  return *tool;
}

const std::vector<std::string>& MarkModeItems() {
  static const std::vector<std::string> items{"Single peak", "Harmonic series", "Sidebands 1", "Sidebands 2",
                                              "Free style"};
  return items;
}

void ApplyMarkMode(TChart& Chart, const QComboBox& Box) {
  // Clamped before the cast: with no selection, currentIndex is -1 and becomes 0 ("Single peak");
  // any index past mmFreeStyle becomes mmFreeStyle.
  const int index = std::clamp(Box.currentIndex(), 0, static_cast<int>(mmFreeStyle));
  FindSpectrumMarkTool(Chart).SetMarkMode(static_cast<TSpectrumMarkMode>(index));
}
