// Settings refuse NaN, infinities and values outside the range their header promises, with a message
// naming the property, both through their setters and through the published property a stream
// reader writes; a refused value changes nothing. Formula lines and ".sfs" values likewise.

#include "components/FileSignal.h"
#include "components/SignalAnalysis.h"
#include "components/SignalProcessing.h"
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
#include <string>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// One Double setting of a fresh object: its published name (and the object that publishes it), its
// setter and its getter.
struct TFiniteCase {
  const char* Name;
  std::function<std::unique_ptr<TObject>()> Make;
  std::function<TObject&(TObject&)> Publisher;  // the object whose property Name is
  std::function<void(TObject&, double)> Set;
  std::function<double(TObject&)> Get;
};

template <class C>
std::function<std::unique_ptr<TObject>()> Maker() {
  return [] { return std::make_unique<C>(nullptr); };
}

template <class C>
C& As(TObject& O) {
  return dynamic_cast<C&>(O);
}

TObject& Itself(TObject& O) { return O; }
template <class C>
TObject& CztOf(TObject& O) {
  return *As<C>(O).CZT();
}

// The table: every Double setting that took NaN or infinity without a word.
std::vector<TFiniteCase> FiniteCases() {
  using SA = TSpectrumAnalyzer;
  using XA = TCrossSpectrumAnalyzer;
  using TA = TSignalAnalyzer;
  std::vector<TFiniteCase> cases = {
      {"ScaleFactor", Maker<SA>(), Itself, [](TObject& o, double v) { As<SA>(o).SetScaleFactor(v); },
       [](TObject& o) { return As<SA>(o).ScaleFactor(); }},
      {"SidelobeAtt", Maker<SA>(), Itself, [](TObject& o, double v) { As<SA>(o).SetSidelobeAtt(v); },
       [](TObject& o) { return As<SA>(o).SidelobeAtt(); }},
      {"ExpWindow", Maker<SA>(), Itself, [](TObject& o, double v) { As<SA>(o).SetExpWindow(v); },
       [](TObject& o) { return As<SA>(o).ExpWindow(); }},
      {"ScaleFactor", Maker<XA>(), Itself, [](TObject& o, double v) { As<XA>(o).SetScaleFactor(v); },
       [](TObject& o) { return As<XA>(o).ScaleFactor(); }},
      {"ScaleFactor", Maker<TA>(), Itself, [](TObject& o, double v) { As<TA>(o).SetScaleFactor(v); },
       [](TObject& o) { return As<TA>(o).ScaleFactor(); }},
      {"SidelobeAtt", Maker<TA>(), Itself, [](TObject& o, double v) { As<TA>(o).SetSidelobeAtt(v); },
       [](TObject& o) { return As<TA>(o).SidelobeAtt(); }},
      {"ExpWindow", Maker<TA>(), Itself, [](TObject& o, double v) { As<TA>(o).SetExpWindow(v); },
       [](TObject& o) { return As<TA>(o).ExpWindow(); }},
      {"SamplingFrequency", Maker<TSignalGenerator>(), Itself,
       [](TObject& o, double v) { As<TSignalGenerator>(o).SetSamplingFrequency(v); },
       [](TObject& o) { return As<TSignalGenerator>(o).SamplingFrequency(); }},
  };
  const std::pair<const char*, std::pair<void (TSpectrumCZT::*)(double), double (TSpectrumCZT::*)() const>> czt[] = {
      {"StartFrequency", {&TSpectrumCZT::SetStartFrequency, &TSpectrumCZT::StartFrequency}},
      {"StopFrequency", {&TSpectrumCZT::SetStopFrequency, &TSpectrumCZT::StopFrequency}},
      {"FrequencyStep", {&TSpectrumCZT::SetFrequencyStep, &TSpectrumCZT::FrequencyStep}},
      {"StartRadius", {&TSpectrumCZT::SetStartRadius, &TSpectrumCZT::StartRadius}},
      {"StopRadius", {&TSpectrumCZT::SetStopRadius, &TSpectrumCZT::StopRadius}},
  };
  for (const auto& [name, access] : czt) {
    const auto [set, get] = access;
    cases.push_back({name, Maker<SA>(), CztOf<SA>, [set](TObject& o, double v) { (As<SA>(o).CZT()->*set)(v); },
                     [get](TObject& o) { return (As<SA>(o).CZT()->*get)(); }});
  }
  return cases;
}

}  // namespace

TEST(SettingsFinite, NonFiniteValuesAreRefusedByNameAndChangeNothing) {
  for (const TFiniteCase& c : FiniteCases()) {
    for (double bad : {NAN, Inf, -Inf}) {
      auto object = c.Make();
      SCOPED_TRACE(testing::Message() << object->ClassName() << "." << c.Name << " := " << bad);
      const double before = c.Get(*object);
      const std::string refused = std::string(c.Name) + " must be finite";
      EXPECT_EQ(MessageOf([&] { c.Set(*object, bad); }), refused);
      EXPECT_EQ(c.Get(*object), before);
      // The path of a stream reader: the published property.
      TObject& publisher = c.Publisher(*object);
      const TPropInfo* prop = GetPropInfo(publisher, c.Name);
      ASSERT_NE(prop, nullptr);
      EXPECT_EQ(MessageOf([&] { SetFloatProp(publisher, *prop, bad); }), refused);
      EXPECT_EQ(c.Get(*object), before);
      // A finite value still goes through.
      c.Set(*object, 50);
      EXPECT_EQ(c.Get(*object), 50);
    }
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
