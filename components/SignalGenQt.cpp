/*
 * A Qt editor window for a signal generator's formula lines: a list of function and operator lines
 * beside a "Signal source" group with type and operator boxes, Cplx and Continuous boxes, seven
 * parameter edits captioned by the selected type, and resync buttons. Selecting a line loads its
 * record into the controls. Any change to a control runs Edit0xExit, which reads the controls into
 * a copy of the selected record and checks it with CheckFunctionLine. If the check passes, the
 * copy replaces the record and the generator's line is rebuilt; if it fails, the edits show the
 * old values again. A type change first carries over the parameters that mean the same in both
 * types.
 */
#include "components/SignalGen.h"

#include "componentbase/ZundraComCtrls.h"
#include "core/ScalarMath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// Parameter labels of a signal type, and whether it may be complex.
struct TTypeLabels {
  // Captions in parameter order; their count is the number of edits LabelEdits shows for the type.
  std::initializer_list<const char*> Labels;
  // Decides whether the Cplx box is shown for the type.
  bool Complex;
};

// By TFuncSignalType, funSine .. funConstant; the input lines have no parameters.
const TTypeLabels TypeLabels[] = {
    {{"Freq:", "Phase:", "Amplt:"}, true},
    {{"High:", "Low:", "Rise:", "Fall:", "Amplt:"}, false},
    {{}, false},
    {{"Freq:", "Phase:", "Amplt:", "Asym:"}, true},
    {{"Freq:", "Phase:", "Amplt:", "DC:"}, false},
    {{"Mean:", "StdDev:"}, true},
    {{"Low:", "Hi:"}, true},
    {{"Freq:", "Phase:", "Amplt:", "DC:", "Freq2:", "Amplt2:", "Duty:"}, false},
    {{"Re:", "Im:"}, true},
};
// Nine types have captions. Higher indices (the input lines) hide every edit, and CarriedParams
// leaves their values alone.
constexpr int LabelledTypes = static_cast<int>(std::size(TypeLabels));

// What a parameter means. A line that changes its type keeps the values that mean the same in both
// types (a sine's Freq, Phase and Amplt in a square) and starts the others from their defaults; an
// impulse's Low (a time) is not a uniform noise's Low (a value).
enum TMeaning {
  // pmNone marks a slot that is never carried, such as the chirp's unused second parameter, so it
  // always restarts at 0.
  pmNone, pmFreq, pmPhase, pmAmplt, pmAsym, pmDC, pmHighTime, pmLowTime, pmRise, pmFall,
  pmMean, pmStdDev, pmLowValue, pmHighValue, pmFreq2, pmAmplt2, pmDuty, pmRe, pmIm
};
// By TFuncSignalType, as TypeLabels.
const std::array<TMeaning, 7> Meanings[] = {
    {pmFreq, pmPhase, pmAmplt},
    {pmHighTime, pmLowTime, pmRise, pmFall, pmAmplt},
    {},
    {pmFreq, pmPhase, pmAmplt, pmAsym},
    {pmFreq, pmPhase, pmAmplt, pmDC},
    {pmMean, pmStdDev},
    {pmLowValue, pmHighValue},
    {pmFreq, pmNone, pmAmplt, pmDC, pmFreq2, pmAmplt2, pmDuty},
    {pmRe, pmIm},
};
// Both tables are indexed by the same type value, so they must keep the same length.
static_assert(std::size(Meanings) == std::size(TypeLabels));

// The value a parameter starts from at the sampling frequency Fs: a tone of 16 samples a period
// (a chirp sweeping on to 4 samples a period), a pulse of 4 samples every 32, unit amplitudes,
// noise of standard deviation 1 or between -1 and 1, and zero for the rest.
double DefaultOf(TMeaning Meaning, double Fs) {
  // With Fs = 48000: Freq 3000, Freq2 12000, High time 4/48000 s, Low time 28/48000 s. With Fs <=
  // 0 the times are 0 instead of a division by zero.
  switch (Meaning) {
    case pmFreq: return Fs / 16;
    case pmFreq2: return Fs / 4;
    case pmHighTime: return Fs > 0 ? 4 / Fs : 0;
    case pmLowTime: return Fs > 0 ? 28 / Fs : 0;
    case pmAmplt:
    case pmAmplt2:
    case pmStdDev:
    case pmHighValue:
    case pmDuty:
    case pmRe: return 1;
    case pmLowValue: return -1;
    default: return 0;
  }
}

// Params of a line of type From as a line of type To: what means the same is kept, the rest takes
// its default; parameters To does not use stay.
std::array<double, 7> CarriedParams(TFuncSignalType From, TFuncSignalType To, const std::array<double, 7>& Params,
                                    double Fs) {
  // Starts from a copy, so slots past To's captions keep their old values.
  std::array<double, 7> carried = Params;
  // An input type has no captions, so the parameters stay as they were.
  if (To >= LabelledTypes) return carried;
  const int labels = static_cast<int>(TypeLabels[To].Labels.size());
  for (int k = 0; k < labels; ++k) {
    const TMeaning m = Meanings[To][static_cast<size_t>(k)];
    // Each slot gets its default first and is overwritten only if From has a slot with the same
    // meaning. For example, sine to square keeps Freq, Phase and Amplt and sets DC to 0, while
    // impulse to uniform noise gives Low -1 because a low time does not match a low value.
    carried[static_cast<size_t>(k)] = DefaultOf(m, Fs);
    // An input source type has no meanings to match, so the new type gets only defaults.
    if (m == pmNone || From >= LabelledTypes) continue;
    for (size_t j = 0; j < Meanings[From].size(); ++j)
      if (Meanings[From][j] == m) carried[static_cast<size_t>(k)] = Params[j];
  }
  return carried;
}

// The display format for every parameter edit, with separate sections for positive and negative
// values.
const char* const ParameterFormat = "0.00##########;-0.00##########";

// The caption of a function in the type list and the line list: FuncToString's name, in words
// where that name is two words run together.
std::string TypeCaption(TFuncSignalType Func) {
  // FuncToString runs these two names together, which reads poorly in the lists.
  if (Func == funRandGauss) return "Gaussian noise";
  if (Func == funRandUniform) return "Uniform noise";
  return FuncToString(Func);
}

// The settings the base editor form is built from, including the object names of its close button
// and line list.
TEditorFormSpec SignalGenSpec() {
  TEditorFormSpec s;
  s.Caption = "Signal Generator/Mixer/Modulator";
  s.ComponentClass = &TSignalGenerator::StaticClass();
  s.OKButtonName = "CloseButton";
  s.LineListName = "SignalBox";
  s.AppendQuestion = "Append existing signal templates?";
  s.DockChecked = false;
  return s;
}

}  // namespace

ZUNDRA_PUBLISH(TSignalGenForm) {}

// The combo boxes are filled before ConnectEdits. After that the form selects the first operator
// and type, then sets the captions explicitly.
TSignalGenForm::TSignalGenForm(TComponent* AOwner, QWidget* Parent)
    : TZundraEditorForm(AOwner, Parent, SignalGenSpec()) {
  LineList->setHeaderLabels({"   Nr.", "Signal type"});
  LineList->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  // The number column is at least 35 pixels wide, or wider if the header text needs it.
  LineList->setColumnWidth(0, std::max(35, LineList->fontMetrics().horizontalAdvance("   Nr.  ")));
  LineList->setColumnWidth(1, 150);
  // Routes the list's line events to this form's handlers.
  LineList->OnZundraLineDefinition = [this](TObject* S, int I, TListItem* It) { SignalBoxZundraLineDefinition(S, I, It); };
  LineList->OnZundraUpdateEdits = [this](TObject* S, int I, TListItem* It) { SignalBoxZundraUpdateEdits(S, I, It); };
  LineList->OnZundraDataIsDirty = [this](TObject* S) { SignalBoxZundraDataIsDirty(S); };

  AddSignalButton = NamedButton("AddSignalButton", "&Add signal", this);
  AddOpButton = NamedButton("AddOpButton", "Add &op", this);
  DeleteSignalButton = NamedButton("DeleteSignalButton", "D&elete", this);
  BuildSourceGroup();

  auto* lineButtons = new QHBoxLayout;
  lineButtons->addWidget(AddSignalButton);
  lineButtons->addWidget(AddOpButton);
  lineButtons->addWidget(DeleteSignalButton);
  auto* left = new QVBoxLayout;
  left->addWidget(LineList, 1);
  left->addLayout(lineButtons);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addWidget(SignalSourceGroup);
  auto* main = new QVBoxLayout(this);
  main->addWidget(TemplateRow());
  main->addLayout(body, 1);
  main->addWidget(EditPanel);

  ConnectEdits();
  OpBox->setCurrentIndex(0);
  SignalTypeBox->setCurrentIndex(0);
  // setCurrentIndex(0) on a box already at 0 emits no change, so the sine captions are set here
  // directly.
  LabelEdits();
}

void TSignalGenForm::BuildSourceGroup() {
  TRows rows(this, this, "Signal source", true);
  SignalSourceGroup = rows.Box;
  SignalSourceGroup->setObjectName("SignalSourceGroup");
  rows.Grid()->setColumnStretch(2, 1);
  SignalTypeBox = rows.List("SignalTypeBox", "Type:", std::initializer_list<const char*>{});
  // The items are added in enum order, so a combo index equals the TFuncSignalType or
  // TOperSignalType value. SignalDefinition, OpDefinition and SignalBoxZundraUpdateEdits depend on
  // this.
  for (int f = funSine; f < funNone; ++f) SignalTypeBox->addItem(QString::fromStdString(TypeCaption(TFuncSignalType(f))));
  OpBox = rows.List("OpBox", "Op:", std::initializer_list<const char*>{});
  for (int o = opAdd; o < opNone; ++o) OpBox->addItem(QString::fromStdString(OpToString(TOperSignalType(o))));
  CplxCheckBox = new QCheckBox("Cplx", SignalSourceGroup);
  CplxCheckBox->setObjectName("CplxCheckBox");
  ContinuousBox = new QCheckBox("Continuous", SignalSourceGroup);
  ContinuousBox->setObjectName("ContinuousBox");
  // New lines default to continuous, so their wave goes on from one block to the next.
  ContinuousBox->setChecked(true);
  rows.Pair(CplxCheckBox, ContinuousBox);
  // The seven parameters: labels and edits named Label0x .. Label6x, Edit0x .. Edit6x; the type
  // selected gives the captions.
  for (int k = 0; k < 7; ++k) {
    const std::string n = std::to_string(k);
    FEdits[k] = rows.Edit(("Edit" + n + "x").c_str(), "", {"1", nullptr, nullptr, nullptr, false});
    FEdits[k]->SetReFormat(ParameterFormat);
    FLabels[k] = rows.NamedLabel(("Label" + n + "x").c_str());
  }
  // Resync restarts only the selected line. Resync all restarts every line.
  ResyncButton = NamedButton("ResyncButton", "&Resync", SignalSourceGroup);
  ResyncButton->setToolTip("Reset time to zero");
  ResyncAllButton = NamedButton("ResyncAllButton", "&Resync all", SignalSourceGroup);
  ResyncAllButton->setToolTip("Reset time to zero");
  rows.Pair(ResyncButton, ResyncAllButton);
  MessageLabel = new QLabel(SignalSourceGroup);
  MessageLabel->setObjectName("MessageLabel");
  MessageLabel->setWordWrap(true);
  rows.Widget(MessageLabel);
  rows.Stretch();
}

// Each parameter edit and the Cplx and Op boxes apply through Edit0xExit. The type box first goes
// through SignalTypeBoxChange so that parameters can be carried over. Both add buttons share one
// handler, which tells them apart by the sender.
void TSignalGenForm::ConnectEdits() {
  const auto apply = [this] { Edit0xExit(); };
  for (TZundraFloatEdit* e : FEdits) WatchRecordEdit(e, apply);
  for (QWidget* w : {static_cast<QWidget*>(SignalTypeBox), static_cast<QWidget*>(OpBox), static_cast<QWidget*>(CplxCheckBox)})
    WatchRecordEdit(w, apply);
  QObject::connect(SignalTypeBox, &QComboBox::currentIndexChanged, this, [this] { SignalTypeBoxChange(); });
  QObject::connect(OpBox, &QComboBox::currentIndexChanged, this, [this, apply] { RecordEditChanged(OpBox, apply); });
  QObject::connect(CplxCheckBox, &QCheckBox::toggled, this, [this, apply] { RecordEditChanged(CplxCheckBox, apply); });
  QObject::connect(ContinuousBox, &QCheckBox::toggled, this, [this] { ContinuousBoxClick(); });
  QObject::connect(AddSignalButton, &QPushButton::clicked, this, [this] { AddSignalButtonClick(AddSignalButton); });
  QObject::connect(AddOpButton, &QPushButton::clicked, this, [this] { AddSignalButtonClick(AddOpButton); });
  QObject::connect(DeleteSignalButton, &QPushButton::clicked, this, [this] { DeleteSignalButtonClick(); });
  QObject::connect(ResyncButton, &QPushButton::clicked, this, [this] { ResyncButtonClick(); });
  QObject::connect(ResyncAllButton, &QPushButton::clicked, this, [this] { ResyncAllButtonClick(); });
}

// The generator's Sounds store is what the base form edits and appends templates to.
TStreamTemplates* TSignalGenForm::Store(TAnalysis& Component) const {
  return static_cast<TSignalGenerator&>(Component).Sounds();
}

void TSignalGenForm::UpdateDisplay() {
  // The generator clears its message at the start of each computed block, so this is empty after a
  // block without errors.
  if (Generator()) MessageLabel->setText(QString::fromStdString(Generator()->ComputeMessage()));
}

// ---- Parameter edits ----

void TSignalGenForm::LabelEdits() {
  // The index is -1 when nothing is selected. Input types are past LabelledTypes, so in both cases
  // every edit is hidden.
  const int type = SignalTypeBox->currentIndex();
  if (type >= 0 && type < LabelledTypes) {
    const TTypeLabels& t = TypeLabels[type];
    int k = 0;
    for (const char* caption : t.Labels) {
      FLabels[k]->setText(caption);
      FLabels[k++]->setVisible(true);
    }
    // k captions were shown, so edits 0 through k-1 become visible. Sine shows edits 0 to 2 and
    // hides 3 to 6.
    SetEdits(k - 1);
    CplxCheckBox->setVisible(t.Complex);
  } else {
    SetEdits(-1);
  }
  // Shown again because operator lines hide it.
  ContinuousBox->setVisible(true);
}

void TSignalGenForm::SetEdits(int N) {
  // Clears and hides everything after N first, so a type with fewer parameters leaves no stale
  // captions. SetEdits(-1) hides all seven.
  ResetEdits(N + 1);
  for (int k = 0; k <= N && k < 7; ++k) FEdits[k]->setVisible(true);
}

void TSignalGenForm::ResetEdits(int From) {
  // The max keeps a negative start from indexing before the first edit.
  for (int k = std::max(From, 0); k < 7; ++k) {
    FLabels[k]->clear();
    FLabels[k]->setVisible(false);  // an empty label would still take its row's height
    FEdits[k]->setVisible(false);
  }
}

void TSignalGenForm::SignalDefinition(TFuncSignalRecord& Record) const {
  Record.OpType = optFunction;
  const int type = SignalTypeBox->currentIndex();
  // With no selection the line becomes funNone, which the generator refuses when it fills the
  // line.
  Record.FuncType = type >= 0 ? TFuncSignalType(type) : funNone;
  Record.Complex = CplxCheckBox->isChecked();
  Record.Continuous = ContinuousBox->isChecked();
  try {
    // Parameters are read in order. Text that cannot be parsed stops the loop, so the parameter
    // that failed and those after it keep their old values.
    for (int k = 0; k < 7; ++k) Record.Params[k] = StrToVal(FEdits[k]->text().toStdString());
  } catch (const Exception&) {
    // The parameters not reached keep their values.
  }
}

void TSignalGenForm::OpDefinition(TFuncSignalRecord& Record) const {
  Record.OpType = optOperator;
  const int op = OpBox->currentIndex();
  // Only the operator fields change; a line's function fields stay as they were.
  Record.OperType = op >= 0 ? TOperSignalType(op) : opNone;
}

std::string TSignalGenForm::LineCaption(const TFuncSignalRecord& Record) {
  return Record.OpType == optFunction ? TypeCaption(Record.FuncType) : OpToString(Record.OperType);
}

TFuncSignalRecord* TSignalGenForm::SelectedRecord() const {
  const int i = LineList->SelectedIndex();
  // Returns a pointer into the template's list, or null when nothing valid is selected.
  return i >= 0 && i < Lines().Count() ? &Lines().Items(i) : nullptr;
}

// ---- Line-list events ----

void TSignalGenForm::SignalBoxZundraLineDefinition(TObject*, int LineIndex, TListItem* Item) {
  if (!Editing() || LineIndex < 0 || LineIndex >= Lines().Count()) return;
  // Works on a copy, so a line that fails the check is never half-written.
  TFuncSignalRecord rec = Lines().Items(LineIndex);
  if (rec.OpType == optFunction)
    SignalDefinition(rec);
  else
    OpDefinition(rec);
  // The checkbox in column 0 decides whether the line takes part in the formula.
  rec.Active = Item->checkState(0) == Qt::Checked;
  CheckFunctionLine(rec, LineIndex + 1);  // a refused line keeps what it held
  Lines().Items(LineIndex) = rec;
}

void TSignalGenForm::SignalBoxZundraUpdateEdits(TObject*, int LineIndex, TListItem* Item) {
  if (!Editing() || LineIndex < 0 || LineIndex >= Lines().Count()) return;
  // Setting the controls below would otherwise run Edit0xExit and apply the values straight back.
  // Edit0xExit does nothing while the list's updates are off.
  const TUpdatesOff off(*LineList);
  const TFuncSignalRecord& rec = Lines().Items(LineIndex);
  if (rec.OpType == optFunction) {
    // A type outside the list leaves the box with no selection.
    SignalTypeBox->setCurrentIndex(rec.FuncType < funNone ? int(rec.FuncType) : -1);
    LabelEdits();
    SignalTypeBox->setEnabled(true);
    OpBox->setEnabled(false);
    CplxCheckBox->setChecked(rec.Complex);
    ContinuousBox->setChecked(rec.Continuous);
    for (int k = 0; k < 7; ++k) FEdits[k]->SetPosition(rec.Params[k]);
  } else {
    SignalTypeBox->setEnabled(false);
    OpBox->setEnabled(true);
    OpBox->setCurrentIndex(rec.OperType < opNone ? int(rec.OperType) : -1);
    // Operator lines have no parameters, Cplx or Continuous settings to show.
    SetEdits(-1);
    CplxCheckBox->setVisible(false);
    ContinuousBox->setVisible(false);
  }
  LineList->ZundraLineHeader(Item, rec.Active, {LineCaption(rec)});
  Item->setTextAlignment(1, Qt::AlignCenter);
}

void TSignalGenForm::SignalBoxZundraDataIsDirty(TObject*) {
  if (!Editing()) return;
  // Marks the generator unprepared, so the next block prepares every line from the template again.
  Generator()->SetPrepared(false);
  UpdateComp();
}

// ---- Applying the edits ----

void TSignalGenForm::Edit0xExit() {
  Apply([this] {
    TFuncSignalRecord* rec = SelectedRecord();
    // Does nothing during the guarded loads and when no line is selected.
    if (!LineList->UpdatesEnabled() || !rec) return;
    const int index = LineList->SelectedIndex();
    // Applies to a copy, so a refused edit leaves the record untouched.
    TFuncSignalRecord edited = *rec;
    if (edited.OpType == optFunction)
      SignalDefinition(edited);
    else
      OpDefinition(edited);
    try {
      CheckFunctionLine(edited, index + 1);
    } catch (const Exception& e) {
      // A refused edit keeps the line as it was, and the edits show it again.
      ShowInMessageLine(e.what());
      const TUpdatesOff off(*LineList);
      if (rec->OpType == optFunction)
        for (int k = 0; k < 7; ++k) FEdits[k]->SetPosition(rec->Params[k]);
      return;
    }
    *rec = edited;
    ShowInMessageLine("");
    // PartialUpdate copies this line into the generator's running line. It resets the line's wave
    // state and counter and initialises the line again.
    Generator()->PartialUpdate(index);
    if (Live()) UpdateComp();
    // The type may have changed, so the captions and visible edits are refreshed.
    LabelEdits();
    LineList->ZundraLineHeader(LineList->topLevelItem(index), rec->Active, {LineCaption(*rec)});
  });
}

void TSignalGenForm::SignalTypeBoxChange() {
  // rec is null during guarded loads and when nothing is selected, so parameters are carried over
  // only on a user's change to an existing function line.
  const TFuncSignalRecord* rec = Editing() && LineList->UpdatesEnabled() ? SelectedRecord() : nullptr;
  const int type = SignalTypeBox->currentIndex();
  // Example: a sine with Freq 1000, Phase 90, Amplt 2 switched to Triangle keeps those three
  // values and starts Asym at 0.
  if (rec && rec->OpType == optFunction && type >= 0 && type != rec->FuncType) {
    // The new type's parameters: what means the same is kept, the rest starts from its default.
    const std::array<double, 7> params =
        CarriedParams(rec->FuncType, TFuncSignalType(type), rec->Params, Generator()->SamplingFrequency());
    // Keeps the edits set below from each being applied one at a time.
    const TUpdatesOff off(*LineList);
    for (size_t k = 0; k < params.size(); ++k) FEdits[k]->SetPosition(params[k]);
  }
  // Applies the new type and the carried parameters together.
  Edit0xExit();
  // Edit0xExit returns early when no line is selected, so the captions are updated here instead.
  if (Editing() && LineList->UpdatesEnabled() && LineList->SelectedIndex() < 0) LabelEdits();
}

// A change to Continuous applies like any other edit.
void TSignalGenForm::ContinuousBoxClick() { Edit0xExit(); }

// ---- Buttons ----

void TSignalGenForm::AddSignalButtonClick(QObject* Sender) {
  Apply([this, Sender] {
    TFuncSignalRecord rec;  // all zero: an inactive sine line with zero parameters
    // The sender decides whether the new line is an operator or a function.
    rec.OpType = Sender == AddOpButton ? optOperator : optFunction;
    AddRecordLine(Lines(), rec);
    // The line count changed, so the generator has to prepare all its lines again.
    SignalBoxZundraDataIsDirty(this);
  });
}

void TSignalGenForm::DeleteSignalButtonClick() {
  Apply([this] {
    // The remaining lines shift up, so the generator is prepared again through the dirty handler.
    LineList->ZundraDeleteLine();
    SignalBoxZundraDataIsDirty(this);
  });
}

void TSignalGenForm::ResyncButtonClick() {
  Apply([this] {
    const int index = LineList->SelectedIndex();
    // Sets the line's Resync flag, so the next block starts that line's function from its
    // parameters again.
    if (index >= 0) Generator()->ResyncFunction(index);
  });
}

void TSignalGenForm::ResyncAllButtonClick() {
  // Flags every template line, one at a time.
  Apply([this] { Generator()->ResyncAll(); });
}
