// The pool of temporary vectors: taking and returning, compaction, reset, exhaustion, sizing, threads.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reaches the generator flags that the random draws set, to see the pool's reset clear them.
struct RandFlags : TVec {
  static void Set(TVec* V) {
    V->*(&RandFlags::FRandUniInit) = true;
    V->*(&RandFlags::FRandGausInit) = true;
  }
};

// A pool of Count vectors of Elements values for the test, back to the start-up state after it.
class PoolTest : public ::testing::Test {
protected:
  void Size(int Count, int Elements) { SetVecCacheSize(Count, Elements); }
  void TearDown() override { SetVecCacheSize(0, 0); }
};

}  // namespace

TEST_F(PoolTest, EmptyPoolMakesAndDestroysFreshVectors) {
  Size(0, 0);
  TVec *a = nullptr, *b = nullptr;
  CreateIt(a, b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->PoolSlot(), -1);
  EXPECT_EQ(VecCache().UsedCount(), 0);
  a->SetLength(10);  // ASan reports it if FreeIt leaks or double-frees
  FreeIt(a, b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(PoolTest, SizingPresetsTheCapacityOfEveryVector) {
  Size(2, 100);
  EXPECT_EQ(VecCacheElements, 100);
  EXPECT_EQ(VecCache().Capacity(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(VecCache().Slot(i).Obj->PoolSlot(), i);
    EXPECT_EQ(VecCache().Slot(i).Obj->ActualLength(), 100);
    EXPECT_EQ(VecCache().Slot(i).Obj->Length(), 0);
  }
  // The minimum capacity holds for every vector, half of it for complex ones.
  TVec v;
  v.SetLength(3);
  EXPECT_EQ(v.ActualLength(), 100);
  TVec c;
  c.Size(3, true);
  EXPECT_EQ(c.ActualLength(), 50);
  // Within the preset a Resize keeps the block.
  v.SetIt(false, {1, 2, 3});
  const double* block = v.Values();
  v.Resize(90, true);
  EXPECT_EQ(v.Values(), block);
  EXPECT_EQ(v[2], 3.0);
  EXPECT_EQ(v[89], 0.0);
}

TEST_F(PoolTest, ExhaustedPoolFallsBackToUnpooledVectors) {
  Size(2, 8);
  TVec *a, *b, *c;
  CreateIt(a, b, c);
  EXPECT_EQ(a->PoolSlot(), 0);
  EXPECT_EQ(b->PoolSlot(), 1);
  EXPECT_EQ(c->PoolSlot(), -1);
  EXPECT_EQ(VecCache().UsedCount(), 2);
  FreeIt(c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(VecCache().UsedCount(), 2);
  FreeIt(a, b);
  EXPECT_EQ(VecCache().UsedCount(), 0);
  EXPECT_EQ(VecCache().Next(), 0);
}

TEST_F(PoolTest, CompactionMovesTakenSlotsToTheFront) {
  Size(3, 4);
  TVec *a, *b, *c;
  CreateIt(a, b, c);
  TVec* first = a;
  FreeIt(a);
  EXPECT_EQ(VecCache().Next(), 3);
  EXPECT_EQ(VecCache().UsedCount(), 2);
  TVec* d;
  CreateIt(d);
  EXPECT_EQ(d, first);  // the freed vector, from the last slot
  EXPECT_EQ(b->PoolSlot(), 0);
  EXPECT_EQ(c->PoolSlot(), 1);
  EXPECT_EQ(d->PoolSlot(), 2);
  EXPECT_EQ(VecCache().Slot(0).Obj, b);
  EXPECT_EQ(VecCache().Slot(2).Obj, d);
  EXPECT_EQ(VecCache().Next(), 3);
  EXPECT_EQ(VecCache().UsedCount(), 3);
  FreeIt(b, c, d);
  EXPECT_EQ(VecCache().UsedCount(), 0);
}

TEST_F(PoolTest, CompactionPutsFreeSlotsAtTheBackInReverseOrder) {
  Size(4, 2);
  TVec *a, *b, *c, *d;
  CreateIt(a, b, c, d);
  TVec *firstA = a, *firstC = c;
  FreeIt(a);
  FreeIt(c);
  TVec* e;
  CreateIt(e);  // taken: b, d at the front; free: a last, c before it
  EXPECT_EQ(VecCache().Slot(0).Obj, b);
  EXPECT_EQ(VecCache().Slot(1).Obj, d);
  EXPECT_EQ(VecCache().Slot(2).Obj, e);
  EXPECT_EQ(e, firstC);
  EXPECT_EQ(VecCache().Slot(3).Obj, firstA);
  EXPECT_EQ(firstA->PoolSlot(), 3);
  FreeIt(b, d, e);
}

TEST_F(PoolTest, FreeItReturnsTheLastArgumentFirstAndSkipsNil) {
  Size(3, 2);
  TVec *a, *b;
  CreateIt(a, b);
  TVec* none = nullptr;
  FreeIt(a, none, b);
  // Stack order: b's slot was just below Next, then a's, so Next falls back to 0.
  EXPECT_EQ(VecCache().Next(), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  CreateIt(a, b);
  FreeIt(b, a);  // a first this time: its slot is not just below Next
  EXPECT_EQ(VecCache().Next(), 1);
  EXPECT_EQ(VecCache().UsedCount(), 0);
}

TEST_F(PoolTest, ReturnedVectorIsResetButKeepsTagAndStorage) {
  Size(1, 16);
  TVec* v;
  CreateIt(v);
  int calls = 0;
  v->OnSetLength = [&](TObject*) { ++calls; };
  v->Size(5, true);
  v->SetCaption("work");
  v->SetConditionCheck(false);
  v->SetTag(42);
  v->SetSubRange(1, 2);
  RandFlags::Set(v);
  TVec* kept = v;
  const int callsBefore = calls;
  FreeIt(v);
  EXPECT_EQ(calls, callsBefore);  // the borrower's handler is gone before the reset
  CreateIt(v);
  ASSERT_EQ(v, kept);
  EXPECT_FALSE(v->Complex());
  EXPECT_EQ(v->Length(), 0);
  EXPECT_FALSE(v->IsSubRange());
  EXPECT_TRUE(v->ConditionCheck());
  EXPECT_EQ(v->Caption(), "");
  EXPECT_FALSE(v->RandUniInitialized());
  EXPECT_FALSE(v->RandGausInitialized());
  EXPECT_FALSE(static_cast<bool>(v->OnSetLength));
  EXPECT_EQ(v->Tag(), 42);
  EXPECT_EQ(v->ActualLength(), 16);
  v->SetLength(3);
  EXPECT_EQ(calls, callsBefore);
  FreeIt(v);
}

TEST_F(PoolTest, ResizingWhileAVectorIsTakenRaisesAndLosesNothing) {
  Size(3, 4);
  TVec *a, *b;
  CreateIt(a, b);
  EXPECT_EQ(MessageOf([] { SetVecCacheSize(5, 8); }), "VecCache[0] = Used");
  FreeIt(a);
  EXPECT_EQ(MessageOf([] { SetVecCacheSize(5, 8); }), "VecCache[1] = Used");
  // The pool is whole: its vectors are alive and it keeps working.
  EXPECT_EQ(VecCache().Capacity(), 3);
  EXPECT_EQ(VecCacheElements, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VecCache().Slot(i).Obj->PoolSlot(), i);
  b->SetLength(4);
  TVec *c, *d;
  CreateIt(c, d);
  EXPECT_NE(c, b);
  EXPECT_NE(d, b);
  FreeIt(b, c, d);
  SetVecCacheSize(5, 8);
  EXPECT_EQ(VecCache().Capacity(), 5);
  EXPECT_EQ(MessageOf([] { SetVecCacheSize(-1, 0); }), "Count < 0");
}

TEST_F(PoolTest, AVectorGivenBackTwiceDoesNotUpsetTheCounts) {
  Size(2, 2);
  TVec *a, *b;
  CreateIt(a, b);
  TVec* again = a;
  FreeIt(a);
  FreeIt(again);
  EXPECT_EQ(VecCache().UsedCount(), 1);
  FreeIt(b);
  EXPECT_EQ(VecCache().UsedCount(), 0);
}

TEST_F(PoolTest, TakenVectorsAreDistinct) {
  Size(3, 2);
  TVec *v[8];
  CreateIt(v[0], v[1], v[2], v[3]);
  CreateIt(v[4], v[5], v[6], v[7]);
  std::set<TVec*> distinct(std::begin(v), std::end(v));
  EXPECT_EQ(distinct.size(), 8u);
  FreeIt(v[4], v[5], v[6], v[7]);
  FreeIt(v[0], v[1], v[2], v[3]);
  EXPECT_EQ(VecCache().UsedCount(), 0);
}

// Runs again under ThreadSanitizer (./build.sh tsan): the lock must cover every pool change.
TEST_F(PoolTest, ThreadsTakeAndReturnConcurrently) {
  Size(6, 32);
  auto work = [](int seed) {
    for (int round = 0; round < 300; ++round) {
      TVec *a, *b, *c, *d;
      CreateIt(a, b);
      CreateIt(c, d);
      for (TVec* v : {a, b, c, d}) {
        v->SetLength(8 + (seed + round) % 40);
        v->Values()[0] = seed;
      }
      FreeIt(c, d);
      TVec* e;
      CreateIt(e);
      e->SetLength(3);
      FreeIt(a, b);
      FreeIt(e);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(VecCache().UsedCount(), 0);
  std::set<TVec*> slots;
  for (int i = 0; i < VecCache().Capacity(); ++i) {
    EXPECT_FALSE(VecCache().Slot(i).Used);
    EXPECT_EQ(VecCache().Slot(i).Obj->PoolSlot(), i);
    slots.insert(VecCache().Slot(i).Obj);
  }
  EXPECT_EQ(slots.size(), 6u);
}

// Leaves one pooled vector taken and ends the process.
[[noreturn]] static void LeakOnePooledVectorAndExit() {
  DetectLeaks = true;
  SetVecCacheSize(1, 4);
  TVec *v, *outside;
  CreateIt(v, outside);  // the second one comes from outside the pool: not counted
  FreeIt(outside);
  std::exit(0);
}

TEST(PoolShutDown, LeakCheckReportsVectorsStillTaken) {
  EXPECT_EXIT(LeakOnePooledVectorAndExit(), ::testing::ExitedWithCode(0),
              "^Memory leak detected\\. 1 calls to CreateIt for TVec do not have a matching FreeIt!\n$");
}
