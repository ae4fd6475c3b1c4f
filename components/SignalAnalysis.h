#pragma once
// Unit SignalAnalysis, the analyzers. An umbrella over one header per family:
//   SpectrumAnalyzer.h       TSpectrumAnalyzer, TSpectrumCZT, TSpectrumAnalyzerList, the enumerations
//   SpectrumPeaks.h          the peak analysis and its interpolation settings
//   SpectrumBands.h          the band analysis
//   CrossSpectrumAnalyzer.h  TCrossSpectrumAnalyzer, TCrossAnalyzer, the cross views
//   BiSpectrumAnalyzer.h     TBiSpectrumAnalyzer, TBiAnalyzer, the bispectrum and bicoherence
//   SignalAnalyzer.h         TSignalAnalyzer (time-domain analysis), TSignalAnalyzerList, its enumerations

#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalAnalyzer.h"
#include "components/SpectrumAnalyzer.h"
#include "components/SpectrumBands.h"
#include "components/SpectrumPeaks.h"
