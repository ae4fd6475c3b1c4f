// The vector's published properties inside a component stream.

#include "core/Quorbel.h"
#include "platform/vcl/ComponentStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A component that publishes a vector it owns, as the signal components publish their data.
class TVecHolder : public TComponent {
  ZUNDRA_CLASS(TVecHolder, TComponent)
public:
  explicit TVecHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TVec* Data() const { return FData.get(); }

private:
  std::unique_ptr<TVec> FData = std::make_unique<TVec>();
};

}  // namespace

ZUNDRA_PUBLISH(TVecHolder) { P.Prop("Data", &TVecHolder::Data); }

TEST(VectorPersistence, PublishedPropertiesInTheirOrder) {
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(&TVec::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Complex", "ConditionCheck", "Caption", "Length", "Tag"}));
  TVec v;
  EXPECT_EQ(v.ClassName(), "TVec");
  EXPECT_TRUE(v.InheritsFrom<TVecs>());
}

TEST(VectorPersistence, SettingsRoundTripThroughAComponentStream) {
  TVecHolder source(nullptr);
  source.SetName("Holder");
  source.Data()->Size(3, true);
  source.Data()->SetCaption("spectrum");
  source.Data()->SetConditionCheck(false);
  source.Data()->SetTag(-12);
  TMemoryStream stream;
  WriteComponent(stream, source);

  TVecHolder target(nullptr);
  int events = 0;
  target.Data()->OnSetLength = [&](TObject*) { ++events; };
  stream.SetPosition(0);
  ReadComponent(stream, &target);
  // Complex is read before Length, so the length counts complex values.
  EXPECT_TRUE(target.Data()->Complex());
  EXPECT_EQ(target.Data()->Length(), 3);
  EXPECT_EQ(target.Data()->Caption(), "spectrum");
  EXPECT_FALSE(target.Data()->ConditionCheck());
  EXPECT_EQ(target.Data()->Tag(), -12);
  EXPECT_EQ(events, 2);
}

TEST(VectorPersistence, DefaultValuedPropertiesAreWrittenToo) {
  // No property has a declared default: a fresh vector writes them all but the empty caption, which
  // the stream leaves out as it does every empty string.
  TVecHolder source(nullptr);
  source.SetName("Holder");
  TMemoryStream stream;
  WriteComponent(stream, source);
  const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  for (const char* name : {"Data.Complex", "Data.ConditionCheck", "Data.Length", "Data.Tag"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  EXPECT_LT(bytes.find("Data.Complex"), bytes.find("Data.Length"));
}
