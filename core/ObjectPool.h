#pragma once
// The pool of temporary objects behind CreateIt/FreeIt, one template for vectors and matrices.
//
// A pool holds a fixed number of pre-sized objects, hands them out in slot order and takes them back
// reset; when the slots run out it compacts, and when every slot is taken it falls back to objects made
// outside the pool (slot -1), which FreeIt destroys. One re-entrant lock guards both pools: PoolTake and
// PoolGive hold it for the whole call and release it on every path. Resize runs without it.
//
// What a pooled class T offers the pool:
//   int  PoolSlot() const;  void SetPoolSlot(int Slot);   -1 for an object made outside the pool
//   void PoolPreset(int Elements);   new slot object: size it once so it keeps that capacity
//   void PoolReset();                object given back: back to the state of a fresh one (may raise)
//   static void SetPoolElements(int Elements);   publishes the preset size (VecCacheElements, ...)
//
// Choices: a failing resize raises before anything is destroyed (the pool stays whole and
// usable); a CreateIt that fails part-way gives back what it took; a FreeIt that fails on one object
// still returns the others and then raises the first failure.

#include "core/ScalarMath.h"
#include "platform/vcl/SyncObjs.h"

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

// The pools' lock: the platform's re-entrant critical section.
using TPoolLock = TCriticalSection;

// One slot of a pool (TCacheVec for vectors, TCacheZundra for matrices).
template <class T>
struct TCacheItem {
  T* Obj = nullptr;
  bool Used = false;
};

template <class T>
class TObjectPool {
public:
  // CacheName prefixes the "<CacheName>[i] = Used" message of Resize.
  explicit TObjectPool(const char* CacheName) : FCacheName(CacheName) {}
  ~TObjectPool() { Clear(); }
  TObjectPool(const TObjectPool&) = delete;
  TObjectPool& operator=(const TObjectPool&) = delete;

  int Capacity() const { return static_cast<int>(FCache.size()); }
  int Next() const { return FNext; }
  int UsedCount() const { return FUsedCount; }
  const TCacheItem<T>& Slot(int i) const { return FCache.at(static_cast<size_t>(i)); }

  // Hands out one object: the next slot, else a compacted free slot, else a new unpooled object.
  // The caller holds the lock.
  T* Take() {
    if (FNext >= Capacity()) {
      if (FUsedCount >= Capacity()) return new T();
      Compact();
    }
    TCacheItem<T>& item = FCache[static_cast<size_t>(FNext)];
    item.Used = true;
    ++FNext;
    ++FUsedCount;
    return item.Obj;
  }

  // Takes an object back and nils the caller's variable: an unpooled one is destroyed, a pooled one
  // reset and its slot freed (also when the reset raises, which then propagates). The caller holds the lock.
  void Give(T*& Obj) {
    if (Obj == nullptr) return;
    T* obj = Obj;
    Obj = nullptr;
    const int slot = obj->PoolSlot();
    if (slot < 0 || slot >= Capacity() || FCache[static_cast<size_t>(slot)].Obj != obj) {
      delete obj;
      return;
    }
    if (!FCache[static_cast<size_t>(slot)].Used) return;  // given back twice: the counts stay right
    std::exception_ptr failure;
    try {
      obj->PoolReset();
    } catch (...) {
      failure = std::current_exception();
    }
    FCache[static_cast<size_t>(slot)].Used = false;
    if (slot == FNext - 1) --FNext;
    --FUsedCount;
    if (failure) std::rethrow_exception(failure);
  }

  // Re-sizes the pool to Count objects pre-sized with Elements. Raises "<CacheName>[i] = Used" for the
  // first taken slot before anything is destroyed. Runs without the lock, while no other thread uses it.
  void Resize(int Count, int Elements) {
    if (Count < 0) ERaise("Count < 0");
    for (size_t i = 0; i < FCache.size(); ++i)
      if (FCache[i].Used) ERaise(FCacheName + "[" + std::to_string(i) + "] = Used");
    Clear();
    T::SetPoolElements(Elements);
    FCache.resize(static_cast<size_t>(Count));
    FScratch.resize(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) {
      T* obj = new T();
      try {
        obj->PoolPreset(Elements);
      } catch (...) {
        delete obj;
        FCache.resize(static_cast<size_t>(i));
        FScratch.resize(static_cast<size_t>(i));
        throw;
      }
      obj->SetPoolSlot(i);
      FCache[static_cast<size_t>(i)] = TCacheItem<T>{obj, false};
    }
  }

  // Destroys every pooled object, taken or not (shut-down), and leaves a pool of capacity 0.
  void Clear() {
    for (TCacheItem<T>& item : FCache) delete item.Obj;
    FCache.clear();
    FScratch.clear();
    FNext = 0;
    FUsedCount = 0;
  }

private:
  // Used slots move to the front in their order, unused ones to the back in reverse order.
  void Compact() {
    FScratch = FCache;
    const size_t n = FCache.size();
    size_t front = 0, back = n;
    for (const TCacheItem<T>& item : FScratch) {
      if (item.Used) {
        item.Obj->SetPoolSlot(static_cast<int>(front));
        FCache[front++] = item;
      } else {
        item.Obj->SetPoolSlot(static_cast<int>(--back));
        FCache[back] = item;
      }
    }
    FNext = static_cast<int>(front);
    FUsedCount = static_cast<int>(front);
  }

  std::string FCacheName;
  std::vector<TCacheItem<T>> FCache;
  std::vector<TCacheItem<T>> FScratch;
  int FNext = 0;
  int FUsedCount = 0;
};

// Scope guard of the pool lock.
class TPoolLockGuard {
public:
  explicit TPoolLockGuard(TPoolLock& Lock) : FLock(Lock) { FLock.Enter(); }
  ~TPoolLockGuard() { FLock.Leave(); }
  TPoolLockGuard(const TPoolLockGuard&) = delete;
  TPoolLockGuard& operator=(const TPoolLockGuard&) = delete;

private:
  TPoolLock& FLock;
};

// CreateIt for any number of objects, first argument first. On a failure the objects already taken
// go back and every variable stays nil.
template <class T, class... V>
void PoolTake(TObjectPool<T>& Pool, TPoolLock& Lock, V*&... Objs) {
  static_assert((std::is_same_v<T, V> && ...));
  TPoolLockGuard guard(Lock);
  T** slots[] = {&Objs...};
  size_t taken = 0;
  try {
    for (; taken < sizeof...(Objs); ++taken) *slots[taken] = Pool.Take();
  } catch (...) {
    while (taken > 0) {
      try {
        Pool.Give(*slots[--taken]);
      } catch (...) {
      }
    }
    throw;
  }
}

// FreeIt for any number of objects, last argument first; each variable becomes nil. Every object is
// returned even when one fails; the first failure is raised afterwards.
template <class T, class... V>
void PoolGive(TObjectPool<T>& Pool, TPoolLock& Lock, V*&... Objs) {
  static_assert((std::is_same_v<T, V> && ...));
  TPoolLockGuard guard(Lock);
  T** slots[] = {&Objs...};
  std::exception_ptr failure;
  for (size_t i = sizeof...(Objs); i > 0; --i) {
    try {
      Pool.Give(*slots[i - 1]);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}
