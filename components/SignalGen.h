#pragma once
// Unit SignalGen: TSignalGenForm, the editor window of TSignalGenerator ("Signal
// Generator/Mixer/Modulator"). It edits the lines of the current formula of the generator's Sounds:
// function lines (a source with up to seven parameters) and operator lines, evaluated by the
// generator in postfix order. The frame (Cancel copy, Live, Update, Options menu, close sequence)
// is TZundraEditorForm's.
//
// Editing a line: the type list and the "Continuous" box apply to the selected line at once; the
// operator list, "Cplx" and a spin step of the seven parameter edits apply while Live is on, and
// otherwise when they are left or Enter is pressed; a number typed into a parameter edit applies
// when it is left, on Enter or Update. Applying writes the line's record, recomputes the line
// (PartialUpdate) and, with Live on, pushes. A refused parameter keeps the line as it was, and the
// edits show it again.
//
// Including this header registers the window class "TSignalGenForm", so that TZundraDialog finds it.
//
// Choices:
// - Adding and deleting a line change the formula: the generator prepares again and, with Live
//   on, the change is pushed, as after a rebuild of the lines.
// - A line added while no template exists is taken back from the store, so the store and the
//   list stay in step ("Define template name first.").
// - Changing the type list with no line selected still sets the parameter labels.
// - Choosing another type for a function line keeps the parameters that mean the same in both types
//   (Freq, Phase and Amplt from a sine to a square) and starts the others from their defaults: a
//   tone of 16 samples a period (a chirp sweeping to 4), a pulse of 4 samples every 32, amplitude,
//   standard deviation, duty and Re 1, uniform noise between -1 and 1, the rest 0.
// - The type list and the line list show the noise functions in words ("Gaussian noise", "Uniform
//   noise"); their names in formula texts stay FuncToString's.
// - A parameter that is not finite (1e400 typed, NaN pasted) is refused in the message line, naming
//   the line and the parameter ("Formula line 2: Freq must be finite"); the line keeps its record.

#include "components/SignalGenerator.h"
#include "components/ZundraEditorForm.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class TZundraFloatEdit;

class TSignalGenForm : public TZundraEditorForm {
  ZUNDRA_CLASS(TSignalGenForm, TZundraEditorForm)
public:
  // FormCreate: the controls, the first item of both lists selected, FEdits and FLabels filled.
  explicit TSignalGenForm(TComponent* AOwner, QWidget* Parent = nullptr);

  // The generator under edit (nullptr when none).
  TSignalGenerator* Generator() const { return static_cast<TSignalGenerator*>(Component()); }

  // Parameter labels and edits for the type selected in SignalTypeBox.
  void LabelEdits();
  // Shows edits 0 .. N after ResetEdits(N + 1); -1 hides all seven.
  void SetEdits(int N);
  // Empties the labels and hides the edits From .. 6.
  void ResetEdits(int From);
  // The edits into a function line's record; a parameter that does not parse ends the parsing.
  void SignalDefinition(TFuncSignalRecord& Record) const;
  // The operator list into an operator line's record.
  void OpDefinition(TFuncSignalRecord& Record) const;

  // Line-list events.
  void SignalBoxZundraLineDefinition(TObject* Sender, int LineIndex, TListItem* Item);
  void SignalBoxZundraUpdateEdits(TObject* Sender, int LineIndex, TListItem* Item);
  void SignalBoxZundraDataIsDirty(TObject* Sender);
  // Applies the edits to the selected line: its record, PartialUpdate, the push while Live, the
  // labels and the line's caption. Nothing while the line list's updates are off or no line is
  // selected. The edits' finished change (while Live), leave and Enter events lead here.
  void Edit0xExit();
  void SignalTypeBoxChange();
  void ContinuousBoxClick();
  // Buttons.
  void AddSignalButtonClick(QObject* Sender);
  void DeleteSignalButtonClick();
  void ResyncButtonClick();
  void ResyncAllButtonClick();

  // Controls in their order on the window (the template row and the bottom bar are the frame's).
  QPushButton* AddSignalButton;     // "&Add signal"
  QPushButton* AddOpButton;         // "Add &op"
  QPushButton* DeleteSignalButton;  // "D&elete"
  QGroupBox* SignalSourceGroup;     // "Signal source"
  QComboBox* SignalTypeBox;         // "Type:"
  QComboBox* OpBox;                 // "Op:"
  QCheckBox* CplxCheckBox;          // "Cplx"
  QCheckBox* ContinuousBox;         // "Continuous"
  std::array<TZundraFloatEdit*, 7> FEdits;  // Edit0x .. Edit6x
  std::array<QLabel*, 7> FLabels;           // Label0x .. Label6x
  QPushButton* ResyncButton;        // "&Resync"
  QPushButton* ResyncAllButton;     // "&Resync all"
  QLabel* MessageLabel;

protected:
  TStreamTemplates* Store(TAnalysis& Component) const override;
  void UpdateDisplay() override;

private:
  void BuildSourceGroup();
  void ConnectEdits();
  TFuncSignalList& Lines() const { return *Generator()->Sounds()->Template(); }
  // The selected line's record, nullptr when no line of the template is selected.
  TFuncSignalRecord* SelectedRecord() const;
  static std::string LineCaption(const TFuncSignalRecord& Record);
};

inline const TFormClassRegistration<TSignalGenForm> SignalGenFormRegistration{"TSignalGenForm"};
