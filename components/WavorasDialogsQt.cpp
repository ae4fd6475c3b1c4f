/*
 * Publishes the dialogs' Continuous and Source properties, prepares an editor window before it
 * shows, and opens dialogs on behalf of ShowDialog. ShowDialog picks the dialog class by the
 * component's type, sets the component as Source and executes the dialog modally. Execute hands
 * the window to InternalExecute, which loads the component and then applies the dialog's window
 * options.
 */
#include "components/WavorasDialogs.h"

#include "components/BiSpectrumAna.h"
#include "components/CrossSpectrumAna.h"
#include "components/FIRDesign.h"
#include "components/SignalGen.h"
#include "components/SpectrumAna.h"
#include "components/ZundraEditorForm.h"

namespace {

// The dialog has no owner and lives on the stack, so it is destroyed when this function returns,
// also when Execute raises.
template <class D, class C>
void ShowTypedDialog(C* Component) {
  D dialog(nullptr);
  dialog.SetSource(Component);
  dialog.Execute(true, nullptr);
}

}  // namespace

ZUNDRA_PUBLISH(TWavorasEditorDialog) {
  P.Prop("Continuous", &TWavorasEditorDialog::Continuous, &TWavorasEditorDialog::SetContinuous);
}
ZUNDRA_PUBLISH(TSignalGeneratorDialog) { P.Prop("Source", &TSignalGeneratorDialog::GetSource, &TSignalGeneratorDialog::SetSource); }
ZUNDRA_PUBLISH(TSpectrumAnalyzerDialog) { P.Prop("Source", &TSpectrumAnalyzerDialog::GetSource, &TSpectrumAnalyzerDialog::SetSource); }
ZUNDRA_PUBLISH(TSignalFilterDialog) { P.Prop("Source", &TSignalFilterDialog::GetSource, &TSignalFilterDialog::SetSource); }
ZUNDRA_PUBLISH(TCrossSpectrumAnalyzerDialog) { P.Prop("Source", &TCrossSpectrumAnalyzerDialog::GetSource, &TCrossSpectrumAnalyzerDialog::SetSource); }
ZUNDRA_PUBLISH(TBiSpectrumAnalyzerDialog) { P.Prop("Source", &TBiSpectrumAnalyzerDialog::GetSource, &TBiSpectrumAnalyzerDialog::SetSource); }

TWavorasEditorDialog::TWavorasEditorDialog(TComponent* AOwner, bool AppliesContinuous)
    : TZundraDialog(AOwner), FAppliesContinuous(AppliesContinuous) {}

void TWavorasEditorDialog::InternalExecute(bool) {
  // A window that is not a TZundraEditorForm is left as it is, with no loading and no options.
  auto* window = dynamic_cast<TZundraEditorForm*>(EditorForm());
  if (!window) return;
  // The component is loaded first, so the toggles below act on the loaded window.
  window->UpdateEditor(true);
  // Only the generator and filter dialogs pass true for this flag.
  if (FAppliesContinuous) window->ToggleContinuous(FContinuous);
  window->ToggleDock(Docking());
  window->ToggleLive(ShowLive());
  window->ToggleStayOnTop(StayOnTop());
}

// Only the generator dialog starts with Continuous true; the others keep the field's false.
TSignalGeneratorDialog::TSignalGeneratorDialog(TComponent* AOwner) : TTypedEditorDialog(AOwner, true) {
  SetContinuous(true);
}

void ShowDialog(TSignalGenerator* Component) { ShowTypedDialog<TSignalGeneratorDialog>(Component); }
void ShowDialog(TSpectrumAnalyzer* Component) { ShowTypedDialog<TSpectrumAnalyzerDialog>(Component); }
void ShowDialog(TSignalFilter* Component) { ShowTypedDialog<TSignalFilterDialog>(Component); }
void ShowDialog(TCrossSpectrumAnalyzer* Component) { ShowTypedDialog<TCrossSpectrumAnalyzerDialog>(Component); }
void ShowDialog(TBiSpectrumAnalyzer* Component) { ShowTypedDialog<TBiSpectrumAnalyzerDialog>(Component); }
