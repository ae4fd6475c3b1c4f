/*
 * Fills the design-time registry: Register adds the package, then the three palette pages with an
 * image per class from WavorasPaletteImage, then the component editors, then the property editors.
 * Every component editor derives from TWavorasEditor, which supplies the four verbs and runs the
 * subclass's Action for verb 3. The signal editor opens a value window on the signal's data. A
 * TViewDataLink owned by that window copies the values back when it closes. The five dialog
 * editors are explicit instantiations of one template.
 */
#include "design/WavorasReg.h"

#include "componentbase/QuorbelEdit.h"
#include "components/SignalAnalyzer.h"
#include "components/SignalBrowse.h"
#include "components/SignalIn.h"
#include "components/SignalMultiRate.h"
#include "components/SignalOut.h"
#include "components/SignalRead.h"
#include "components/SignalRouting.h"
#include "components/SignalTimer.h"
#include "components/SignalWrite.h"
#include "components/Wavoras.h"
#include "components/WavorasDialogs.h"
#include "components/ZundraGridView.h"
#include "core/QuorbelBanner.h"
#include "core/QuorbelPooled.h"
#include "design/WavorasImages.h"
#include "platform/gui/Dialogs.h"
#include "routines/SignalUtilsWindows.h"

#include <QComboBox>

#include <filesystem>

namespace {

template <class C>
TClass Cls() {
  // The class's static metaclass, as the registration calls expect.
  return &C::StaticClass();
}

// Writes a modeless value window's values into its signal when the window closes with Editable on.
// Owned by the window; forgets the signal when the signal goes first.
class TViewDataLink : public TComponent {
public:
  // Owned by the form, so it goes away with the window. FreeNotification makes the signal's
  // removal reach Notification.
  TViewDataLink(TQuorbelEditForm* Form, TSignal* Signal) : TComponent(Form), FForm(Form), FSignal(Signal) {
    Signal->FreeNotification(this);
  }

  void CopyBack() {
    // Nothing is written after the signal is gone, or when the window is not editable.
    if (!FSignal || !FForm->Editable()) return;
    TPooled<TVec> values;
    FForm->ReadBack();
    values->CopyZundra(FForm->Zundra());
    FSignal->SetData(values.Get());
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Clearing FSignal here is what lets CopyBack skip a deleted signal.
    if (Operation == opRemove && AComponent == FSignal) FSignal = nullptr;
  }

private:
  TQuorbelEditForm* FForm;
  TSignal* FSignal;
};

std::string ViewDataCaption(const TComponent& Component) {
  // Owner "Form1" with Name "Signal1" gives "Form1.Signal1 - TVec". Without an owner it is
  // "Signal1 - TVec".
  const std::string owner = Component.Owner() ? Component.Owner()->Name() + "." : std::string();
  return owner + Component.Name() + " - TVec";
}

void RegisterPalette() {
  RegisterComponents("Halcyra DSP",
                     {Cls<TSignal>(), Cls<TSpectrum>(), Cls<TSignalMux>(), Cls<TSignalDemux>(),
                      Cls<TSignalGenerator>(), Cls<TSignalFilter>(), Cls<TSignalRead>(), Cls<TSignalWrite>(),
                      Cls<TSignalDecBuffer>(), Cls<TSignalIncBuffer>(), Cls<TSignalInterpolator>(),
                      Cls<TSignalDecimator>(), Cls<TSpectrumAnalyzer>(), Cls<TSignalAnalyzer>(),
                      Cls<TCrossSpectrumAnalyzer>(), Cls<TBiSpectrumAnalyzer>(), Cls<TSpectrumAnalyzerDialog>(),
                      Cls<TSignalGeneratorDialog>(), Cls<TBiSpectrumAnalyzerDialog>(),
                      Cls<TCrossSpectrumAnalyzerDialog>(), Cls<TSignalFilterDialog>(), Cls<TSignalBrowse>(),
                      Cls<TSignalOut>(), Cls<TSignalIn>(), Cls<TSignalTimer>(), Cls<TSignalDemodulator>()});
  RegisterComponents("Halcyra DSP List",
                     {Cls<TSignalList>(), Cls<TSignalGeneratorList>(), Cls<TSignalFilterList>(),
                      Cls<TSignalReadList>(), Cls<TSignalWriteList>(), Cls<TSpectrumAnalyzerList>(),
                      Cls<TSignalAnalyzerList>()});
  RegisterComponents("Halcyra Quorbel", {Cls<TZundraGridView>()});
  // Images are registered only for the names WavorasImageClasses lists.
  for (const std::string& name : WavorasImageClasses()) RegisterPaletteImage(name, WavorasPaletteImage(name));
}

void RegisterEditors() {
  RegisterComponentEditor<TSignal, TSignalEditor>();
  RegisterComponentEditor<TSpectrumAnalyzer, TSpectrumAnalyzerEditor>();
  RegisterComponentEditor<TCrossSpectrumAnalyzer, TCrossSpectrumAnalyzerEditor>();
  RegisterComponentEditor<TBiSpectrumAnalyzer, TBiSpectrumAnalyzerEditor>();
  RegisterComponentEditor<TSignalGenerator, TSignalGeneratorEditor>();
  RegisterComponentEditor<TSignalFilter, TSignalFilterEditor>();
}

void RegisterPropertyEditors() {
  RegisterPropertyEditor<TSignalTemplateNameProperty>({tkString}, Cls<TSignalGenerator>(), "TemplateName");
  RegisterPropertyEditor<TFileNameProperty>({tkString}, Cls<TSignalRead>(), "FileName");
  // The cross analyzers' TransferFunction is edited as a class property restricted to TSpectrum.
  RegisterPropertyEditor<TClassProperty>({tkClass, Cls<TSpectrum>()}, Cls<TCrossAnalyzer>(), "TransferFunction");
}

}  // namespace

void Register() {
  RegisterPackage(WavorasPackageName, WavorasPackageDescription);
  RegisterPalette();
  RegisterEditors();
  RegisterPropertyEditors();
}

// --- Component editors -------------------------------------------------------------------------------

std::string TWavorasEditor::GetVerb(int Index) const {
  switch (Index) {
    case 0: return DspForQuorbel;
    case 1: return QuorbelBanner;
    case 2: return "-";
    case 3: return FCommand;
    default: return {};
  }
}

// The base runs first, Action only for verb 3, and Modified for every index, the banners and
// separator included.
void TWavorasEditor::ExecuteVerb(int Index) {
  TComponentEditor::ExecuteVerb(Index);
  if (Index == 3) Action();
  Modified();
}

void TSignalEditor::Action() {
  auto* signal = dynamic_cast<TSignal*>(Component());
  if (!signal) ERaise("Component is not a TSignal");
  TQuorbelEditForm* form = ViewValues(signal->Data(), ViewDataCaption(*signal), false, false);
  auto* link = new TViewDataLink(form, signal);
  // Any handler already on OnClose is captured and runs first, then the copy back.
  form->OnClose = [previous = form->OnClose, link](TObject* Sender) {
    if (previous) previous(Sender);
    link->CopyBack();
  };
}

template <class C, const char* Command>
void TShowDialogEditor<C, Command>::Action() {
  ShowDialog(dynamic_cast<C*>(Component()));
}

// Action is defined only in this file, so each alias from the header needs its instantiation here.
template class TShowDialogEditor<TSpectrumAnalyzer, EditCommand>;
template class TShowDialogEditor<TCrossSpectrumAnalyzer, EditCommand>;
template class TShowDialogEditor<TBiSpectrumAnalyzer, EditCommand>;
template class TShowDialogEditor<TSignalGenerator, EditSignalCommand>;
template class TShowDialogEditor<TSignalFilter, EditFilterCommand>;

// --- Property editors --------------------------------------------------------------------------------

void TSignalTemplateNameProperty::GetValues(std::vector<std::string>& Values) const {
  // Only the first selected component is read. If it is not a generator, the list stays empty.
  const auto* generator = dynamic_cast<const TSignalGenerator*>(GetComponent(0));
  if (!generator) return;
  const TStringStreamList* names = generator->Sounds()->Templates();
  for (int i = 0; i < names->Count(); ++i) Values.push_back(names->Strings(i));
}

void TFileNameProperty::Edit() {
  TFileDialogRequest request;
  request.Mode = fdmOpen;
  request.FileName = GetValue();
  if (!PromptForFileName(request)) return;
  std::error_code error;
  // The error_code overload returns false instead of throwing for a missing or unreadable path,
  // and then nothing changes.
  if (!std::filesystem::is_regular_file(request.FileName, error)) return;
  SetValue(request.FileName);
  // OpenFile takes no name and is called only after SetValue has set the property. Components that
  // are not readers are skipped.
  for (int i = 0; i < PropCount(); ++i)
    if (auto* reader = dynamic_cast<TSignalRead*>(GetComponent(i))) reader->OpenFile();
}
