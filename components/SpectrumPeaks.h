#pragma once
// The peak analysis that every spectrum analyzer owns (published as `Peaks`), with its settings
// (code in SpectrumPeaks.cpp).
//
// Choices:
// - The analyzer reads the settings below (TraceMethod, Interpolation.Method) and calls the hooks
//   Update, Adjust, LogAmplt, Approximate and Filter at the points of its update. The peak search,
//   tracking and interpolation are not built yet: Update, Adjust and LogAmplt leave the marks as they
//   are, Approximate answers F, and Filter raises "Not supported with current parameters!".

#include "platform/vcl/Classes.h"

ZUNDRA_ENUM(TPeakTraceMethod, ptNone, ptCurrent, ptLargest, ptAmpltHarmonics, ptFreqHarmonics)
ZUNDRA_ENUM(TInterpolationMethod, imNone, imNumeric, imQuadratic, imBarycentric, imQuinnFirst, imQuinnSecond,
            imJain)
ZUNDRA_ENUM(TInterpolationPrecision, ip2, ip4, ip6, ip8)
ZUNDRA_ENUM(TOrderTracing, otNone, otFirstPeak, otNthPeak, otLargest)

class TSpectrumAnalyzer;

// How peak frequencies are refined. Published: Precision (ip6), Harmonics (false), Method (imNone).
class TSpectrumPeakInterpolation : public TPersistent {
  ZUNDRA_CLASS(TSpectrumPeakInterpolation, TPersistent)

public:
  TSpectrumPeakInterpolation() = default;

  TInterpolationPrecision Precision() const { return FPrecision; }
  void SetPrecision(TInterpolationPrecision Value) { FPrecision = Value; }
  bool Harmonics() const { return FHarmonics; }
  void SetHarmonics(bool Value) { FHarmonics = Value; }
  TInterpolationMethod Method() const { return FMethod; }
  void SetMethod(TInterpolationMethod Value) { FMethod = Value; }

private:
  TInterpolationPrecision FPrecision = ip6;
  bool FHarmonics = false;
  TInterpolationMethod FMethod = imNone;
};

// The marks of a spectrum analyzer, kept up to date after each of its updates. Created by the
// analyzer (kept as a reference); owns its Interpolation.
// Published: Active (true), Interpolation (owned), TraceMethod (ptNone).
class TSpectrumPeaksAnalyzer : public TPersistent {
  ZUNDRA_CLASS(TSpectrumPeaksAnalyzer, TPersistent)

public:
  explicit TSpectrumPeaksAnalyzer(TSpectrumAnalyzer* Analyzer);
  ~TSpectrumPeaksAnalyzer() override;

  TSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TSpectrumPeakInterpolation* Interpolation() const { return FInterpolation; }
  // Stores the reference (the owned object is the one streamed into).
  void SetInterpolation(TSpectrumPeakInterpolation* Value);
  TPeakTraceMethod TraceMethod() const { return FTraceMethod; }
  void SetTraceMethod(TPeakTraceMethod Value) { FTraceMethod = Value; }

  // The hooks of the analyzer's update (see the header comment).
  virtual void Update() {}
  virtual void Adjust() {}
  virtual void LogAmplt() {}
  virtual double Approximate(double F) { return F; }
  // Raises "Not supported with current parameters!".
  virtual void Filter(int Index);

private:
  TSpectrumAnalyzer* FAnalyzer;
  TSpectrumPeakInterpolation* FOwnInterpolation;
  TSpectrumPeakInterpolation* FInterpolation;
  bool FActive = true;
  TPeakTraceMethod FTraceMethod = ptNone;
};
