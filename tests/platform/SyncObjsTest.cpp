/*
 * Checks that TCriticalSection is a recursive lock owned by the thread that entered it.
 * Enter/Acquire and Leave/Release nest, and both an extra Leave and a Leave from another thread
 * raise Exception. It works with std::lock_guard, and four threads increment one counter under it.
 */
#include "platform/vcl/SyncObjs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(TCriticalSection, IsReentrantForItsOwner) {
  TCriticalSection cs;
  cs.Enter();
  cs.Acquire();
  cs.Release();
  cs.Leave();
  EXPECT_THROW(cs.Leave(), Exception);
}

TEST(TCriticalSection, LeaveFromAnotherThreadRaises) {
  TCriticalSection cs;
  cs.Enter();
  bool raised = false;
  std::thread([&] {
    try {
      cs.Leave();
    } catch (const Exception&) {
      raised = true;
    }
  }).join();
  EXPECT_TRUE(raised);
  cs.Leave();
}

TEST(TCriticalSection, SerialisesThreads) {
  TCriticalSection cs;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        std::lock_guard<TCriticalSection> guard(cs);
        cs.Enter();  // nested entry on the same thread must not deadlock
        ++counter;
        cs.Leave();
      }
    });
  for (auto& th : threads) th.join();
  // Four threads of 10000 increments each; an update lost to a race would leave less.
  EXPECT_EQ(counter, 40000);
}
