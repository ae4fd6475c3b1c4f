#pragma once
// TAnalysis, the base of every signal component, with the pull protocol.
//
// The pull protocol: `Pull` clears and re-marks the component dirty; `MakeDirty` marks it and, while
// `Continuous`, its upstream chain up to the first component already dirty; `InternalPull` answers
// true at once for a component that is clean or inactive, otherwise (while `Continuous`) asks its
// inputs' `InternalPull` first and then runs `Update`. `Update` checks the inputs (while
// `UsesInputs`), fires `OnBeforeUpdate`, runs `BeforeInternalUpdate` and `InternalUpdate` (whose
// answer it returns: false is the end of data and travels down to the caller of `Pull`), fires
// `OnAfterUpdate`, `OnDisplayUpdate` (while an editor is open) and `OnNotifyUpdate` (unless
// suspended), and clears `Dirty`. A failure leaves the component dirty and comes out as an
// Exception "Name: message" (the message alone from a component without a name).
//
// The components below an input that answered false do not run, so a source answers false only
// when it has no new block: it delivers its last block with true and answers false on the pull
// after it (the file reader TSignalRead does so).
//
// Choices:
// - When an input is destroyed, the items that referenced it forget it without touching the dying
//   component (its handler slot is going away with it).
// - `SetInputs` on a component without `Inputs` (MultiChannel off) raises "MultiChannel = False!".
// - A template leaves `Inputs` out, and a template load keeps the component's `Inputs` as they are,
//   also when the template (one written by an earlier version) carries items: a multi-input
//   component keeps its connections through "Load settings", as a single-input one does.

#include "componentbase/ZundraBaseComp.h"
#include "core/Quorbel.h"

#include <cstdint>
#include <string>


// "Operation not supported!"
class ENoOperation : public Exception {
public:
  ENoOperation() : Exception("Operation not supported!") {}
};

// Column width of the text listings of signals and spectra.
extern int SignalTextColumnWidth;

class TSignal;
class TSpectrum;
class TSignalCollection;

// The base of the signal components: activity, the dirty flag, inputs (one, or a collection while
// MultiChannel) and the update events of the pull protocol above.
//
// Published, after TComponent's, in this order (in brackets the declared default, not stored while equal):
//   Active (true), Continuous (true), OnBeforeUpdate, OnAfterUpdate, OnParameterUpdate,
//   OnDisplayUpdate
class TAnalysis : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysis, TZundraComponent)
public:
  explicit TAnalysis(TComponent* AOwner);
  ~TAnalysis() override;

  bool Dirty() const { return FDirty; }
  void SetDirty(bool Value) { FDirty = Value; }
  // An inactive component is skipped by the pull and counts as computed.
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  // While set, a pull first pulls the inputs and MakeDirty travels upstream.
  bool Continuous() const { return FContinuous; }
  void SetContinuous(bool Value) { FContinuous = Value; }
  // While set, Update insists on the input references.
  bool UsesInputs() const { return FUsesInputs; }
  void SetUsesInputs(bool Value) { FUsesInputs = Value; }
  bool SuspendNotifyUpdate() const { return FSuspendNotifyUpdate; }
  void SetSuspendNotifyUpdate(bool Value) { FSuspendNotifyUpdate = Value; }

  // Selects the collection Inputs (created on the change to true, freed on the change to false)
  // instead of the single Input.
  bool MultiChannel() const { return FInputs != nullptr; }
  void SetMultiChannel(bool Value);
  // The single upstream component, not owned. Setting it does nothing while BlockAssign is set.
  TSignal* Input() const { return FInput; }
  void SetInput(TSignal* Value);
  // nullptr unless MultiChannel.
  TSignalCollection* Inputs() const { return FInputs; }
  // Copies the items' input references; nothing while BlockAssign is set.
  void SetInputs(TSignalCollection* Value);
  // Connections are streamed outside template mode only.
  bool StreamsConnections() const { return !BlockAssign(); }

  TNotifyEvent OnBeforeUpdate;
  TNotifyEvent OnAfterUpdate;
  TNotifyEvent OnParameterUpdate;
  TNotifyEvent OnDisplayUpdate;
  // The one listener slot of charts and collections (a slot, not a list).
  TNotifyEvent OnNotifyUpdate;

  // The pull step; see the header comment.
  virtual bool InternalPull();
  // The component's own computation; the base answers true.
  virtual bool InternalUpdate() { return true; }
  // Reaction to a parameter change; the base does nothing.
  virtual void InternalParamUpdate(TObject* Sender) { (void)Sender; }
  // Preparation before InternalUpdate (signals and spectra copy timing from the input here).
  virtual void BeforeInternalUpdate() {}
  // Fires OnNotifyUpdate, whatever SuspendNotifyUpdate says.
  virtual void UpdateNotify();
  // Clears and re-marks Dirty, then InternalPull. False: the end of data.
  virtual bool Pull();
  // Marks this component and, while Continuous, its upstream chain up to one already dirty.
  virtual void MakeDirty();
  // A signal read beside the inputs (the spectrum analyzer's Output) whose chain the pull marks and
  // pulls after theirs, as one more input; nullptr in the base.
  virtual TSignal* SideInput() const { return nullptr; }
  // Pulls until the end of data; answers false.
  virtual bool PullUntilEnd();
  // The update sequence; raises "Name: message" on failure ("message" without a name), leaving
  // the component dirty.
  bool Update() override;

  // InternalParamUpdate, then OnParameterUpdate with the given Sender.
  void ParamUpdate(TObject* Sender);
  // The count of the updates that succeeded: a consumer tells a new block of this component from
  // the one it has already seen.
  uint64_t UpdateCount() const { return FUpdateCount; }

  // Raises "MultiChannel <> TAnalysis(Source).MultiChannel!" between components that differ in it.
  void Assign(const TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // Update's input check, while UsesInputs: raises "Input = nil!", or "Inputs[i] = nil!" for the
  // first item without an input. A component that can do without some items narrows it.
  virtual void CheckInputs() const;

private:
  void RunUpdate();

  uint64_t FUpdateCount = 0;
  bool FDirty = true;
  bool FActive = true;
  bool FContinuous = true;
  bool FUsesInputs = true;
  bool FSuspendNotifyUpdate = false;
  TSignal* FInput = nullptr;
  TSignalCollection* FInputs = nullptr;
};

// Publishes the collection Inputs of the multi-input class T: not stored in a template, and kept by a
// template load (see Choices).
template <class T>
void PublishInputs(TPublisher<T>& P) {
  P.Prop("Inputs", &TAnalysis::Inputs, &TAnalysis::SetInputs)
      .Stored(&TAnalysis::StreamsConnections)
      .KeptWhile(&TZundraComponent::BlockAssign);
}
