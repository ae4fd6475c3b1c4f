#pragma once
// Unit SignalAnalysis, the analyzers. An umbrella over one header per family:
//   SpectrumAnalyzer.h  TSpectrumAnalyzer, TSpectrumCZT, TSpectrumAnalyzerList, the enumerations
//   SpectrumPeaks.h     the peak analysis and its interpolation settings
//   SpectrumBands.h     the band analysis
//   SignalAnalyzer.h    TSignalAnalyzer (time-domain analysis), TSignalAnalyzerList, its enumerations

#include "components/SignalAnalyzer.h"
#include "components/SpectrumAnalyzer.h"
#include "components/SpectrumBands.h"
#include "components/SpectrumPeaks.h"
