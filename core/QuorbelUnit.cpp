// The unit's shared state: the pools of vectors and matrices with their lock, and the unit's start-up
// and shut-down as explicit steps. C++ runs static constructors and destructors in no unit order and
// cannot raise from a destructor at exit, so the state lives on the heap, made by QuorbelInitialize (on
// first use of a pool) and destroyed by QuorbelFinalize, which can then raise the leak message.

#include "core/Quorbel.h"
#include "core/QuorbelReport.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

bool DetectLeaks = false;

namespace {

// Members are destroyed in reverse order: the pooled matrices first, then the vectors, the report
// object, the lock.
struct TQuorbelUnit {
  TPoolLock Lock;
  TQuorbelReport Report;
  TObjectPool<TVec> Vecs{"VecCache"};
  TObjectPool<TZundra> Zundras{"ZundraCache"};
};

// Guards only the making and unmaking of the state; the pools have their own lock.
std::mutex StartLock;
std::atomic<TQuorbelUnit*> TheUnit{nullptr};

TQuorbelUnit& Unit() {
  TQuorbelUnit* unit = TheUnit.load(std::memory_order_acquire);
  if (unit != nullptr) return *unit;
  QuorbelInitialize();
  return *TheUnit.load(std::memory_order_acquire);
}

std::string LeakMessage(const TQuorbelUnit& Unit) {
  const auto message = [](int Count, const char* Class) {
    return "Memory leak detected. " + std::to_string(Count) + " calls to CreateIt for " + Class +
           " do not have a matching FreeIt!";
  };
  if (Unit.Vecs.UsedCount() > 0) return message(Unit.Vecs.UsedCount(), "TVec");
  if (Unit.Zundras.UsedCount() > 0) return message(Unit.Zundras.UsedCount(), "TZundra");
  return "";
}

// Shuts the unit down when the process ends; nothing can be raised then, so a leak goes to stderr.
struct TExitShutDown {
  ~TExitShutDown() {
    try {
      QuorbelFinalize();
    } catch (const Exception& E) {
      std::fprintf(stderr, "%s\n", E.Message().c_str());
    } catch (...) {
    }
  }
} ExitShutDown;

}  // namespace

void QuorbelInitialize() {
  std::lock_guard<std::mutex> guard(StartLock);
  if (TheUnit.load(std::memory_order_acquire) != nullptr) return;
  auto unit = std::make_unique<TQuorbelUnit>();
  // No objects in either pool: CreateIt makes fresh ones and FreeIt destroys them.
  unit->Vecs.Resize(0, 0);
  unit->Zundras.Resize(0, 0);
  TheUnit.store(unit.release(), std::memory_order_release);
}

void QuorbelFinalize() {
  std::unique_ptr<TQuorbelUnit> unit;
  {
    std::lock_guard<std::mutex> guard(StartLock);
    unit.reset(TheUnit.exchange(nullptr, std::memory_order_acq_rel));
  }
  if (unit == nullptr) return;
  const std::string leak = DetectLeaks ? LeakMessage(*unit) : std::string();
  unit.reset();
  if (!leak.empty()) ERaise(leak);
}

TPoolLock& PoolLock() { return Unit().Lock; }
TObjectPool<TVec>& VecCache() { return Unit().Vecs; }
TObjectPool<TZundra>& ZundraCache() { return Unit().Zundras; }
TQuorbelReport& QuorbelReport() { return Unit().Report; }

void CreateIt(TVec*& V) { PoolTake(VecCache(), PoolLock(), V); }
void CreateIt(TVec*& V1, TVec*& V2) { PoolTake(VecCache(), PoolLock(), V1, V2); }
void CreateIt(TVec*& V1, TVec*& V2, TVec*& V3) { PoolTake(VecCache(), PoolLock(), V1, V2, V3); }
void CreateIt(TVec*& V1, TVec*& V2, TVec*& V3, TVec*& V4) { PoolTake(VecCache(), PoolLock(), V1, V2, V3, V4); }

void FreeIt(TVec*& V) { PoolGive(VecCache(), PoolLock(), V); }
void FreeIt(TVec*& V1, TVec*& V2) { PoolGive(VecCache(), PoolLock(), V1, V2); }
void FreeIt(TVec*& V1, TVec*& V2, TVec*& V3) { PoolGive(VecCache(), PoolLock(), V1, V2, V3); }
void FreeIt(TVec*& V1, TVec*& V2, TVec*& V3, TVec*& V4) { PoolGive(VecCache(), PoolLock(), V1, V2, V3, V4); }

void SetVecCacheSize(int Count, int Elements) { VecCache().Resize(Count, Elements); }

void CreateIt(TZundra*& M) { PoolTake(ZundraCache(), PoolLock(), M); }
void CreateIt(TZundra*& M1, TZundra*& M2) { PoolTake(ZundraCache(), PoolLock(), M1, M2); }
void CreateIt(TZundra*& M1, TZundra*& M2, TZundra*& M3) { PoolTake(ZundraCache(), PoolLock(), M1, M2, M3); }
void CreateIt(TZundra*& M1, TZundra*& M2, TZundra*& M3, TZundra*& M4) {
  PoolTake(ZundraCache(), PoolLock(), M1, M2, M3, M4);
}

void FreeIt(TZundra*& M) { PoolGive(ZundraCache(), PoolLock(), M); }
void FreeIt(TZundra*& M1, TZundra*& M2) { PoolGive(ZundraCache(), PoolLock(), M1, M2); }
void FreeIt(TZundra*& M1, TZundra*& M2, TZundra*& M3) { PoolGive(ZundraCache(), PoolLock(), M1, M2, M3); }
void FreeIt(TZundra*& M1, TZundra*& M2, TZundra*& M3, TZundra*& M4) {
  PoolGive(ZundraCache(), PoolLock(), M1, M2, M3, M4);
}

void SetZundraCacheSize(int Count, int Elements) { ZundraCache().Resize(Count, Elements); }
