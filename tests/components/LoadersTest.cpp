// The component loaders under damaged input and round trips: a failed load leaves its target as it
// was, and a saved component reloads with the values it had.

#include "components/SignalProcessing.h"
#include "components/SignalAnalysis.h"
#include "components/Wavoras.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Saved(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveToStream(m);
  return Contents(m);
}

TMemoryStream StreamOf(const std::string& Bytes) {
  TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
  m.SetPosition(0);
  return m;
}

// The whole stream cut short at every length from 0 to one byte less.
std::vector<std::string> Cuts(const std::string& Whole) {
  std::vector<std::string> cuts;
  for (size_t n = 0; n < Whole.size(); ++n) cuts.push_back(Whole.substr(0, n));
  return cuts;
}

// Each image fails to load into Target, which saves the same bytes afterwards as before.
void ExpectEachFailsAndChangesNothing(TZundraComponent& Target, const std::vector<std::string>& Images) {
  const std::string before = Saved(Target);
  for (const std::string& image : Images) {
    SCOPED_TRACE("image of " + std::to_string(image.size()) + " bytes");
    TMemoryStream m = StreamOf(image);
    EXPECT_THROW(Target.LoadFromStream(m), Exception);
    ASSERT_EQ(Saved(Target), before);
  }
}

// A source of 16 samples over 2 channels, complex, with a mark; a target of 8 real samples.
struct SignalPair {
  TSignal Source{nullptr};
  TSignal Target{nullptr};
  SignalPair() {
    Source.SetChannelCount(2);
    Source.Data()->SetCplx({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16},
                            {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}});
    Source.SetSamplingFrequency(48000);
    Source.Marks().Add({1, 2, 3, 4});
    Target.Data()->SetIt(false, {8, 7, 6, 5, 4, 3, 2, 1});
    Target.SetSamplingFrequency(1000);
    Target.Marks().Add({5, 6, 7, 8});
  }
};

}  // namespace

TEST(ComponentLoad, DamagedSignalStreamsChangeNothing) {
  SignalPair p;
  TSpectrum other(nullptr);
  std::vector<std::string> images = Cuts(Saved(p.Source));
  images.push_back(Saved(other));
  ExpectEachFailsAndChangesNothing(p.Target, images);
  EXPECT_EQ(p.Target.Length(), 8);
  EXPECT_EQ(p.Target.SamplingFrequency(), 1000);
}

TEST(ComponentLoad, DamagedSpectrumStreamsChangeNothing) {
  TSpectrum source(nullptr), target(nullptr);
  source.SetLength(16);
  source.SetComplex(true);
  source.SetZeroPadding(2);
  source.SetSamplingFrequency(48000);
  source.Marks().Add({1, 2, 3, 4});
  target.SetLength(8);
  target.SetSamplingFrequency(1000);
  ExpectEachFailsAndChangesNothing(target, Cuts(Saved(source)));
  EXPECT_EQ(target.Length(), 8);
}

TEST(ComponentLoad, DamagedListStreamsPutTheWholeListBack) {
  TSignalList source(nullptr), target(nullptr);
  source.SetCount(3);
  for (int i = 0; i < 3; ++i) source.Items(i)->Data()->SetIt(false, {double(i), 1, 2, 3});
  source.Items(2)->SetSamplingFrequency(0);
  target.SetCount(2);
  target.Items(0)->SetSamplingFrequency(7);
  target.Items(1)->Data()->SetIt(false, {9});
  ExpectEachFailsAndChangesNothing(target, Cuts(Saved(source)));
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Items(1)->Length(), 1);
}

TEST(ComponentLoad, FilesCutShortAndFoldersRaiseAndChangeNothing) {
  TempFolder dir;
  SignalPair p;
  const std::string whole = Saved(p.Source);
  const std::string before = Saved(p.Target);
  for (size_t n : {size_t{0}, size_t{3}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(n);
    std::ofstream(dir.File("cut.sig"), std::ios::binary) << whole.substr(0, n);
    EXPECT_THROW(p.Target.LoadFromFile(dir.File("cut.sig")), Exception);
    EXPECT_THROW(p.Target.LoadTemplateFromFile(dir.File("cut.sig")), Exception);
    EXPECT_FALSE(p.Target.BlockAssign());
    ASSERT_EQ(Saved(p.Target), before);
  }
  EXPECT_THROW(p.Target.LoadFromFile(dir.File("")), EFOpenError);  // the folder itself
  p.Target.LoadFromFile(dir.File("missing.sig"));                  // no file: nothing happens
  EXPECT_EQ(Saved(p.Target), before);
}

// The sampling frequency comes back bit for bit, 0 and below included, for every shape.
TEST(ComponentRoundTrip, SamplingFrequencyReloadsExactly) {
  const double frequencies[] = {0, -5, 1, 48000, 44100.3, 1e-3, 96000.0 / 7};
  const int lengths[] = {1, 7, 64, 100};
  for (double f : frequencies)
    for (int n : lengths)
      for (bool complex : {false, true}) {
        SCOPED_TRACE(testing::Message() << f << " Hz, " << n << (complex ? " complex" : " real"));
        TSignal s(nullptr);
        s.SetLength(n);
        s.SetComplex(complex);
        s.SetChannelCount(n % 2 == 0 ? 2 : 1);
        s.SetSamplingFrequency(f);
        const std::string first = Saved(s);
        TSignal back(nullptr);
        TMemoryStream m = StreamOf(first);
        back.LoadFromStream(m);
        EXPECT_EQ(back.SamplingFrequency(), f);
        EXPECT_EQ(Saved(back), first);

        for (int z : {1, 3}) {
          TSpectrum sp(nullptr);
          sp.SetLength(n);
          sp.SetComplex(complex);
          sp.SetZeroPadding(z);
          sp.SetSamplingFrequency(f);
          const std::string spFirst = Saved(sp);
          TSpectrum spBack(nullptr);
          TMemoryStream sm = StreamOf(spFirst);
          spBack.LoadFromStream(sm);
          EXPECT_EQ(spBack.SamplingFrequency(), f) << "zero padding " << z;
          EXPECT_EQ(spBack.SamplingTime(), sp.SamplingTime()) << "zero padding " << z;
          EXPECT_EQ(Saved(spBack), spFirst);
        }
      }
}

TEST(ComponentRoundTrip, AssignKeepsAFrequencyOfZero) {
  TSignal source(nullptr), target(nullptr);
  source.SetSamplingFrequency(0);
  target.SetSamplingFrequency(5);
  target.Assign(&source);
  EXPECT_EQ(target.SamplingFrequency(), 0);
  source.SetSamplingFrequency(1);  // the value of a new signal: not written, reset by Assign
  target.Assign(&source);
  EXPECT_EQ(target.SamplingFrequency(), 1);
}

namespace {

// Every stored float property of Instance (and of its persistent sub-objects) that differs from its
// declared default, as "Class.Name = value".
void FloatsOffTheirDefault(TPersistent& Instance, std::vector<std::string>& Out) {
  for (const TPropInfo* p : GetPropList(Instance.ClassType())) {
    if (!p->IsStored(Instance) || !p->HasGetter()) continue;
    if (p->Kind == tkFloat && p->HasSetter()) {
      const double v = p->GetFloat(Instance);
      if (!(v == p->FloatDefault)) Out.push_back(Instance.ClassName() + "." + p->Name + " = " + std::to_string(v));
    } else if (p->Kind == tkClass) {
      auto* object = dynamic_cast<TPersistent*>(p->GetObj(Instance));
      if (object && object != &Instance && !dynamic_cast<TComponent*>(object)) FloatsOffTheirDefault(*object, Out);
    }
  }
}

}  // namespace

// A float property is written when it differs from its declared default, so the default must be
// what a new component holds: otherwise a saved 0 would not be written and reload as that value.
TEST(ComponentRoundTrip, DeclaredFloatDefaultsAreWhatANewComponentHolds) {
  std::vector<std::string> off;
  for (TClass cls : {&TSignal::StaticClass(), &TSpectrum::StaticClass(), &TSignalList::StaticClass(),
                      &TSignalFilter::StaticClass(), &TSpectrumAnalyzer::StaticClass(),
                      &TSignalFilterList::StaticClass(), &TSpectrumAnalyzerList::StaticClass()}) {
    std::unique_ptr<TComponent> fresh(cls->NewComponent(nullptr));
    FloatsOffTheirDefault(*fresh, off);
  }
  EXPECT_TRUE(off.empty()) << ::testing::PrintToString(off);
}
