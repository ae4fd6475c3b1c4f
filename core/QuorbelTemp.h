#pragma once
// A pooled temporary vector that goes back to the pool on every path (CreateIt/FreeIt in one object).
// Internal to the vector units.

#include "core/Quorbel.h"

class TTempVec {
public:
  TTempVec() { CreateIt(FVec); }
  ~TTempVec() { FreeIt(FVec); }
  TTempVec(const TTempVec&) = delete;
  TTempVec& operator=(const TTempVec&) = delete;
  TVec* operator->() const { return FVec; }
  TVec* Get() const { return FVec; }

private:
  TVec* FVec = nullptr;
};
