// Start-up and shut-down of the unit: pools empty after start-up, the leak check of shut-down, and the
// release of everything in every case.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Every test ends with a unit that is up again and leak checks off.
class QuorbelUnit : public ::testing::Test {
protected:
  void TearDown() override {
    DetectLeaks = false;
    QuorbelInitialize();
  }
};

}  // namespace

TEST_F(QuorbelUnit, StartUpLeavesBothPoolsEmpty) {
  QuorbelFinalize();
  QuorbelInitialize();
  QuorbelInitialize();  // a second start-up changes nothing
  EXPECT_EQ(VecCache().Capacity(), 0);
  EXPECT_EQ(ZundraCache().Capacity(), 0);
  EXPECT_EQ(VecCacheElements, 0);
  EXPECT_EQ(ZundraCacheElements, 0);
  TVec* v = nullptr;
  TZundra* m = nullptr;
  CreateIt(v);
  CreateIt(m);
  EXPECT_EQ(v->PoolSlot(), -1);
  EXPECT_EQ(m->PoolSlot(), -1);
  FreeIt(m);
  FreeIt(v);
}

TEST_F(QuorbelUnit, ShutDownReportsTakenVectorsFirstAndStillReleasesEverything) {
  SetVecCacheSize(2, 8);
  SetZundraCacheSize(1, 2);
  TVec *a = nullptr, *b = nullptr;
  TZundra* m = nullptr;
  CreateIt(a, b);
  CreateIt(m);
  DetectLeaks = true;
  // The pooled objects go with the pools: a, b and m must not be used after this.
  EXPECT_EQ(MessageOf(QuorbelFinalize),
            "Memory leak detected. 2 calls to CreateIt for TVec do not have a matching FreeIt!");
  QuorbelFinalize();  // already down: nothing to do
  // The next use starts the unit again with empty pools.
  EXPECT_EQ(VecCache().Capacity(), 0);
  EXPECT_EQ(ZundraCache().UsedCount(), 0);
}

TEST_F(QuorbelUnit, ShutDownReportsTakenMatrices) {
  SetZundraCacheSize(2, 0);
  TZundra* m = nullptr;
  CreateIt(m);
  DetectLeaks = true;
  EXPECT_EQ(MessageOf(QuorbelFinalize),
            "Memory leak detected. 1 calls to CreateIt for TZundra do not have a matching FreeIt!");
}

TEST_F(QuorbelUnit, ShutDownRaisesNothingWithoutTheLeakCheck) {
  SetVecCacheSize(1, 0);
  SetZundraCacheSize(1, 0);
  TVec* v = nullptr;
  TZundra* m = nullptr;
  CreateIt(v);
  CreateIt(m);
  DetectLeaks = false;
  EXPECT_EQ(MessageOf(QuorbelFinalize), "");
}

TEST_F(QuorbelUnit, ObjectsMadeOutsideThePoolAreNotCounted) {
  TVec* v = nullptr;
  CreateIt(v);  // the pools hold no objects: a fresh vector
  DetectLeaks = true;
  EXPECT_EQ(MessageOf(QuorbelFinalize), "");
  delete v;
}
