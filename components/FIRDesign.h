#pragma once
// Unit FIRDesign: TFIRDesignForm, the editor window of TSignalFilter ("Filter design"). It chooses
// the response type and the design method with its parameters, edits the bands of the current
// template of the filter's Filters, checks the band set (the message shows for 3 s), shows the
// designed length and order, and opens the designed taps in the value window ("View filter"). The
// frame (Cancel copy, Live, Update, Options menu, close sequence) is TZundraEditorForm's.
//
// Every push designs the filter first (ApplyChanges). The responses designed from the bands
// (rstFIR to rstIIR) are pushed only while the band check passes: a live change then shows the
// check's message and waits; Update and the close refuse with the message. OK and the close box
// then keep the window open with the message in its message line (a design that fails likewise);
// Cancel puts back the settings the window opened with.
//
// Including this header registers the window class "TFIRDesignForm", so that TZundraDialog finds it.
//
// Choices:
// - A change made in the window (a handler, a band edit, a template command) and every push run as
//   one step. When anything in it fails (a setter, the band check, the design, the push or what
//   the filter's listeners do in it), the failure is reported through the message seam and the
//   filter is put back as it was before the step: its settings and bands, its taps, length and
//   order, its prepared state and its running filter state. The Update button's step is the push
//   alone, so a failed Update keeps the settings made before it and the design that ran before.
// - The band check gates every response designed from the bands, the one-band responses included,
//   and its message names every fault: a band whose gain or att./ripple is out of range gets its own
//   message instead of the previous one.
// - A band template of a single band passes the check ("Filter is OK!"); the design of rstFIR by the
//   window method and of rstIIR then fails and reports "Windowed filter design: 2 or 3 bands
//   required!" or "IIR filter design: 2 or more bands required!".
// - Showing a line never changes its band: an edit whose text is still the one it was shown with
//   gives back the band's exact value, whatever the edit's limits and format made of it. The pass-band
//   ripple edit takes 1E-15 .. 1 dB (the largest ripple the check admits for a pass band).
// - The dependent controls follow the filter's settings in one place (ArrangeControls): "Auto length"
//   shows only where it acts (TSignalFilter::AutoLengthApplies: equiripple designs, the Kaiser
//   window, and another window only while the length is below 4, so that a new filter starts from a
//   length that meets its bands and then keeps it). The length edit is enabled unless the automatic
//   length of the equiripple method or the Kaiser window is in force; a fixed window's stays enabled,
//   a length typed there ending its automatic length. The length shown after a design arranges them
//   again.
// - Choosing the Blackman window while Beta gives no Blackman window (outside -0.25 .. 0.75, such as
//   the Kaiser default 4) puts the classic -0.16 into Beta and its edit. The Beta edit shows the Beta
//   that designs: a Beta typed outside that range for the Blackman window is kept, designs the
//   classic -0.16 and the edit shows -0.16 once the typing is finished, with the message line
//   saying so, as for a value the filter clamps.
// - The wavelet list pairs each caption with the wavelet it names; wtByFilter has no item. A window
//   type without an item (wtExponent) shows no selection and is kept.
// - Loading the controls, and showing the designed length and order, write nothing back into the
//   filter; the filter is designed on opening (Prepare) so that its length and order show.
// - The designed length and order show after every design that succeeds, with or without an input.

#include "components/SignalFilter.h"
#include "components/ZundraEditorForm.h"

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;
class QTimer;
class TZundraFloatEdit;

class TFIRDesignForm : public TZundraEditorForm {
  ZUNDRA_CLASS(TFIRDesignForm, TZundraEditorForm)
public:
  // FormCreate: the controls, FormatFloatHz "0.000", the message timer (3000 ms).
  explicit TFIRDesignForm(TComponent* AOwner, QWidget* Parent = nullptr);

  // Position of "View filter" in the Options menu.
  static constexpr int miViewFilter = 9;

  // The filter under edit (nullptr when none).
  TSignalFilter* Filter() const { return static_cast<TSignalFilter*>(Component()); }

  // Number format of the band frequencies in the line list.
  const std::string& FormatFloatHz() const { return FFormatFloatHz; }
  void SetFormatFloatHz(const std::string& Value);

  // The band check of the current template: shows its message and answers the TFilterError code.
  int CheckFilter();
  // The length and order edits show the filter's FirLength and Order.
  void UpdateInterface();

  // The settings' controls are bound to the filter one row each (Connect): a change stores its
  // value, arranges the dependent controls and calls UpdateComp. The text edits ignore a text that
  // is not a number.

  // Band lines.
  void AddBandButtonClick();
  void DeleteBandButtonClick();
  // Sorts the bands, checks them and rebuilds the lines.
  void VerifyButtonClick();
  void BandsBoxZundraLineDefinition(TObject* Sender, int LineIndex, TListItem* Item);
  void BandsBoxZundraUpdateEdits(TObject* Sender, int LineIndex, TListItem* Item);
  void BandsBoxZundraDataIsDirty(TObject* Sender);
  // Asks for a new FormatFloatHz and shows every line with it.
  void BandsBoxDblClick();
  // The band type list: the gain edit and the att./ripple limits of the type.
  void PassStopBoxChange();
  // Applies the band type (and the other band edits) to the selected line.
  void PassStopBoxExit();
  // Applies the band edits to the selected line, Sender being the edit that changed; nothing while
  // the line list's updates are off or no line is selected.
  void BandStartEditExit(QObject* Sender);
  // Hides the message.
  void Timer1Timer();
  // "View filter": the taps in a modeless value window, "Filter taps".
  void Editfilter1Click();

  // --- Controls ---
  QTabWidget* PageControl;
  QWidget* ParametersPage;  // "Parameters"
  QWidget* DesignerPage;    // "Designer"
  QWidget* ProcessingPage;  // "Processing"
  QComboBox* ResponseBox;
  QComboBox* FirMethodEdit;
  QComboBox* IirMethodEdit;
  QComboBox* IirFrequencyTransformBox;
  TZundraFloatEdit* FirLengthEdit;
  QLabel* LengthLabel;
  QCheckBox* AutoLengthBox;
  TZundraFloatEdit* GridDensityEdit;
  QLabel* GridLabel;
  TZundraFloatEdit* PolyOrderEdit;
  QLabel* PolyLabel;
  QCheckBox* AutoOrderbox;
  TZundraFloatEdit* NormalizedFrequencyEdit;
  QComboBox* WindowEdit;
  TZundraFloatEdit* BetaEdit;
  QCheckBox* IgnoreAttBox;
  QComboBox* WavltEdit;
  QComboBox* WavltDecompEdit;
  QLabel* WavltDecompLabel;
  TZundraFloatEdit* WavltEdit1;
  QLabel* WavltLabel1;
  TZundraFloatEdit* WavltEdit2;
  QLabel* WavltLabel2;
  TZundraGridView* BandsBox;  // the frame's LineList
  QPushButton* AddBandButton;     // "&Add band"
  QPushButton* DeleteBandButton;  // "D&elete"
  QPushButton* VerifyButton;      // "&Verify"
  QLabel* FilterLabel;
  TZundraFloatEdit* BandStartEdit;
  TZundraFloatEdit* BandEndEdit;
  QLabel* BandStartUnit;  // "[Hz]" beside the band edges, hidden while they are normalized
  QLabel* BandEndUnit;
  QComboBox* PassStopBox;
  TZundraFloatEdit* GainEdit;
  TZundraFloatEdit* AttRippleEdit;
  QCheckBox* NormalizationBox;
  TZundraFloatEdit* DownFactorEdit;
  TZundraFloatEdit* DownDelayEdit;
  TZundraFloatEdit* UpFactorEdit;
  TZundraFloatEdit* UpDelayEdit;
  QTimer* Timer1;
  QAction* Editfilter1;

protected:
  TStreamTemplates* Store(TAnalysis& Component) const override;
  void LoadControls() override;
  // Refreshes every band line, the selected one last.
  void UpdateDisplay() override;
  // The band check for the responses designed from the bands.
  bool LivePushAllowed() override;
  // The band check (refusing with its message), then the design (reporting its failure).
  void BeforePush() override;
  // Step, and when it raises the filter put back as it was: settings, bands, design and states.
  void AsOneChange(const std::function<void()>& Step) override;

private:
  // What a band edit was last shown with: its text and the exact value behind it.
  struct TShown {
    std::string Text;
    double Value = 0;
  };
  enum TBandKind { bkPass, bkStop, bkPassGain };

  QWidget* BuildParametersPage();
  QWidget* BuildDesignerPage();
  QWidget* BuildProcessingPage();
  QGroupBox* BuildBandGroup(QWidget* Parent);
  void BuildMenuItems();
  void Connect();
  // The enabled and shown states of every dependent control, from the filter's settings.
  void ArrangeControls();
  void ArrangeWavelet();
  // After "Auto length" or "Auto order" changed: Other shows the filter's AutoFilterOrder too.
  void ShowAutoOrder(QCheckBox* Other);
  // The band of line Index, nullptr beyond the template's records.
  TBandFilterRecord* Band(int Index) const;
  TBandFilterList& Bands() const { return *Filter()->Filters()->Template(); }
  // Shows V in Edit and remembers it for Read.
  void Show(TZundraFloatEdit* Edit, TShown& Shown, double V);
  // The value of Edit: Shown's exact value while its text is unchanged (Shown may be nil), else its
  // text within the edit's limits. Raises EConvertError for a text that is not a number, and
  // "<row name>: <text> is not a finite number." for a number that is not finite.
  double Read(const TZundraFloatEdit* Edit, const TShown* Shown) const;
  void ShowBandKind(TBandKind Kind);
  void DefineBand(int Index, TListItem* Item, QObject* Source);
  // The band edits into the selected line's band (Source the control that changed), the push, then
  // the band shown again (Reload) or only its line's texts.
  void ApplyBand(QObject* Source, bool Reload);
  void ShowBand(int Index, TListItem* Item);
  void ShowLineHeader(const TBandFilterRecord& Band, TListItem* Item);
  void ShowMessage(const std::string& Text);
  bool DesignedFromBands() const;

  std::string FFormatFloatHz = "0.000";
  int FShownLine = -1;     // the line the band edits were last shown with
  TShown FShownStart, FShownEnd, FShownGain, FShownAtt;
};

inline const TFormClassRegistration<TFIRDesignForm> FIRDesignFormRegistration{"TFIRDesignForm"};
