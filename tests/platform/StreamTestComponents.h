/*
 * Defines the components that the stream tests save and load. TTestComponent publishes one
 * property of each supported kind, ordered as registered in its publish block, and streams Values
 * and Data through DefineProperties. It also embeds a TTestSub, which has its own published
 * properties and binary Blob, and owns a collection of TTestItem whose Target refers to
 * components. Partner is a component reference kept valid through free notification, and Loaded
 * records it, so a test can see the reference resolved. TTestDerived only redeclares the default
 * of Count.
 */
#pragma once
// A component with a published property of every kind, a sub-object, a collection with component
// references and DefineProperties data; shared by the stream tests and the stream fuzz target.
// Include it from one source file per executable (it defines the class descriptions).

#include "platform/vcl/Classes.h"
#include "platform/vcl/ComponentStream.h"

#include <cstdint>
#include <string>
#include <vector>

ZUNDRA_ENUM(TTestFilter, tfLowPass, tfHighPass, tfBandPass, tfBandStop)
ZUNDRA_ENUM(TTestOption, toFast, toExact, toLogged)
using TTestOptions = TStateSet<TTestOption>;

// A forward declaration, so TTestItem can hold a pointer to the component before its definition.
class TTestComponent;

// An object property: its properties stream as "Sub.Gain", its binary data as "Sub.Blob".
class TTestSub : public TPersistent {
  ZUNDRA_CLASS(TTestSub, TPersistent)
public:
  double Gain() const { return FGain; }
  void SetGain(double v) { FGain = v; }
  const std::string& Label() const { return FLabel; }
  void SetLabel(const std::string& v) { FLabel = v; }
  std::vector<uint8_t> Blob;

  void DefineProperties(TFiler& Filer) override {
    inherited::DefineProperties(Filer);
    // The last argument is !Blob.empty(), so an empty Blob reports that there is no data.
    Filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& s) {
          // Blob is sized from the stream's full Size before the read, which relies on the stream
          // holding only this property's bytes.
          Blob.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(Blob.data(), static_cast<int>(Blob.size()));
        },
        [this](TStream& s) { s.WriteBuffer(Blob.data(), static_cast<int>(Blob.size())); }, !Blob.empty());
  }

private:
  double FGain = 0;
  std::string FLabel;
};

class TTestItem : public TCollectionItem {
  ZUNDRA_CLASS(TTestItem, TCollectionItem)
public:
  using TCollectionItem::TCollectionItem;

  int Value() const { return FValue; }
  void SetValue(int v) { FValue = v; }
  TTestComponent* Target() const { return FTarget; }
  void SetTarget(TTestComponent* v) { FTarget = v; }

private:
  int FValue = 0;
  // A plain pointer with no free notification, unlike Partner.
  TTestComponent* FTarget = nullptr;
};

class TTestComponent : public TComponent {
  ZUNDRA_CLASS(TTestComponent, TComponent)
public:
  // The collection gets this component as owner and TTestItem as item class, so the items it
  // creates are TTestItem.
  explicit TTestComponent(TComponent* AOwner) : TComponent(AOwner), FItems(this, &TTestItem::StaticClass()) {}

  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  int Level() const { return FLevel; }
  void SetLevel(int v) { FLevel = v; }
  int16_t Small() const { return FSmall; }
  void SetSmall(int16_t v) { FSmall = v; }
  char Letter() const { return FLetter; }
  void SetLetter(char v) { FLetter = v; }
  TTestFilter Filter() const { return FFilter; }
  void SetFilter(TTestFilter v) { FFilter = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TTestOptions Options() const { return FOptions; }
  void SetOptions(TTestOptions v) { FOptions = v; }
  double Gain() const { return FGain; }
  void SetGain(double v) { FGain = v; }
  float Ratio() const { return FRatio; }
  void SetRatio(float v) { FRatio = v; }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t v) { FBig = v; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }
  TVariant Extra() const { return FExtra; }
  void SetExtra(const TVariant& v) { FExtra = v; }
  // Hands out the embedded object; the const_cast lets the const getter return a writable pointer
  // for the setter-less Sub property.
  TTestSub* Sub() const { return const_cast<TTestSub*>(&FSub); }
  TTestComponent* Partner() const { return FPartner; }
  void SetPartner(TTestComponent* v) {
    FPartner = v;
    // Registers this component with the partner, so that Notification can clear FPartner when the
    // partner is removed.
    if (v) v->FreeNotification(this);
  }
  // Same as Sub: the collection is embedded, and the const getter returns it writable.
  TOwnedCollection* Items() const { return const_cast<TOwnedCollection*>(&FItems); }
  TNotifyEvent OnChange;

  // Not published: stream as the defined properties "Values" (a list) and "Data" (binary).
  std::vector<double> Values;
  std::vector<uint8_t> Data;

  // Counts the calls to Loaded and keeps the partner seen at that moment.
  int LoadedCount = 0;
  TTestComponent* PartnerWhenLoaded = nullptr;

  void Loaded() override {
    inherited::Loaded();
    ++LoadedCount;
    PartnerWhenLoaded = FPartner;
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    // Clears the reference only for the component being removed, so that Partner never dangles.
    if (Operation == opRemove && AComponent == FPartner) FPartner = nullptr;
  }
  void DefineProperties(TFiler& Filer) override {
    inherited::DefineProperties(Filer);
    Filer.DefineProperty(
        "Values",
        [this](TReader& r) {
          // Clears first, so a load replaces the list instead of appending to it.
          Values.clear();
          r.ReadListBegin();
          while (!r.EndOfList()) Values.push_back(r.ReadFloat());
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (double v : Values) w.WriteFloat(v);
          w.WriteListEnd();
        },
        !Values.empty());
    // Handles Data as Blob is handled in TTestSub: it is flagged only when non-empty and read back
    // at the stream's full size.
    Filer.DefineBinaryProperty(
        "Data",
        [this](TStream& s) {
          Data.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(Data.data(), static_cast<int>(Data.size()));
        },
        [this](TStream& s) { s.WriteBuffer(Data.data(), static_cast<int>(Data.size())); }, !Data.empty());
  }

private:
  // These values match the Default values in the publish block (Count 5, Small 0, Letter A, Filter
  // tfLowPass, Enabled true), so a fresh component holds its declared defaults.
  int FCount = 5;
  int FLevel = 0;
  int16_t FSmall = 0;
  char FLetter = 'A';
  TTestFilter FFilter = tfLowPass;
  bool FEnabled = true;
  bool FFlag = false;
  TTestOptions FOptions;
  double FGain = 0;
  float FRatio = 0;
  int64_t FBig = 0;
  std::string FCaption;
  TVariant FExtra;
  // Embedded by value, so Sub() never returns null.
  TTestSub FSub;
  TTestComponent* FPartner = nullptr;
  TOwnedCollection FItems;
};

// Redeclares Count with another default; keeps its place in the property order.
class TTestDerived : public TTestComponent {
  ZUNDRA_CLASS(TTestDerived, TTestComponent)
public:
  using TTestComponent::TTestComponent;
};

ZUNDRA_PUBLISH(TTestSub) {
  P.Prop("Gain", &TTestSub::Gain, &TTestSub::SetGain);
  P.Prop("Label", &TTestSub::Label, &TTestSub::SetLabel);
}

ZUNDRA_PUBLISH(TTestItem) {
  P.Prop("Value", &TTestItem::Value, &TTestItem::SetValue).Default(0);
  P.Prop("Target", &TTestItem::Target, &TTestItem::SetTarget);
}

ZUNDRA_PUBLISH(TTestComponent) {
  // Registration order sets the property order, and Default names the value each property starts
  // at.
  P.Prop("Count", &TTestComponent::Count, &TTestComponent::SetCount).Default(5);
  P.Prop("Level", &TTestComponent::Level, &TTestComponent::SetLevel);
  P.Prop("Small", &TTestComponent::Small, &TTestComponent::SetSmall).Default(0);
  P.Prop("Letter", &TTestComponent::Letter, &TTestComponent::SetLetter).Default('A');
  P.Prop("Filter", &TTestComponent::Filter, &TTestComponent::SetFilter).Default(tfLowPass);
  P.Prop("Enabled", &TTestComponent::Enabled, &TTestComponent::SetEnabled).Default(true);
  // Flag declares no default; whether it is stored follows Enabled.
  P.Prop("Flag", &TTestComponent::Flag, &TTestComponent::SetFlag).Stored(&TTestComponent::Enabled);
  P.Prop("Options", &TTestComponent::Options, &TTestComponent::SetOptions).Default(TTestOptions{});
  P.Prop("Gain", &TTestComponent::Gain, &TTestComponent::SetGain);
  P.Prop("Ratio", &TTestComponent::Ratio, &TTestComponent::SetRatio);
  P.Prop("Big", &TTestComponent::Big, &TTestComponent::SetBig);
  P.Prop("Caption", &TTestComponent::Caption, &TTestComponent::SetCaption);
  P.Prop("Extra", &TTestComponent::Extra, &TTestComponent::SetExtra);
  // Sub and Items register only a getter, since both objects are embedded and never replaced.
  P.Prop("Sub", &TTestComponent::Sub);
  P.Prop("Partner", &TTestComponent::Partner, &TTestComponent::SetPartner);
  P.Prop("Items", &TTestComponent::Items);
  // The event is registered by its field, not through an accessor pair.
  P.Prop("OnChange", &TTestComponent::OnChange);
}

ZUNDRA_PUBLISH(TTestDerived) {
  // The field still starts at 5 from TTestComponent, so a fresh TTestDerived's Count differs from
  // the default of 7 declared here.
  P.Prop("Count", &TTestComponent::Count, &TTestComponent::SetCount).Default(7);
}
