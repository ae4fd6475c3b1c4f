#pragma once
// What the differentiator and phase shifter demos share: a spectrum analyzer without input that
// draws the frequency response of whatever taps it is given, a chart with the "Response" and
// "Error" curves, the "Transition BW:" edit, the "Filter:" list and the "FIR length = N" label.
// The designs use the sampling frequency 2, so 1 is the Nyquist frequency.
//
// Choices:
// - The transition width edit runs from 0.01 to 0.49: a width of 0 (or one that leaves no band)
//   defines no filter, and a width of almost 0 asks for the longest filter (10000 taps), a design of
//   minutes. A width outside (0, 0.5) reaching Recalculate raises "Transition BW must lie between
//   0 and 0.5" and the chart keeps its curves.
// - The taps of the last design are kept in Taps for reading.

#include "demo/DemoForm.h"
#include "components/SpectrumAnalyzer.h"

class QComboBox;
class QLabel;

// The captions of a table of items, in its order.
template <class TItem, size_t N>
std::vector<std::string> CaptionsOf(const TItem (&Items)[N]) {
  std::vector<std::string> captions;
  for (const TItem& item : Items) captions.push_back(item.Caption);
  return captions;
}

class TFirResponseDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TFirResponseDemoForm, TDemoForm)
public:
  // Items: the "Filter:" list; ZeroPadding: of the analyzer for every response.
  TFirResponseDemoForm(TComponent* AOwner, QWidget* Parent, const std::vector<std::string>& Items, int ZeroPadding);
  ~TFirResponseDemoForm() override;

  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TChartSeries* ResponseSeries;  // "Response"
  TChartSeries* ErrorSeries;     // "Error"
  QLabel* FirLengthLabel;
  TZundraFloatEdit* TransBWEdit;
  QComboBox* DiffBox;
  std::vector<double> Taps;

  // Designs the selected filter with the edit's transition width and draws it.
  void Recalculate();

protected:
  // The sampling frequency of every design.
  static constexpr double Fs = 2;
  // Designs item Index with transition width B into H and draws its response and error.
  virtual void Design(int Index, double B, TVec* H, TVec* E) = 0;
  // The frequency response of the taps H, |H(f)| at every line from 0 Hz on (the analyzer's transfer
  // function from a unit impulse to H): DC removal off, no window, the demo's zero padding.
  void ProcessResponse(TVec* H);
  // E := the ideal response, Height times the analyzer's Mode applied to a flat gain of 1 (an impulse
  // of height Height run through ProcessResponse), less H's response.
  void ResponseError(TVec* H, double Height, TIntegration Mode, TVec* E);
  // Shows "FIR length = N".
  void ShowLength(int N);

private:
  int FZeroPadding;
};
