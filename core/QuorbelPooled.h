#pragma once
// A temporary vector or matrix from the pool for the duration of a scope: CreateIt on entry, FreeIt on
// every way out. For the library's own sources.

#include "core/Quorbel.h"

template <class T>
class TPooled {
public:
  TPooled() { CreateIt(FObj); }
  ~TPooled() {
    // A reset that fails must not escape a destructor; the object is back in the pool either way.
    try {
      FreeIt(FObj);
    } catch (...) {
    }
  }
  TPooled(const TPooled&) = delete;
  TPooled& operator=(const TPooled&) = delete;
  T* operator->() const { return FObj; }
  T* Get() const { return FObj; }

private:
  T* FObj = nullptr;
};
