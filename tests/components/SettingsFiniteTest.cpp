// Settings refuse NaN, infinities and values outside the range their header promises, with a message
// naming the property, both through their setters and through the published property a stream
// reader writes; a refused value changes nothing. Formula lines and ".sfs" values likewise.

#include "components/FileSignal.h"
#include "components/SignalAnalysis.h"
#include "components/SignalProcessing.h"
#include "components/ZundraGridView.h"
#include "tests/components/FormulaLines.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// A published Double property, reached from a component of a registered class through the object
// properties on the way ("CZT", "StartRadius"), so that a fresh component finds it again.
struct TFloatSetting {
  TClass Class;
  std::vector<std::string> Path;  // object properties, then the Double property
};

std::string PathText(const TFloatSetting& S) {
  std::string text = S.Class->Name;
  for (const std::string& name : S.Path) text += "." + name;
  return text;
}

// The object the last name of Path belongs to, starting at Root.
TObject& Publisher(TObject& Root, const std::vector<std::string>& Path) {
  TObject* object = &Root;
  for (size_t i = 0; i + 1 < Path.size(); ++i) object = GetObjectProp(*object, *GetPropInfo(*object, Path[i]));
  return *object;
}

// Objects a component owns and publishes (not references to other components, nor collections).
bool IsOwnedObject(const TPropInfo& Prop) {
  return Prop.Kind == tkClass && !Prop.IsComponentRef() && !Prop.IsCollection() && Prop.HasGetter();
}

void CollectFloats(TObject& Object, TClass Root, std::vector<std::string> Path, std::vector<TFloatSetting>& Out) {
  if (Path.size() > 4) return;
  for (const TPropInfo* prop : GetPropList(Object.ClassType())) {
    std::vector<std::string> path = Path;
    path.push_back(prop->Name);
    if (prop->Kind == tkFloat && prop->HasSetter()) {
      Out.push_back({Root, path});
    } else if (IsOwnedObject(*prop)) {
      if (TObject* sub = GetObjectProp(Object, *prop)) CollectFloats(*sub, Root, path, Out);
    }
  }
}

std::unique_ptr<TComponent> Make(TClass Class) { return std::unique_ptr<TComponent>(Class->NewComponent(nullptr)); }

// The registered component classes whose settings streams and templates carry (the controls, whose
// numbers are what they show, are not among them).
std::vector<TClass> ComponentClasses() {
  std::vector<TClass> classes;
  for (TClass c : RegisteredClasses())
    if (c->NewComponent && c->InheritsFrom(&TZundraComponent::StaticClass())) classes.push_back(c);
  return classes;
}

// Every published Double setting of every registered component class, from the type information.
std::vector<TFloatSetting> FloatSettings() {
  std::vector<TFloatSetting> settings;
  for (TClass c : ComponentClasses()) CollectFloats(*Make(c), c, {}, settings);
  return settings;
}

bool SameDouble(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

}  // namespace

// Every published Double refuses NaN and the infinities by name and changes nothing, and takes a
// finite value: some value near its own reads back. The exceptions, by name: a spectrum's HzRes
// (the resolution follows from the sampling frequency and the length) and the browser's RecordTime
// (the active reader's record duration) ignore every write, finite or not; RecordTimePosition of
// the reader and the browser is a place in the open file, so without one a finite value changes
// nothing.
TEST(SettingsFinite, EveryPublishedDoubleOfEveryRegisteredClassRefusesNonFiniteValues) {
  const std::vector<TFloatSetting> settings = FloatSettings();
  // The analyzers' CZT radii and the generator's sampling frequency are among them: the walk reaches
  // published sub-objects and inherited properties.
  ASSERT_GT(settings.size(), 40u);
  int ignoring = 0;
  for (const TFloatSetting& s : settings) {
    SCOPED_TRACE(PathText(s));
    const std::string& name = s.Path.back();
    const std::unique_ptr<TComponent> probe = Make(s.Class);
    const std::string path = PathText(s);
    const bool ignoresWrites =
        (name == "HzRes" && dynamic_cast<TSpectrum*>(&Publisher(*probe, s.Path)) != nullptr) ||
        path == "TSignalBrowse.RecordTime";
    const bool needsAFile = path == "TSignalRead.RecordTimePosition" || path == "TSignalBrowse.RecordTimePosition";
    ignoring += ignoresWrites;
    for (double bad : {NAN, Inf, -Inf}) {
      SCOPED_TRACE(bad);
      const std::unique_ptr<TComponent> component = Make(s.Class);
      TObject& publisher = Publisher(*component, s.Path);
      const TPropInfo& prop = *GetPropInfo(publisher, name);
      const double before = GetFloatProp(publisher, prop);
      // The path of a stream reader and of code alike: the setter behind the published property.
      const std::string message = MessageOf([&] { SetFloatProp(publisher, prop, bad); });
      EXPECT_EQ(message, ignoresWrites ? "" : name + " must be finite");
      EXPECT_TRUE(SameDouble(GetFloatProp(publisher, prop), before)) << GetFloatProp(publisher, prop);
    }
    // A finite value goes through: of a few values beside the one it holds, one reads back (to the
    // rounding of a setter that stores a reciprocal).
    const std::unique_ptr<TComponent> component = Make(s.Class);
    TObject& publisher = Publisher(*component, s.Path);
    const TPropInfo& prop = *GetPropInfo(publisher, name);
    const double before = GetFloatProp(publisher, prop);
    bool taken = false;
    for (double v : {before * 1.5, before + 1, before * 0.75, before - 1, 0.5, 2.0}) {
      if (v == before || !MessageOf([&] { SetFloatProp(publisher, prop, v); }).empty()) continue;
      const double now = GetFloatProp(publisher, prop);
      if (std::abs(now - v) <= 1e-12 * std::abs(v)) taken = true;
      if (ignoresWrites) {
        EXPECT_EQ(now, before) << v;
      }
    }
    if (!needsAFile) {
      EXPECT_EQ(taken, !ignoresWrites);
    }
    // The value a new component stores goes back in: a default-saved component loads.
    const std::unique_ptr<TComponent> fresh = Make(s.Class);
    TObject& again = Publisher(*fresh, s.Path);
    const TPropInfo& freshProp = *GetPropInfo(again, name);
    if (freshProp.IsStored(again)) {
      EXPECT_EQ(MessageOf([&] { SetFloatProp(again, freshProp, GetFloatProp(again, freshProp)); }), "");
    }
  }
  // HzRes of the spectrum, cross-spectrum and bispectrum analyzers, and the browser's RecordTime.
  EXPECT_EQ(ignoring, 4);
}

TEST(SettingsFinite, DefaultSavedComponentsOfEveryRegisteredClassLoadAgain) {
  for (TClass c : ComponentClasses()) {
    const std::unique_ptr<TComponent> saved = Make(c);
    auto* zundra = dynamic_cast<TZundraComponent*>(saved.get());
    if (!zundra) continue;
    SCOPED_TRACE(c->Name);
    TMemoryStream stream, templ;
    zundra->SaveToStream(stream);
    zundra->SaveTemplateToStream(templ);
    const std::unique_ptr<TComponent> loaded = Make(c);
    stream.SetPosition(0);
    templ.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { dynamic_cast<TZundraComponent&>(*loaded).LoadFromStream(stream); }), "");
    EXPECT_EQ(MessageOf([&] { dynamic_cast<TZundraComponent&>(*loaded).LoadTemplateFromStream(templ); }), "");
  }
}

TEST(SettingsFinite, CountsHoldTheRangeTheirHeadersPromise) {
  TSpectrumAnalyzer a(nullptr);
  EXPECT_EQ(MessageOf([&] { a.SetAROrder(-1); }), "AROrder < 0");
  EXPECT_EQ(a.AROrder(), 100);
  EXPECT_EQ(MessageOf([&] { a.SetHarmonics(-1); }), "Harmonics < 0");
  EXPECT_EQ(a.Harmonics(), 10);
  // -1 wrapped to a Cardinal is no count of blocks an int can hold.
  EXPECT_EQ(MessageOf([&] { a.SetAverages(static_cast<uint32_t>(-1)); }), "Averages > MaxInt");
  EXPECT_EQ(a.Averages(), 30u);
  a.SetAROrder(0);
  a.SetHarmonics(0);
  a.SetAverages(INT32_MAX);
  EXPECT_EQ(a.Averages(), uint32_t{INT32_MAX});
  // The clamps hold for every finite value.
  a.SetSidelobeAtt(1e300);
  EXPECT_EQ(a.SidelobeAtt(), 300);
  a.SetExpWindow(-1e300);
  EXPECT_GT(a.ExpWindow(), 0);
}

// ---- Formula lines ----

namespace {

struct TLineCase {
  const char* Parameter;  // as the editor window labels it
  TFuncSignalRecord Line;
};

TFuncSignalRecord WithParam(TFuncSignalType Func, size_t K, double V) {
  TFuncSignalRecord r = Fn(Func, {10, 0, 1, 0, 20, 1, 50});
  r.Params[K] = V;
  return r;
}

}  // namespace

TEST(SettingsFinite, FormulaLinesWithNonFiniteParametersAreRefusedWhereAddedLoadedOrRun) {
  const TLineCase cases[] = {
      {"Amplt", WithParam(funSine, 2, NAN)},      {"Freq", WithParam(funSine, 0, Inf)},
      {"StdDev", WithParam(funRandGauss, 1, Inf)}, {"Hi", WithParam(funRandUniform, 1, -Inf)},
      {"Freq", WithParam(funChirp, 0, NAN)},      {"Freq2", WithParam(funChirp, 4, Inf)},
      {"Duty", WithParam(funChirp, 6, NAN)},      {"Re", WithParam(funConstant, 0, Inf)},
      {"Im", WithParam(funConstant, 1, NAN)},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << FuncToString(c.Line.FuncType) << " " << c.Parameter);
    const std::string refused = std::string("Formula line 2: ") + c.Parameter + " must be finite";
    TSignalGenerator gen(nullptr);
    gen.SetLength(64);
    gen.SetSamplingFrequency(1000);
    gen.Sounds()->AddTemplate("T");
    TFuncSignalList& lines = *gen.Sounds()->Template();
    lines.Add(Fn(funSine, {10, 0, 1}));
    EXPECT_EQ(MessageOf([&] { lines.Add(c.Line); }), refused);
    TFuncSignalRecord mine = c.Line;
    EXPECT_EQ(MessageOf([&] { lines.AddPointer(&mine); }), refused);
    ASSERT_EQ(lines.Count(), 1);

    // A stream holding the line: the load raises and keeps the list.
    TFuncSignalList other;
    other.Add(Fn(funSine, {10, 0, 1}));
    mine = Fn(funSine, {10, 0, 1});
    other.AddPointer(&mine);
    mine = c.Line;  // made non-finite after it was added
    TMemoryStream stream;
    other.SaveToStream(stream);
    stream.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { lines.LoadFromStream(stream); }), refused);
    EXPECT_EQ(lines.Count(), 1);

    // Written in place: the block raises instead of coming out as NaN.
    lines.Add(Fn(funSine, {10, 0, 1}));
    lines.Add(Op("+"));
    lines.Items(1).Params = c.Line.Params;
    lines.Items(1).FuncType = c.Line.FuncType;
    gen.SetPrepared(false);
    EXPECT_NE(MessageOf([&] { gen.Update(); }).find(refused), std::string::npos);
  }
  // Parameters a function does not read may hold anything: the chirp's second one.
  TFuncSignalList lines;
  lines.Add(WithParam(funChirp, 1, NAN));
  EXPECT_EQ(lines.Count(), 1);
}

// A line edited in place is checked at the next block by its number in the template, inactive
// lines before it counted, and by the parameter's name, not by what a routine makes of the value.
TEST(SettingsFinite, AFormulaLineEditedInPlaceIsRefusedByItsNumberAndParameter) {
  const struct {
    TFuncSignalRecord Line;
    size_t Param;
    double Value;
    const char* Name;
  } cases[] = {
      {Fn(funSine, {10, 0, 1}), 0, NAN, "Freq"},         {Fn(funSine, {10, 0, 1}), 1, Inf, "Phase"},
      {Fn(funTriangle, {10, 0, 1, 0.5}), 3, NAN, "Asym"}, {Fn(funSquare, {10, 0, 1, 0}), 0, -Inf, "Freq"},
      {Fn(funImpulse, {0.1, 0.1, 0, 0, 1}), 2, NAN, "Rise"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignalGenerator gen(nullptr);
    gen.SetName("Gen");
    gen.SetLength(64);
    gen.SetSamplingFrequency(1000);
    gen.Sounds()->AddTemplate("T");
    TFuncSignalList& lines = *gen.Sounds()->Template();
    TFuncSignalRecord off = Fn(funConstant, {1});
    off.Active = false;
    lines.Add(off);
    lines.Add(c.Line);
    ASSERT_TRUE(gen.Pull());
    lines.Items(1).Params[c.Param] = c.Value;
    gen.SetDirty(true);
    EXPECT_EQ(MessageOf([&] { gen.Update(); }), std::string("Gen: Formula line 2: ") + c.Name + " must be finite");
    // Put right, the line goes on.
    lines.Items(1).Params[c.Param] = c.Line.Params[c.Param];
    gen.SetDirty(true);
    EXPECT_EQ(MessageOf([&] { gen.Update(); }), "");
    EXPECT_EQ(gen.ComputeMessage(), "");
  }
}

// ---- Finite extremes ----

// A spectrum's sampling time so short that the sampling frequency it gives overflows is refused and
// changes nothing, so every image a spectrum saves loads again (found by fuzzing the streams).
TEST(SettingsFinite, ASamplingTimeWhoseFrequencyOverflowsIsRefused) {
  TSpectrum sp(nullptr);
  sp.SetLength(64);
  sp.SetSamplingFrequency(1000);
  for (double tiny : {1e-320, 1e-310}) {
    EXPECT_EQ(MessageOf([&] { sp.SetSamplingTime(tiny); }),
              "SamplingTime too small: the sampling frequency must be finite")
        << tiny;
    EXPECT_EQ(sp.SamplingFrequency(), 1000);
  }
  sp.SetSamplingTime(1e-300);  // 64 lines over 1e-300 s: a large but finite frequency
  EXPECT_TRUE(std::isfinite(sp.SamplingFrequency()));
}

// The stage designs of every multi-rate component take a ripple where a low-pass is left and the
// length estimate still grows as the ripple falls; 1e100 once designed two 10,000-tap stages.
TEST(SettingsFinite, RipplesWhereNoLowPassIsLeftAreRefused) {
  const std::vector<std::function<std::unique_ptr<TSignalMultiRate>()>> makers = {
      [] { return std::make_unique<TSignalInterpolator>(nullptr); },
      [] { return std::make_unique<TSignalDecimator>(nullptr); },
      [] { return std::make_unique<TSignalDemodulator>(nullptr); }};
  for (const auto& make : makers) {
    const auto c = make();
    SCOPED_TRACE(c->ClassName());
    for (double bad : {1e100, 1.0, 0.5, 0.0, -1.0, 9.9e-14, 1e-300}) {
      EXPECT_EQ(MessageOf([&] { c->SetRipple(bad); }), "Ripple must be >= 1e-13 and < 0.5") << bad;
      EXPECT_EQ(c->Ripple(), 0.0001);
    }
  }
  // At both ends a decimator by 2 passes a sine at an eighth of its input's Nyquist frequency with
  // the pass band's gain, 1 +- Ripple, once its filters have filled: the amplitude is sqrt(2) times
  // the RMS of whole periods.
  // Bounds: what the designs give (|amplitude - 1| 6.0e-11 and 0.308), with room for another
  // machine's rounding at the small ripple and a margin below the Ripple promised at the large one.
  struct Case {
    double Ripple, Bound;
  };
  for (const auto& [ripple, bound] : {Case{1e-13, 6e-10}, Case{0.4999, 0.35}}) {
    SCOPED_TRACE(ripple);
    TSignal source(nullptr);
    source.SetUsesInputs(false);
    TSignalDecimator decimator(nullptr);
    decimator.SetInput(&source);
    decimator.SetRipple(ripple);
    for (int block = 0; block < 4; ++block) {
      std::vector<double> x(1024);
      for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(2 * M_PI * 0.0625 * double(block * 1024 + int(k)));
      source.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
      source.SetSamplingFrequency(1);
      decimator.SetDirty(true);
      ASSERT_TRUE(decimator.Update());
    }
    double power = 0;
    for (int k = 0; k < decimator.Length(); ++k) power += std::pow(decimator.Data()->Values()[k], 2);
    const double amplitude = std::sqrt(2 * power / decimator.Length());
    EXPECT_LE(std::fabs(amplitude - 1), bound) << amplitude;
  }
}

// ---- ".sfs" values ----

TEST(SettingsFinite, SfsValuesThatAreNotFiniteAreRefusedWithTheLineNamed) {
  TempFolder dir;
  for (const std::string bad : {"nan", "1e999", "-1e999"}) {
    const std::string file = dir.File("bad.sfs");
    std::ofstream(file, std::ios::binary) << "3\r\n0.003\r\n\r\n1\r\n" << bad << "\r\n3\r\n";
    TSignalRead reader(nullptr);
    reader.SetFileName(file);
    EXPECT_EQ(MessageOf([&] { reader.OpenFile(); }), file + ": line 5: '" + bad + "' is not a finite number") << bad;
  }
}
