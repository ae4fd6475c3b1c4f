// Lengths a vector cannot hold, set through the published properties of components (their Length
// and the Length of their published vectors: Data, Amplt, Phase, Taps, ...), are refused with the
// library's exception naming the property and the limit, and change nothing.

#include "components/SignalAnalyzer.h"
#include "components/SignalProcessing.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/vcl/TypInfo.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every published integer property named Length of Instance and of its published vectors, with the
// path it is reached by ("Taps.Length").
struct TLengthProp {
  std::string Path;
  TPersistent* Owner;
};

std::vector<TLengthProp> LengthProps(TPersistent& Instance) {
  std::vector<TLengthProp> out;
  if (IsPublishedProp(Instance, "Length")) out.push_back({"Length", &Instance});
  for (const TPropInfo* p : GetPropList(Instance.ClassType())) {
    if (p->Kind != tkClass) continue;
    if (auto* vec = dynamic_cast<TVecs*>(GetObjectProp(Instance, *p))) out.push_back({p->Name + ".Length", vec});
  }
  return out;
}

}  // namespace

TEST(LengthLimitTest, PublishedLengthsBeyondTheLimitAreRefused) {
  const std::vector<std::function<std::unique_ptr<TComponent>()>> makers = {
      [] { return std::make_unique<TSignal>(nullptr); },
      [] { return std::make_unique<TSpectrum>(nullptr); },
      [] { return std::make_unique<TSignalFilter>(nullptr); },
      [] { return std::make_unique<TSignalGenerator>(nullptr); },
      [] { return std::make_unique<TSignalMux>(nullptr); },
      [] { return std::make_unique<TSignalAnalyzer>(nullptr); },
      [] { return std::make_unique<TSpectrumAnalyzer>(nullptr); },
  };
  for (const auto& make : makers) {
    std::unique_ptr<TComponent> component = make();
    for (const TLengthProp& prop : LengthProps(*component)) {
      for (const int64_t n : {(int64_t{1} << 30) + 1, int64_t{2147483647}}) {
        const int64_t before = GetOrdProp(*prop.Owner, "Length");
        const std::string message = MessageOf([&] { SetOrdProp(*prop.Owner, "Length", n); });
        EXPECT_EQ(message, "Length > 2^30 not supported") << component->ClassName() << "." << prop.Path << " " << n;
        EXPECT_EQ(GetOrdProp(*prop.Owner, "Length"), before) << component->ClassName() << "." << prop.Path;
      }
    }
  }
}
