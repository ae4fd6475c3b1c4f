#pragma once
// TSpectrumEditorForm: what the editor windows of the three spectrum analyzers share (the spectrum,
// cross-spectrum and bispectrum windows, components/SpectrumAna.h, CrossSpectrumAna.h and
// BiSpectrumAna.h). It builds the pages its kind has, binds each control to one setting of the
// analyzer, and edits the band lines of the analyzer's Bands templates. The frame (Cancel copy,
// Live, Update, Options menu, close sequence) is TZundraEditorForm's.
//
// Every bound control writes its setting through the analyzer's setter as soon as it changes (a
// numeric edit: when its typing is finished), enables the controls that depend on it, and pushes
// while Live is on. A setting the analyzer
// refuses (its setter or the push raises) is put back, its message shown through the message seam,
// and the controls loaded again, so the window and the analyzer keep the value they had.
//
// Band lines: the four frequency edits, the reference list, the peak number and "Adjust for spectrum
// type" apply to the selected line while Live is on (a typed number when its typing is finished),
// and always when they are left or Enter is pressed; a line's check box (the band's active flag)
// applies at once. The peak number takes whole numbers only.
//
// Choices:
// - Loading the controls reads the analyzer and writes nothing back: opening a window neither
//   restarts the averaging nor rebuilds the window vector, and a setting without an item in its
//   list (the complex averaging types, another method in the cross-spectrum window) is shown as
//   no selection and kept until the user picks an item.
// - The peak trace item "All" stores ptNone (no peak search); the window keeps showing "All" until
//   it loads again. No value outside TPeakTraceMethod reaches the analyzer.
// - A numeric edit whose text is not a number yet (while typing "1e") stores nothing; a number that
//   is not finite ("1e400") stores nothing either, and the message line says so. A value the
//   analyzer clamps (Sidelobe atten. 1400 to 300) is named in the message line and shown in force
//   when the edit is left and after Update.
// - A zero padding whose base-2 logarithm has no item shows no selection.
// - Every window keeps FormatFloatRMS and its display flag in its own members.
// - "Averages made" reads the analyzer's Averaged at every moment: after each change the window
//   makes (a change may restart the averaging), on each display update, and when the program
//   resets the count (ResetAveraging, SetAveraged tell the window without an update).

#include "components/SpectrumAnalyzer.h"
#include "components/ZundraEditorForm.h"

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;
class TZundraFloatEdit;

// Which of the three windows a TSpectrumEditorForm is.
enum TSpectrumFormKind { sfSpectrum, sfCrossSpectrum, sfBiSpectrum };

class TSpectrumEditorForm : public TZundraEditorForm {
  ZUNDRA_CLASS(TSpectrumEditorForm, TZundraEditorForm)
public:
  TSpectrumEditorForm(TComponent* AOwner, QWidget* Parent, TSpectrumFormKind Kind);

  TSpectrumFormKind Kind() const { return FKind; }
  // The analyzer under edit (nullptr when none).
  TSpectrumAnalyzer* Analyzer() const { return static_cast<TSpectrumAnalyzer*>(Component()); }

  // The number format of the RMS column of the band lines ("0.000" at creation); writing redraws
  // every line.
  std::string FormatFloatRMS() const { return FFormatFloatRMS; }
  void SetFormatFloatRMS(const std::string& Value);

  // Band lines.
  void AddSignalButtonClick();
  void DeleteBandButtonClick();
  // Enables or disables the band edits (disabled while the template has no band).
  void EnableBandEdits(bool Value);
  // "start<->end" in the general number format.
  static std::string BandToStr(const TBandRecord& Band);
  // The band edits into the band of line LineIndex; Source is the frequency edit that changed (its
  // text moves the other three edges as needed), or any other control.
  void BandsBoxZundraLineDefinition(QObject* Source, int LineIndex, TListItem* Item);
  void BandsBoxZundraUpdateEdits(int LineIndex, TListItem* Item);
  void BandsBoxZundraDataIsDirty();
  // Asks for a new RMS format ("Change RMS number format").
  void BandsBoxDblClick();
  void ReferenceBoxChange();
  // Applies the band edits to the selected line (Source as in the line definition), pushes while
  // Live is on and reloads the edits; nothing while the updates are off or no line is selected.
  void StartTransEditExit(QObject* Source);
  // The same while Live is on, for a finished change of Source (a numeric edit being typed into
  // waits for the end of the typing); the edit Source keeps its text.
  void StartTransEditChange(QObject* Source);

  // --- Controls (nullptr where the window has none) ---
  QTabWidget* PageControl;
  // Basic
  QComboBox* MethodsBox = nullptr;  // spectrum window
  QComboBox* MethodBox = nullptr;   // cross-spectrum window
  QComboBox* SpectrumBox = nullptr;
  QComboBox* SpectrumTypeBox = nullptr;
  QComboBox* IntegrationBox = nullptr;
  TZundraFloatEdit* AROrderEdit = nullptr;
  QComboBox* ZeroPaddingBox = nullptr;
  TZundraFloatEdit* ScaleFactorEdit = nullptr;
  TZundraFloatEdit* CZTStartEdit = nullptr;
  TZundraFloatEdit* CZTEndEdit = nullptr;
  TZundraFloatEdit* CZTStepEdit = nullptr;
  QCheckBox* RemoveDCBox = nullptr;
  QCheckBox* LogarithmicBox = nullptr;
  QCheckBox* ConjugateExtendBox = nullptr;
  QCheckBox* FlipBox = nullptr;
  QComboBox* LogSpanBox = nullptr;
  // "Absolute" is ltAbsolute (dB relative to the largest amplitude), "Relative" ltRelative
  // (absolute dB): see TLogType.
  QComboBox* LogScaleBox = nullptr;
  QComboBox* WindowBox = nullptr;
  TZundraFloatEdit* SidelobeAttBox = nullptr;
  TZundraFloatEdit* FrequencyEdit = nullptr;  // bispectrum window
  QCheckBox* SingleLinesBox = nullptr;
  QPushButton* FrequencyLinesButton = nullptr;
  // Averaging
  QComboBox* AveragingTypeBox = nullptr;
  TZundraFloatEdit* ExpDecayBox = nullptr;
  TZundraFloatEdit* AveragesEdit = nullptr;
  QCheckBox* StdDevBox = nullptr;
  QPushButton* ResetButton = nullptr;
  QLabel* AveragesMadeLabel = nullptr;
  // Peaks
  QComboBox* PeakTraceBox = nullptr;
  TZundraFloatEdit* LargestEdit = nullptr;
  TZundraFloatEdit* HarmonicsEdit = nullptr;
  QComboBox* InterpolationBox = nullptr;
  QComboBox* InterpolationPrecisionBox = nullptr;
  QCheckBox* TracedHarmonicsBox = nullptr;
  TZundraFloatEdit* BandwidthLEdit = nullptr;
  TZundraFloatEdit* BandwidthHEdit = nullptr;
  QCheckBox* FullBWBox = nullptr;
  TZundraFloatEdit* TraceIntervalEdit = nullptr;
  QPushButton* UpdatePeaksButton = nullptr;
  // Bands (the line list is the frame's LineList, "BandsBox")
  QPushButton* AddSignalButton = nullptr;
  QPushButton* DeleteBandButton = nullptr;
  TZundraFloatEdit* StartTransEdit = nullptr;
  TZundraFloatEdit* StartEdit = nullptr;
  TZundraFloatEdit* EndEdit = nullptr;
  TZundraFloatEdit* EndTransEdit = nullptr;
  QComboBox* ReferenceBox = nullptr;
  TZundraFloatEdit* BandsPeakNumberEdit = nullptr;
  QLabel* PeakNumberLabel = nullptr;
  QCheckBox* BandsRMSBox = nullptr;
  std::vector<QLabel*> HzLabels;  // HzLabel1 .. HzLabel4
  // Order
  TZundraFloatEdit* OrderEdit = nullptr;
  QComboBox* OrderTracingEdit = nullptr;
  TZundraFloatEdit* OrderPeakNumber = nullptr;
  QCheckBox* OrderActiveBox = nullptr;
  TZundraFloatEdit* CZTRStartEdit = nullptr;
  TZundraFloatEdit* CZTRStopEdit = nullptr;
  // Phase
  QComboBox* PhaseModeBox = nullptr;
  QComboBox* PhaseUnitsBox = nullptr;
  QComboBox* PhaseRangeBox = nullptr;
  QComboBox* RunningPhaseBox = nullptr;
  QCheckBox* UnwrapPhaseBox = nullptr;

protected:
  TStreamTemplates* Store(TAnalysis& Component) const override;
  void LoadControls() override;
  void UpdateDisplay() override;
  // Runs Step, then shows the analyzer's Averaged as "Averages made".
  void AsOneChange(const std::function<void()>& Step) override;

private:
  void BuildBasicPage();
  void BuildAveraging(QWidget* Page, TRows* Into);
  void BuildPeaksPage();
  void BuildBandsPage();
  void BuildOrderPage();
  void BuildPhasePage();
  void BindBasic();
  void BindAveraging();
  void BindPeaks();
  void BindOrderAndPhase();
  void ConnectBands();

  // The chirp-z start and stop edits keep each other at the analyzer's values; one change ends in
  // one push.
  void CoupleCZT(TZundraFloatEdit* Other, double Accepted);

  // Enabling rules, from the analyzer's settings and the controls' states.
  void MethodRule();
  void WindowRule();
  void AveragingRule();
  void PeakTraceRule();
  void LogarithmicRule();
  void InterpolationRule();
  void FullBandwidthRule();
  void PhaseModeRule();
  void UnwrapRule();
  void ShowAveragesMade();
  void ApplyBand(QObject* Source, bool ReloadSource);
  void ShowReference();
  void LoadBandEdits(const TBandRecord& Band);
  void WriteLineHeader(const TBandRecord& Band, TListItem* Item);
  void LineCheckChanged(TListItem* Item, int Column);
  TSpectrumBands& Bands() const { return *Analyzer()->Bands()->Template(); }
  TBandRecord* Band(int LineIndex) const;

  TSpectrumFormKind FKind;
  std::string FFormatFloatRMS = "0.000";
  bool FDisplayOnly = false;
};
