// The peak analysis of the spectrum analyzer: settings and update hooks.

#include "components/SpectrumPeaks.h"

#include "core/ScalarMath.h"

ZUNDRA_PUBLISH(TSpectrumPeakInterpolation) {
  P.Prop("Precision", &TSpectrumPeakInterpolation::Precision, &TSpectrumPeakInterpolation::SetPrecision)
      .Default(ip6);
  P.Prop("Harmonics", &TSpectrumPeakInterpolation::Harmonics, &TSpectrumPeakInterpolation::SetHarmonics)
      .Default(false);
  P.Prop("Method", &TSpectrumPeakInterpolation::Method, &TSpectrumPeakInterpolation::SetMethod).Default(imNone);
}

ZUNDRA_PUBLISH(TSpectrumPeaksAnalyzer) {
  P.Prop("Active", &TSpectrumPeaksAnalyzer::Active, &TSpectrumPeaksAnalyzer::SetActive).Default(true);
  P.Prop("Interpolation", &TSpectrumPeaksAnalyzer::Interpolation, &TSpectrumPeaksAnalyzer::SetInterpolation);
  P.Prop("TraceMethod", &TSpectrumPeaksAnalyzer::TraceMethod, &TSpectrumPeaksAnalyzer::SetTraceMethod)
      .Default(ptNone);
}

TSpectrumPeaksAnalyzer::TSpectrumPeaksAnalyzer(TSpectrumAnalyzer* Analyzer)
    : FAnalyzer(Analyzer), FOwnInterpolation(new TSpectrumPeakInterpolation), FInterpolation(FOwnInterpolation) {}

TSpectrumPeaksAnalyzer::~TSpectrumPeaksAnalyzer() { delete FOwnInterpolation; }

void TSpectrumPeaksAnalyzer::SetInterpolation(TSpectrumPeakInterpolation* Value) {
  if (Value) FInterpolation = Value;
}

void TSpectrumPeaksAnalyzer::Filter(int) { ERaise("Not supported with current parameters!"); }
