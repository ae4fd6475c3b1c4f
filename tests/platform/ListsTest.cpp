/*
 * Exercises TList, a list of untyped pointers: adding, inserting, removing, moving and sorting,
 * the EListError raised for indices outside the list, and a descendant that owns and frees its
 * items. Positions are checked by pointer identity, so equal values at different addresses stay
 * distinct.
 */
#include "platform/vcl/Lists.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Answers a minus b: negative, zero or positive as the first value is below, equal to or above the
// second. The values sorted with it lie in 0..9.
int CompareInts(void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); }

// The mark list's comparison: 1 when greater, 0 when equal, -1 otherwise (so NaN is "less" than all,
// itself included): not an order, and the sort must still stay inside the list.
int CompareDoubles(void* a, void* b) {
  const double x = *static_cast<double*>(a), y = *static_cast<double*>(b);
  // Trace: x = NaN, y = 2 gives -1, and x = 2, y = NaN also gives -1, so each of the pair counts
  // as less than the other.
  return x > y ? 1 : (x == y ? 0 : -1);
}

}  // namespace

TEST(TList, AddInsertDeleteRemove) {
  int a = 1, b = 2, c = 3;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&c), 1);
  // Inserting at 1 shifts c to index 2, giving a, b, c.
  list.Insert(1, &b);
  list.Insert(3, &a);  // Count is a valid insert position
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[1], &b);
  EXPECT_EQ(list.IndexOf(&a), 0);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.Remove(&a), 0);  // first occurrence only
  // After the removal the list is b, c, a, so the second a now sits at 2.
  EXPECT_EQ(list.IndexOf(&a), 2);
  EXPECT_EQ(list.Remove(nullptr), -1);
  // SetItems turns b, c, a into c, c, a, and Delete(1) leaves c, a.
  list.SetItems(0, &c);
  list.Delete(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0), &c);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Every failing call names its index in the message and leaves the single item in place.
TEST(TList, IndexErrorsCarryThePlatformMessage) {
  int a = 0;
  TList list;
  list.Add(&a);
  ExpectRaise<EListError>([&] { (void)list.Items(1); }, "List index out of bounds (1)");
  ExpectRaise<EListError>([&] { (void)list[-1]; }, "List index out of bounds (-1)");
  ExpectRaise<EListError>([&] { list.SetItems(5, &a); }, "List index out of bounds (5)");
  ExpectRaise<EListError>([&] { list.Delete(1); }, "List index out of bounds (1)");
  // Insert accepts positions up to Count, which is 1 here, so 2 is the first one refused.
  ExpectRaise<EListError>([&] { list.Insert(2, &a); }, "List index out of bounds (2)");
  EXPECT_EQ(list.Count(), 1);
}

TEST(TList, SortOrdersByTheComparison) {
  std::vector<int> values{5, 3, 9, 1, 3, 7, 0, 8, 2, 6, 4};
  TList list;
  for (int& v : values) list.Add(&v);
  // Eleven values with 3 twice. Only neighbour order and the count are checked, so ties may land
  // either way.
  list.Sort(CompareInts);
  for (int i = 1; i < list.Count(); ++i)
    EXPECT_LE(*static_cast<int*>(list[i - 1]), *static_cast<int*>(list[i]));
  EXPECT_EQ(list.Count(), static_cast<int>(values.size()));
}

TEST(TList, SortWithNaNKeysStaysInBoundsAndKeepsEveryItem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values{nan, 2, nan, nan, 1, nan, 3, nan};
  // Each pass swaps a different element into the middle slot, index 4 of 8, so every value, NaN or
  // not, starts there once.
  for (size_t pivotCase = 0; pivotCase < values.size(); ++pivotCase) {
    std::vector<double> v = values;
    std::swap(v[pivotCase], v[v.size() / 2]);
    TList list;
    for (double& d : v) list.Add(&d);
    list.Sort(CompareDoubles);
    std::vector<void*> seen;
    for (int i = 0; i < list.Count(); ++i) seen.push_back(list[i]);
    // Sorting the pointers and finding no duplicates among eight of them shows each added item
    // came back exactly once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), v.size());
  }
}

namespace {
// A list that owns its items hides Delete and overrides Clear, as descendants do.
class TOwningList : public TList {
public:
  // Clear resolves to the override here, so the destructor frees every int still held.
  ~TOwningList() override { Clear(); }
  void Delete(int Index) {
    // Items raises on a bad index before anything is freed.
    delete static_cast<int*>(Items(Index));
    TList::Delete(Index);
  }
  void Clear() override {
    // Walks from the end so each Delete removes the last slot and the indices still to visit stay
    // valid.
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
  }
};
}  // namespace

TEST(TList, DescendantsOwnTheirItemsThroughClear) {
  TOwningList list;
  list.Add(new int(1));
  list.Add(new int(2));
  list.Delete(0);
  EXPECT_EQ(*static_cast<int*>(list[0]), 2);
  // The destructor clears; the leak checker of the sanitizer build catches a miss.
}

TEST(TList, MoveShiftsTheItemsBetween) {
  int v[4] = {0, 1, 2, 3};
  TList list;
  for (int& x : v) list.Add(&x);
  list.Move(3, 0);  // 3 0 1 2
  list.Move(1, 2);  // 3 1 0 2
  const std::vector<int*> want = {&v[3], &v[1], &v[0], &v[2]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], want[static_cast<size_t>(i)]) << "at " << i;
  // Unlike Insert, Move refuses Count itself: 4 is out of bounds for four items.
  ExpectRaise<EListError>([&] { list.Move(0, 4); }, "List index out of bounds (4)");
  ExpectRaise<EListError>([&] { list.Move(-1, 0); }, "List index out of bounds (-1)");
  // The refused moves left the order as it was.
  EXPECT_EQ(list[0], &v[3]);
}
