// Templates (".cfg") hold settings only: a filter leaves its designed taps out, a multi-input
// component its connections, and a template load keeps what the template does not hold. Templates
// written before (with the designed taps and the input items) still load. A stream that announces
// more values than its remaining bytes hold is refused before anything is allocated.

#include "components/SignalAnalyzer.h"
#include "components/SignalProcessing.h"
#include "tests/components/FormulaLines.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Template streams written by the library before templates left designed taps and inputs out
// (SaveTemplateToStream, bytes as hex):
// - a moving-average filter of FirLength 4, designed once (Taps 0.25 x 4 stored);
const char* const OldDesignedFilterTemplate =
    "0d000000545369676e616c46696c746572545046300d545369676e616c46696c74657200064c656e6774680208115361"
    "6d706c696e674672657175656e63790500000000000000fa08401946696c746572732e54656d706c617465732e537472"
    "696e677301002246696c746572732e54656d706c617465732e53747265616d42696e617279446174610a000000001546"
    "696c746572732e54656d706c617465496e64657802ff0c546170732e436f6d706c65780813546170732e436f6e646974"
    "696f6e436865636b090b546170732e4c656e677468020408546170732e54616702000f546170732e4461746156616c75"
    "65730a500000000000000000008040000000000000803f0000000000001643000000410000000000137a470000000000"
    "00000000000000000000000000d03f000000000000d03f000000000000d03f000000000000d03f08557053616d706c65"
    "020107557044656c617902000a446f776e53616d706c65020109446f776e44656c617902000c45787465726e616c5461"
    "707308094669724d6574686f64070966696d57696e646f77094969724d6574686f64070966696d427574746572065769"
    "6e646f77070d777452656374616e67756c617208526573706f6e736507107273744d6f76696e67417665726167650b47"
    "72696444656e736974790210165573654e6f726d616c697a65644672657175656e6379090f4175746f46696c7465724f"
    "7264657209094669724c656e67746802040949676e6f72654174740807576176656c6574070677744861617209576176"
    "656c65745031020009576176656c6574503202000d576176656c65744465636f6d70070f7774417070726f78696d6174"
    "696f6e0000";
// - a filter with ExternalTaps and the taps 0.5, 0.25, 0.125 (rstFIR);
const char* const OldExternalTapsTemplate =
    "0d000000545369676e616c46696c746572545046300d545369676e616c46696c746572001946696c746572732e54656d"
    "706c617465732e537472696e677301002246696c746572732e54656d706c617465732e53747265616d42696e61727944"
    "6174610a000000001546696c746572732e54656d706c617465496e64657802ff0c546170732e436f6d706c6578081354"
    "6170732e436f6e646974696f6e436865636b090b546170732e4c656e677468020308546170732e54616702000f546170"
    "732e4461746156616c7565730a480000000000000000004040000000000000803f000000000000164300000041000000"
    "0000137a47000000000000000000000000000000000000e03f000000000000d03f000000000000c03f08557053616d70"
    "6c65020107557044656c617902000a446f776e53616d706c65020109446f776e44656c617902000c45787465726e616c"
    "5461707309094669724d6574686f64070966696d57696e646f77094969724d6574686f64070966696d42757474657206"
    "57696e646f77070d777452656374616e67756c617208526573706f6e736507067273744649520b4772696444656e7369"
    "74790210165573654e6f726d616c697a65644672657175656e6379090f4175746f46696c7465724f7264657209094669"
    "724c656e67746802010949676e6f72654174740807576176656c6574070677744861617209576176656c657450310200"
    "09576176656c6574503202000d576176656c65744465636f6d70070f7774417070726f78696d6174696f6e0000";
// - a mux whose two input items named the signals "A" and "B".
const char* const OldMuxTemplate =
    "0a000000545369676e616c4d7578545046300a545369676e616c4d7578000c4368616e6e656c436f756e74020206496e"
    "707574730e0105496e707574070141000105496e70757407014200000000";

std::string FromHex(const char* Hex) {
  std::string out;
  for (size_t i = 0; Hex[i] && Hex[i + 1]; i += 2) out += static_cast<char>(std::stoi(std::string(Hex + i, 2), nullptr, 16));
  return out;
}

TMemoryStream StreamOf(const std::string& B) {
  TMemoryStream m;
  m.WriteBuffer(B.data(), static_cast<int>(B.size()));
  m.SetPosition(0);
  return m;
}

std::string SavedTemplate(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveTemplateToStream(m);
  return Contents(m);
}

std::string Saved(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveToStream(m);
  return Contents(m);
}

void LoadTemplate(TZundraComponent& C, const std::string& B) {
  TMemoryStream m = StreamOf(B);
  C.LoadTemplateFromStream(m);
}

bool Holds(const std::string& Image, const std::string& Text) { return Image.find(Text) != std::string::npos; }

// A source of one fixed block at 1000 Hz.
struct TSource : TSignal {
  explicit TSource(std::vector<double> X) : TSignal(nullptr) {
    SetUsesInputs(false);
    Data()->SetIt(false, X);
    SetSamplingFrequency(1000);
  }
};

}  // namespace

// ---- Filter taps in templates ----

TEST(FilterTemplateTest, DesignedTapsStayOutOfTheTemplateExternalTapsGoIn) {
  TSource src({1, 2, 3, 4, 5, 6, 7, 8});
  TSignalFilter designed(nullptr);
  designed.SetInput(&src);
  designed.SetResponse(rstMovingAverage);
  designed.SetFirLength(4);
  designed.Update();
  ASSERT_EQ(designed.Taps()->Length(), 4);
  EXPECT_FALSE(Holds(SavedTemplate(designed), "Taps."));
  EXPECT_TRUE(Holds(Saved(designed), "Taps.DataValues"));  // the component stream keeps them

  TSignalFilter external(nullptr);
  external.SetExternalTaps(true);
  external.Taps()->SetIt(false, {0.5, 0.25, 0.125});
  TSignalFilter loaded(nullptr);
  LoadTemplate(loaded, SavedTemplate(external));
  EXPECT_EQ(RealOf(*loaded.Taps()), std::vector<double>({0.5, 0.25, 0.125}));
}

// A template load into a filter with designed taps: the settings come, the filter's taps are designed
// from them at the next block.
TEST(FilterTemplateTest, TemplateWithoutTapsRedesignsFromItsSettings) {
  TSignalFilter model(nullptr);
  model.SetResponse(rstMovingAverage);
  model.SetFirLength(2);
  TSource src({2, 4, 6, 8});
  TSignalFilter filter(nullptr);
  filter.SetInput(&src);
  LoadTemplate(filter, SavedTemplate(model));
  filter.Update();
  EXPECT_EQ(RealOf(*filter.Taps()), std::vector<double>({0.5, 0.5}));
  EXPECT_EQ(RealOf(*filter.Data()), std::vector<double>({1, 3, 5, 7}));  // (x[k] + x[k-1]) / 2
}

// Templates saved before hold Taps.Length and Taps.DataValues; they load, designed taps are designed
// again from the settings and external taps are kept.
TEST(FilterTemplateTest, TemplatesSavedWithTapsStillLoad) {
  TSource src({4, 8, 12, 16, 20});
  TSignalFilter designed(nullptr);
  designed.SetInput(&src);
  LoadTemplate(designed, FromHex(OldDesignedFilterTemplate));
  EXPECT_EQ(designed.Response(), rstMovingAverage);
  EXPECT_EQ(designed.FirLength(), 4);
  designed.Update();
  EXPECT_EQ(RealOf(*designed.Taps()), std::vector<double>(4, 0.25));
  EXPECT_EQ(RealOf(*designed.Data()), std::vector<double>({1, 3, 6, 10, 14}));
  EXPECT_FALSE(Holds(SavedTemplate(designed), "Taps."));

  TSignalFilter external(nullptr);
  external.SetInput(&src);
  LoadTemplate(external, FromHex(OldExternalTapsTemplate));
  EXPECT_TRUE(external.ExternalTaps());
  EXPECT_EQ(RealOf(*external.Taps()), std::vector<double>({0.5, 0.25, 0.125}));
  external.Update();
  EXPECT_EQ(RealOf(*external.Data()), std::vector<double>({2, 5, 8.5, 12, 15.5}));
}

// A Taps.Length far beyond the bytes that follow (the 708-byte ".cfg" asked for 2 GB, a fuzz input for
// 13 GB) is refused with the library's exception before the vector is sized, and the filter stays as
// it was.
TEST(FilterTemplateTest, TapsLengthBeyondTheStreamIsRefusedBeforeAllocation) {
  const std::string old = FromHex(OldDesignedFilterTemplate);
  const std::string field = std::string("\x0bTaps.Length\x02\x04", 14);
  const size_t at = old.find(field);
  ASSERT_NE(at, std::string::npos);
  for (const int32_t length : {1000, 1 << 28, 1638660096, 2147483647}) {
    std::string patched = old;
    std::string value = std::string("\x0bTaps.Length\x04", 13) + std::string(4, '\0');
    std::memcpy(value.data() + 13, &length, 4);
    patched.replace(at, field.size(), value);
    for (const bool asTemplate : {true, false}) {
      TSignalFilter filter(nullptr);
      filter.Taps()->SetIt(false, {1, 2});
      const std::string before = Saved(filter);
      TMemoryStream m = StreamOf(patched);
      try {
        if (asTemplate)
          filter.LoadTemplateFromStream(m);
        else
          filter.LoadFromStream(m);
        ADD_FAILURE() << length << " loaded";
      } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.Message()).find("Invalid stream format"), std::string::npos) << e.Message();
      }
      EXPECT_EQ(Saved(filter), before) << length;
    }
  }
}

// A damaged file says which file and which property: the Taps.Length above, refused from a file, as
// a template and as a whole component. Before, the message was "Invalid stream format" alone.
TEST(FilterTemplateTest, ARefusedFileNamesTheFileAndTheProperty) {
  const std::string old = FromHex(OldDesignedFilterTemplate);
  const std::string field = std::string("\x0bTaps.Length\x02\x04", 14);
  const size_t at = old.find(field);
  ASSERT_NE(at, std::string::npos);
  std::string patched = old;
  std::string value = std::string("\x0bTaps.Length\x04", 13) + std::string(4, '\0');
  const int32_t length = 1 << 28;
  std::memcpy(value.data() + 13, &length, 4);
  patched.replace(at, field.size(), value);
  TempFolder dir;
  const std::string file = dir.File("lp.cfg");
  std::ofstream(file, std::ios::binary) << patched;
  for (const bool asTemplate : {true, false}) {
    SCOPED_TRACE(asTemplate);
    TSignalFilter filter(nullptr);
    const std::string before = Saved(filter);
    try {
      if (asTemplate)
        filter.LoadTemplateFromFile(file);
      else
        filter.LoadFromFile(file);
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.Message()), file + ": Error reading Taps.Length: Invalid stream format");
    }
    EXPECT_EQ(Saved(filter), before);
  }
}

// ---- Multi-input components and their templates ----

namespace {

struct TMultiInputCase {
  const char* Name;
  std::function<std::unique_ptr<TAnalysis>()> Make;
};

std::unique_ptr<TAnalysis> MakeGeneratorWithInputLine() {
  auto gen = std::make_unique<TSignalGenerator>(nullptr);
  gen->Sounds()->AddTemplate("Input");
  gen->Sounds()->Template()->Add(Fn(funInput0));
  return gen;
}

}  // namespace

// "Load settings..." of the editor windows: a component loads the template it saved and pulls again
// with the same inputs.
TEST(MultiInputTemplateTest, OwnTemplateKeepsTheInputs) {
  const std::vector<TMultiInputCase> cases = {
      {"TSignalAnalyzer", [] { return std::make_unique<TSignalAnalyzer>(nullptr); }},
      {"TSignalMux", [] { return std::make_unique<TSignalMux>(nullptr); }},
      {"TSignalGenerator", MakeGeneratorWithInputLine},
  };
  for (const TMultiInputCase& c : cases) {
    TSource a({1, 2, 3, 4}), b({5, 6, 7, 8});
    std::unique_ptr<TAnalysis> component = c.Make();
    component->Inputs()->Add()->SetInput(&a);
    component->Inputs()->Add()->SetInput(&b);
    ASSERT_NO_THROW(component->Update()) << c.Name;
    const std::string cfg = SavedTemplate(*component);
    EXPECT_FALSE(Holds(cfg, "Inputs")) << c.Name;
    LoadTemplate(*component, cfg);
    ASSERT_EQ(component->Inputs()->Count(), 2) << c.Name;
    EXPECT_EQ(component->Inputs()->Items(0)->Input(), &a) << c.Name;
    EXPECT_EQ(component->Inputs()->Items(1)->Input(), &b) << c.Name;
    EXPECT_EQ(MessageOf([&] { component->Update(); }), "") << c.Name;
  }
}

// A template written before, whose input items name other signals, leaves the connections alone; so
// does AssignTemplate, the way a component list propagates its first item's settings.
TEST(MultiInputTemplateTest, TemplatesWithInputItemsKeepTheConnections) {
  TSource x({1, 2}), y({3, 4});
  TSignalMux mux(nullptr);
  mux.Inputs()->Add()->SetInput(&x);
  mux.Inputs()->Add()->SetInput(&y);
  LoadTemplate(mux, FromHex(OldMuxTemplate));
  ASSERT_EQ(mux.Inputs()->Count(), 2);
  EXPECT_EQ(mux.Inputs()->Items(0)->Input(), &x);
  EXPECT_EQ(mux.Inputs()->Items(1)->Input(), &y);
  mux.Update();
  EXPECT_EQ(RealOf(*mux.Data()), std::vector<double>({1, 3, 2, 4}));

  TSignalMux other(nullptr);
  other.Inputs()->Add()->SetInput(&y);
  other.AssignTemplate(&mux);
  ASSERT_EQ(other.Inputs()->Count(), 1);
  EXPECT_EQ(other.Inputs()->Items(0)->Input(), &y);
}

// Outside template mode the connections are streamed and assigned as before.
TEST(MultiInputTemplateTest, AssignCopiesTheInputs) {
  TSource x({1, 2}), y({3, 4});
  TSignalMux mux(nullptr);
  mux.Inputs()->Add()->SetInput(&x);
  mux.Inputs()->Add()->SetInput(&y);
  EXPECT_TRUE(Holds(Saved(mux), "Inputs"));
  TSignalMux copy(nullptr);
  copy.Assign(&mux);
  EXPECT_EQ(copy.Inputs()->Count(), 2);
}
