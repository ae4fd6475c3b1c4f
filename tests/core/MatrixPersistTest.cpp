// The matrix's published properties inside a component stream.

#include "core/Quorbel.h"
#include "platform/vcl/ComponentStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A component that publishes a matrix it owns.
class TZundraHolder : public TComponent {
  // Registers the holder with the class system under its own name and parent type, as TZundra is
  // registered elsewhere, so the streaming routines below can recognise it.
  ZUNDRA_CLASS(TZundraHolder, TComponent)
public:
  explicit TZundraHolder(TComponent* AOwner) : TComponent(AOwner) {}
  // Returns the owned matrix without giving up ownership; the matrix is created with the holder,
  // so this pointer is not null for the holder's lifetime.
  TZundra* Data() const { return FData.get(); }

private:
  // The default member initializer gives every holder its own matrix from construction, so a
  // freshly made target already has a matrix to receive the streamed settings.
  std::unique_ptr<TZundra> FData = std::make_unique<TZundra>();
};

}  // namespace

// Publishes the owned matrix as the single property Data, which is the route by which the matrix's
// own published settings travel through the stream in the round-trip test.
ZUNDRA_PUBLISH(TZundraHolder) { P.Prop("Data", &TZundraHolder::Data); }

TEST(MatrixPersistence, PublishedPropertiesInTheirOrder) {
  std::vector<std::string> names;
  // The expected list is compared in order, so reordering or adding a published property of
  // TZundra makes this test fail even if the set of names is unchanged.
  for (const TPropInfo* p : GetPropList(&TZundra::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"AutoZundraType", "Balance", "ConditionCheck", "Complex", "Cols",
                                             "ConditionNumber", "Caption", "EigGenType", "RefineSolution", "Rows",
                                             "SuperDiag", "SubDiag", "TriangleForm", "TriangleUnit", "Tag"}));
  TZundra m;
  EXPECT_EQ(m.ClassName(), "TZundra");
  EXPECT_TRUE(m.InheritsFrom<TZundra1>());
}

TEST(MatrixPersistence, SettingsRoundTripThroughAComponentStream) {
  TZundraHolder source(nullptr);
  source.SetName("Holder");
  TZundra* s = source.Data();
  // Three rows, two columns, complex values; these shape values must survive the round trip
  // together with the complex flag.
  s->Size(3, 2, true);
  s->SetAutoZundraType(true);
  s->SetBalance(btPerm);
  s->SetConditionNumber(cnNormInf);
  s->SetEigGenType(etBAz);
  s->SetTriangleForm(tfLower);
  s->SetTriangleUnit(true);
  s->SetSuperDiag(2);
  s->SetSubDiag(1);
  s->SetCaption("system");
  s->SetTag(-4);
  TMemoryStream stream;
  WriteComponent(stream, source);

  TZundraHolder target(nullptr);
  // Rewinds to the start, since WriteComponent leaves the position at the end of what it wrote and
  // ReadComponent reads from the current position.
  stream.SetPosition(0);
  ReadComponent(stream, &target);
  const TZundra* t = target.Data();
  // Complex is read before the shape, so Cols counts complex values.
  EXPECT_TRUE(t->Complex());
  EXPECT_EQ(t->Rows(), 3);
  EXPECT_EQ(t->Cols(), 2);
  EXPECT_TRUE(t->AutoZundraType());
  EXPECT_EQ(t->Balance(), btPerm);
  EXPECT_EQ(t->ConditionNumber(), cnNormInf);
  EXPECT_EQ(t->EigGenType(), etBAz);
  EXPECT_EQ(t->TriangleForm(), tfLower);
  EXPECT_TRUE(t->TriangleUnit());
  EXPECT_EQ(t->SuperDiag(), 2);
  EXPECT_EQ(t->SubDiag(), 1);
  EXPECT_EQ(t->Caption(), "system");
  EXPECT_EQ(t->Tag(), -4);
  // Copies the raw stream bytes into a string to search them as text; finding "tfLower" shows the
  // triangle form is stored by its enumerator name.
  const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  EXPECT_NE(bytes.find("tfLower"), std::string::npos);
}
