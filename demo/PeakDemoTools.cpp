#include "demo/PeakDemoTools.h"

#include <QComboBox>

#include <algorithm>

namespace {
template <class TTool>
TTool* FindTool(TChart& Chart) {
  for (int i = 0; i < Chart.Tools().Count(); ++i)
    if (auto* tool = dynamic_cast<TTool*>(Chart.Tools()[i])) return tool;
  return nullptr;
}
}  // namespace

TSpectrumMarkTool& FindSpectrumMarkTool(TChart& Chart) {
  auto* tool = FindTool<TSpectrumMarkTool>(Chart);
  if (!tool) ERaise("Spectrum mark tool not found!");
  return *tool;
}

TAxisScaleTool& FindAxisScaleTool(TChart& Chart) {
  auto* tool = FindTool<TAxisScaleTool>(Chart);
  if (!tool) ERaise("Axis scale tool not found!");
  return *tool;
}

const std::vector<std::string>& MarkModeItems() {
  static const std::vector<std::string> items{"Single peak", "Harmonic series", "Sidebands 1", "Sidebands 2",
                                              "Free style"};
  return items;
}

void ApplyMarkMode(TChart& Chart, const QComboBox& Box) {
  const int index = std::clamp(Box.currentIndex(), 0, static_cast<int>(mmFreeStyle));
  FindSpectrumMarkTool(Chart).SetMarkMode(static_cast<TSpectrumMarkMode>(index));
}
