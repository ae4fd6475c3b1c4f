#pragma once
// Unit WavorasDialogs: the editor dialog components of the five editable signal components, and
// ShowDialog, which opens a component's editor window modally.
//
// Each dialog is a TZundraDialog with a typed Source and Continuous. Before the window shows, the
// dialog loads the component into it (with the Cancel copy), then sets the window's options:
// Continuous (generator and filter dialogs only: it switches the component's Continuous), Dock,
// Live and Stay on top from the dialog's settings.
//
// What a program does for the changes made in a window: nothing. With "Live" ticked (SetShowLive
// ticks it when the window opens) every change is written into the component and pushed to it
// (ParamUpdate); with "Live" off the window's Update button pushes, and closing the window pushes
// once more. A spectrum analyzer computes a push at once from the block it holds (without
// averaging that block again) and tells its charts, which redraw. The generator, the filter and
// the cross-spectrum and bispectrum analyzers take a pushed change into their next update (the
// filter designs again then); a program that wants more on a push assigns the component's
// OnParameterUpdate.
//
// Published beyond TZundraDialog, in this order: Continuous (no stream default; True after
// creation for the generator dialog, False for the others), Source.
//
// Choices:
// - The analyzer dialogs keep Continuous but do not apply it: their windows show the analyzer's own.
// - A window that is not an editor window of this library's frame is shown as it is, without the
//   loading and options.
// - The dialog classes are not registered for streaming by name.
// - Linking this unit links the generator, spectrum and filter windows (TSignalGenForm,
//   TSpectrumAnaForm, TCrossSpectrumAnaForm, TBiSpectrumAnaForm, TFIRDesignForm) and their
//   registrations.

#include "componentbase/ZundraDialogs.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalFilter.h"
#include "components/SignalGenerator.h"
#include "components/SpectrumAnalyzer.h"

// What the five dialogs share: Continuous and the loading of the window.
class TWavorasEditorDialog : public TZundraDialog {
  ZUNDRA_CLASS(TWavorasEditorDialog, TZundraDialog)
public:
  // The value applied to the component's Continuous when the window opens (where it applies).
  bool Continuous() const { return FContinuous; }
  void SetContinuous(bool Value) { FContinuous = Value; }

protected:
  TWavorasEditorDialog(TComponent* AOwner, bool AppliesContinuous);
  // UpdateEditor(True), then ToggleContinuous (where it applies), ToggleDock, ToggleLive and
  // ToggleStayOnTop from the dialog's settings.
  void InternalExecute(bool Modal) override;

private:
  bool FContinuous = false;
  bool FAppliesContinuous;
};

// A dialog whose Source is a C.
template <class C>
class TTypedEditorDialog : public TWavorasEditorDialog {
public:
  C* Source() const { return dynamic_cast<C*>(TZundraDialog::Source()); }
  C* GetSource() const { return Source(); }
  void SetSource(C* Value) { TZundraDialog::SetSource(Value); }

protected:
  using TWavorasEditorDialog::TWavorasEditorDialog;
};

// Opens TSignalGenForm; Continuous is True after creation.
class TSignalGeneratorDialog : public TTypedEditorDialog<TSignalGenerator> {
  ZUNDRA_CLASS(TSignalGeneratorDialog, TWavorasEditorDialog)
public:
  explicit TSignalGeneratorDialog(TComponent* AOwner);
};

// Opens TSpectrumAnaForm.
class TSpectrumAnalyzerDialog : public TTypedEditorDialog<TSpectrumAnalyzer> {
  ZUNDRA_CLASS(TSpectrumAnalyzerDialog, TWavorasEditorDialog)
public:
  explicit TSpectrumAnalyzerDialog(TComponent* AOwner) : TTypedEditorDialog(AOwner, false) {}
};

// Opens TFIRDesignForm; its Continuous is applied to the filter.
class TSignalFilterDialog : public TTypedEditorDialog<TSignalFilter> {
  ZUNDRA_CLASS(TSignalFilterDialog, TWavorasEditorDialog)
public:
  explicit TSignalFilterDialog(TComponent* AOwner) : TTypedEditorDialog(AOwner, true) {}
};

// Opens TCrossSpectrumAnaForm.
class TCrossSpectrumAnalyzerDialog : public TTypedEditorDialog<TCrossSpectrumAnalyzer> {
  ZUNDRA_CLASS(TCrossSpectrumAnalyzerDialog, TWavorasEditorDialog)
public:
  explicit TCrossSpectrumAnalyzerDialog(TComponent* AOwner) : TTypedEditorDialog(AOwner, false) {}
};

// Opens TBiSpectrumAnaForm.
class TBiSpectrumAnalyzerDialog : public TTypedEditorDialog<TBiSpectrumAnalyzer> {
  ZUNDRA_CLASS(TBiSpectrumAnalyzerDialog, TWavorasEditorDialog)
public:
  explicit TBiSpectrumAnalyzerDialog(TComponent* AOwner) : TTypedEditorDialog(AOwner, false) {}
};

// Open the component's editor window modally through a dialog of the matching class with its
// settings after creation; the dialog goes afterwards, also when opening raises. Nothing opens
// for a nil component or a window class nobody registered.
void ShowDialog(TSignalGenerator* Component);
void ShowDialog(TSpectrumAnalyzer* Component);
void ShowDialog(TSignalFilter* Component);
void ShowDialog(TCrossSpectrumAnalyzer* Component);
void ShowDialog(TBiSpectrumAnalyzer* Component);
