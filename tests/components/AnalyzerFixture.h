#pragma once
// A spectrum analyzer fed by a hand-filled signal, for the peak and band suites.

#include "components/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

// A real sine A sin(2 pi f k / fs + p), k = 0 .. n-1.
inline std::vector<double> Sine(int n, double A, double f, double fs, double p = 0) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) x[static_cast<size_t>(k)] = A * std::sin(2 * M_PI * f * k / fs + p);
  return x;
}

// Element-wise sum of blocks of one length.
inline std::vector<double> operator+(std::vector<double> X, const std::vector<double>& Y) {
  for (size_t i = 0; i < X.size(); ++i) X[i] += Y[i];
  return X;
}

// An active band with the given edges.
inline TBandRecord Band(double StartTrans, double Start, double End, double EndTrans,
                        TBandReference Reference = fnSamplingFrequency, int32_t PeakNumber = 0) {
  TBandRecord b;
  b.Active = true;
  b.StartTrans = StartTrans;
  b.Start = Start;
  b.End = End;
  b.EndTrans = EndTrans;
  b.Reference = Reference;
  b.PeakNumber = PeakNumber;
  return b;
}

class HandFedAnalyzer : public ::testing::Test {
protected:
  TSignal signal{nullptr};
  TSpectrumAnalyzer analyzer{nullptr};
  TSpectrumPeaksAnalyzer& peaks = *analyzer.Peaks();
  TSpectrumBandsAnalyzer& bands = *analyzer.Bands();

  void SetUp() override {
    signal.SetName("Signal");
    signal.SetUsesInputs(false);  // filled by hand
    analyzer.SetName("Analyzer");
    analyzer.SetInput(&signal);
    analyzer.SetDCDump(false);
  }
  void Feed(const std::vector<double>& x, double fs) {
    signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
    signal.SetSamplingFrequency(fs);
  }
  // Feeds x and updates the analyzer.
  void Analyze(const std::vector<double>& x, double fs) {
    Feed(x, fs);
    analyzer.Update();
  }
  TMarkList& Marks() { return analyzer.Marks(); }
  const TMarkRecord& Mark(int i) { return analyzer.Marks().GetValue(i); }
  // The marks' frequencies (amplitudes) in list order.
  std::vector<double> Frequencies() { return Field(&TMarkRecord::Frequency); }
  std::vector<double> Amplitudes() { return Field(&TMarkRecord::Amplitude); }

private:
  std::vector<double> Field(double TMarkRecord::*F) {
    std::vector<double> v;
    for (int i = 0; i < Marks().Count(); ++i) v.push_back(Mark(i).*F);
    return v;
  }
};
