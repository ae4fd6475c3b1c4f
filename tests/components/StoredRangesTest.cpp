// Settings stored before a setter's range was narrowed still load: a stored value outside the range
// loads as the nearest value the component can use, and the component runs with it. Called from
// code, the same setters still refuse the value and change nothing.

#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalProcessing.h"
#include "components/SpectrumAnalyzer.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Templates (SaveTemplateToStream, bytes as hex) written by the library before Ripple and the
// spectrum analyzers' ScaleFactor took their ranges:
// - a decimator, Factor 4, Ripple 0;
const char* const DecimatorRipple0 =
    "10000000545369676e616c446563696d61746f725450463010545369676e616c446563696d61746f720006466163746f7202"
    "040e456e76656c6f7065466163746f72020006526970706c6505000000000000000000000000";
// - an interpolator, Factor 8, Ripple 0.5;
const char* const InterpolatorRipple05 =
    "13000000545369676e616c496e746572706f6c61746f725450463013545369676e616c496e746572706f6c61746f72000646"
    "6163746f72020806526970706c65050000000000000080fe3f0000";
// - a demodulator, Ripple 1e-20;
const char* const DemodulatorRipple1em20 =
    "12000000545369676e616c44656d6f64756c61746f725450463012545369676e616c44656d6f64756c61746f720006466163"
    "746f7202010e456e76656c6f7065466163746f72020006526970706c6505001811926408e5bcbc3f0000";
// - a spectrum analyzer, Hanning window, ScaleFactor 0;
const char* const SpectrumScale0 =
    "1100000054537065637472756d416e616c797a6572545046301154537065637472756d416e616c797a6572000657696e646f"
    "770709777448616e6e696e670b5363616c65466163746f720500000000000000000000145065616b732e4861726d6f6e6963"
    "73436f756e74020a1742616e64732e54656d706c617465732e537472696e677301002042616e64732e54656d706c61746573"
    "2e53747265616d42696e617279446174610a000000001342616e64732e54656d706c617465496e64657802ff0a5068617365"
    "52616e676507067072506950690c5265616c436570737472756d080000";
// - a cross-spectrum analyzer, ScaleFactor 0.
const char* const CrossScale0 =
    "160000005443726f7373537065637472756d416e616c797a657254504630165443726f7373537065637472756d416e616c79"
    "7a6572000b5363616c65466163746f720500000000000000000000145065616b732e4861726d6f6e696373436f756e74020a"
    "1742616e64732e54656d706c617465732e537472696e677301002042616e64732e54656d706c617465732e53747265616d42"
    "696e617279446174610a000000001342616e64732e54656d706c617465496e64657802ff0a506861736552616e6765070670"
    "72506950690c5265616c436570737472756d081643726f7373416e616c797a65722e416e616c797369730b0b6361436f6865"
    "72656e63651263615472616e7366657246756e6374696f6e000000";
// Written before SubBandWidth took its range: a demodulator with SubBandFrequency 0.1 and SubBandWidth
// 6e-10 (factor 2^30 then, as now for 2^-30).
const char* const DemodulatorNarrowBand =
    "12000000545369676e616c44656d6f64756c61746f725450463012545369676e616c44656d6f64756c61746f720006466163"
    "746f7204000000400e456e76656c6f7065466163746f72020006526970706c6505006819e25817b7d1f13f1053756242616e"
    "644672657175656e63790500d0ccccccccccccfb3f0c53756242616e645769647468050060720e1b3feda4e03f0000";
// Written before AROrder, Averages and Harmonics took theirs: a spectrum analyzer with ScaleFactor
// -1e40, AROrder -1, Averages 4294967295 (a wrapped -1) and Harmonics -1 (also as
// Peaks.HarmonicsCount).
const char* const SpectrumCounts =
    "1100000054537065637472756d416e616c797a6572545046301154537065637472756d416e616c797a657200094861726d6f"
    "6e69637302ff0741524f7264657202ff0b5363616c65466163746f72050028e51a8e4f19eb83c008417665726167657313ff"
    "ffffff00000000145065616b732e4861726d6f6e696373436f756e7402ff1742616e64732e54656d706c617465732e537472"
    "696e677301002042616e64732e54656d706c617465732e53747265616d42696e617279446174610a000000001342616e6473"
    "2e54656d706c617465496e64657802ff0a506861736552616e676507067072506950690c5265616c436570737472756d0800"
    "00";

std::string BytesOfHex(const char* Hex) {
  std::string out;
  for (size_t i = 0; Hex[i] && Hex[i + 1]; i += 2)
    out += static_cast<char>(std::stoi(std::string(Hex + i, 2), nullptr, 16));
  return out;
}

void LoadTemplate(TZundraComponent& C, const char* Hex) {
  const std::string bytes = BytesOfHex(Hex);
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  m.SetPosition(0);
  C.LoadTemplateFromStream(m);
}

// A 1 kHz tone of 1024 samples at 8 kHz, the input of the loaded components.
class StoredRangesTest : public ::testing::Test {
protected:
  StoredRangesTest() {
    Tone.SetUsesInputs(false);
    Tone.SetSamplingFrequency(8000);
    std::vector<double> x(1024);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(TWOPI * 1000 * static_cast<double>(i) / 8000);
    Tone.Data()->SetIt(false, x);
  }

  static bool AllFinite(const TVec& V) {
    for (int i = 0; i < V.Length() * (V.Complex() ? 2 : 1); ++i)
      if (!std::isfinite(V.Values()[i])) return false;
    return V.Length() > 0;
  }

  TSignal Tone{nullptr};
};

}  // namespace

// Each stored multi-rate template loads (the whole component used to be refused with "Error reading
// Ripple: Ripple must be >= 1e-13 and < 0.5", losing its Factor as well), takes the nearest Ripple
// the range holds and filters the tone into finite samples.
TEST_F(StoredRangesTest, MultiRateRippleStoredOutsideItsRangeLoadsAsTheNearest) {
  struct Case {
    const char* Name;
    const char* Hex;
    std::function<std::unique_ptr<TSignalMultiRate>()> Make;
    int Factor;
    double Ripple;
  };
  const double belowHalf = std::nextafter(0.5, 0.0);
  const Case cases[] = {
      {"decimator, Ripple 0", DecimatorRipple0, [] { return std::make_unique<TSignalDecimator>(nullptr); }, 4, 1e-13},
      {"interpolator, Ripple 0.5", InterpolatorRipple05,
       [] { return std::make_unique<TSignalInterpolator>(nullptr); }, 8, belowHalf},
      {"demodulator, Ripple 1e-20", DemodulatorRipple1em20,
       [] { return std::make_unique<TSignalDemodulator>(nullptr); }, 1, 1e-13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TSignalMultiRate> m = c.Make();
    ASSERT_EQ(MessageOf([&] { LoadTemplate(*m, c.Hex); }), "");
    EXPECT_EQ(m->Factor(), c.Factor);
    EXPECT_EQ(m->Ripple(), c.Ripple);
    m->SetInput(&Tone);
    ASSERT_EQ(MessageOf([&] { m->Update(); }), "");
    EXPECT_TRUE(AllFinite(*m->Data()));
  }
}

// The demodulator's stored band, narrower than 2^-30 (it used to be refused with "Error reading
// SubBandWidth: SubBandWidth < 2^-30 not supported"), loads as 2^-30 and cuts with the factor it had,
// 2^30; a block runs through the 30 stages.
TEST_F(StoredRangesTest, DemodulatorBandStoredBelowItsRangeLoadsAsTheNarrowest) {
  TSignalDemodulator d(nullptr);
  ASSERT_EQ(MessageOf([&] { LoadTemplate(d, DemodulatorNarrowBand); }), "");
  EXPECT_EQ(d.SubBandWidth(), std::ldexp(1.0, -30));
  EXPECT_EQ(d.SubBandFrequency(), 0.1);
  EXPECT_EQ(d.Factor(), 1 << 30);
  d.SetInput(&Tone);
  ASSERT_EQ(MessageOf([&] { d.Update(); }), "");
  EXPECT_EQ(d.StageCount(), 30);
  EXPECT_EQ(MessageOf([&] { d.SetSubBandWidth(6e-10); }), "SubBandWidth < 2^-30 not supported");
}

// The spectrum analyzers' stored ScaleFactor, AROrder, Averages and Harmonics load as the nearest
// usable values; the loaded analyzer computes a finite spectrum of the tone, its peak scaled by the
// loaded factor.
TEST_F(StoredRangesTest, SpectrumSettingsStoredOutsideTheirRangesLoadAsTheNearest) {
  {
    TSpectrumAnalyzer a(nullptr);
    ASSERT_EQ(MessageOf([&] { LoadTemplate(a, SpectrumScale0); }), "");
    EXPECT_EQ(a.ScaleFactor(), 1e-30);
    EXPECT_EQ(a.Window(), wtHanning);  // what was stored beside it is kept
    a.SetInput(&Tone);
    ASSERT_EQ(MessageOf([&] { a.Update(); }), "");
    EXPECT_TRUE(AllFinite(*a.Amplt()));
    // The symmetric Hanning window of 1024 samples sums to 1023/2, and the window's factor 2 makes
    // the on-bin tone's line 1023/1024 of its amplitude.
    EXPECT_NEAR(a.MaxAmplt(), 1e-30 * 1023 / 1024, 1e-37);
  }
  {
    TCrossSpectrumAnalyzer a(nullptr);
    ASSERT_EQ(MessageOf([&] { LoadTemplate(a, CrossScale0); }), "");
    EXPECT_EQ(a.ScaleFactor(), 1e-30);
  }
  {
    TSpectrumAnalyzer a(nullptr);
    ASSERT_EQ(MessageOf([&] { LoadTemplate(a, SpectrumCounts); }), "");
    EXPECT_EQ(a.ScaleFactor(), -1e30);
    EXPECT_EQ(a.AROrder(), 0);
    EXPECT_EQ(a.Averages(), uint32_t{INT32_MAX});
    EXPECT_EQ(a.Harmonics(), 0);
    // The order 0 models nothing: every autoregressive method refuses it, naming AROrder.
    a.SetInput(&Tone);
    for (TSpectrumMethod method : {smYuleWalker, smBurg, smCov, smMCov}) {
      a.SetMethod(method);
      EXPECT_EQ(MessageOf([&] { a.Update(); }), "AROrder < 1") << method;
    }
    a.SetMethod(smFFT);
    EXPECT_EQ(MessageOf([&] { a.Update(); }), "");
  }
}

// Called from code the setters keep their ranges: each value above is refused and nothing changes.
TEST_F(StoredRangesTest, SettersCalledFromCodeStillRefuse) {
  TSignalDecimator d(nullptr);
  TSpectrumAnalyzer a(nullptr);
  struct Case {
    std::function<void()> Set;
    std::string Message;
    std::function<bool()> Unchanged;
  };
  const Case cases[] = {
      {[&] { d.SetRipple(0); }, "Ripple must be >= 1e-13 and < 0.5", [&] { return d.Ripple() == 0.0001; }},
      {[&] { d.SetRipple(0.5); }, "Ripple must be >= 1e-13 and < 0.5", [&] { return d.Ripple() == 0.0001; }},
      {[&] { a.SetScaleFactor(0); }, "ScaleFactor must be between 1e-30 and 1e30 in magnitude",
       [&] { return a.ScaleFactor() == 1; }},
      {[&] { a.SetScaleFactor(-1e40); }, "ScaleFactor must be between 1e-30 and 1e30 in magnitude",
       [&] { return a.ScaleFactor() == 1; }},
      {[&] { a.SetAROrder(-1); }, "AROrder < 0", [&] { return a.AROrder() == 100; }},
      {[&] { a.SetAverages(4294967295u); }, "Averages > MaxInt", [&] { return a.Averages() == 30; }},
      {[&] { a.SetHarmonics(-1); }, "Harmonics < 0", [&] { return a.Harmonics() == 10; }},
      {[&] { d.SetRipple(std::numeric_limits<double>::quiet_NaN()); }, "Ripple must be finite",
       [&] { return d.Ripple() == 0.0001; }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MessageOf(cases[i].Set), cases[i].Message);
    EXPECT_TRUE(cases[i].Unchanged());
  }
}

// A stored non-finite value is no value at all: the load is refused with the setter's message and
// the component keeps what it held (the Ripple 0 stream with its 10 zero bytes turned into a NaN).
TEST_F(StoredRangesTest, AStoredNonFiniteValueIsStillRefused) {
  std::string hex = DecimatorRipple0;
  const std::string zero = "0500000000000000000000";
  const size_t at = hex.rfind(zero);
  ASSERT_NE(at, std::string::npos);
  hex.replace(at, zero.size(), "0500000000000000c0ff7f");  // a 10-byte extended NaN
  TSignalDecimator d(nullptr);
  const std::string message = MessageOf([&] { LoadTemplate(d, hex.c_str()); });
  EXPECT_NE(message.find("Ripple must be finite"), std::string::npos) << message;
  EXPECT_EQ(d.Factor(), 2);
  EXPECT_EQ(d.Ripple(), 0.0001);
}
