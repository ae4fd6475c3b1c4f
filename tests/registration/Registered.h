#pragma once
// The check of a registration test program: each looked-up name with whether it is registered.
// The program prints the names that are not and fails when there is one.

#include "platform/vcl/Classes.h"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

struct TLookUp {
  const char* Name;
  std::function<bool()> Found;
};

// Whether List holds an entry whose class (ClassOf of the entry) is named Name.
template <class List, class ClassOf>
bool Listed(const List& Entries, std::string_view Name, ClassOf Of) {
  for (const auto& e : Entries)
    if (Of(e)->Name == Name) return true;
  return false;
}

inline int ReportMissing(const std::vector<TLookUp>& LookUps) {
  int missing = 0;
  for (const TLookUp& l : LookUps) {
    if (l.Found()) continue;
    std::printf("not registered: %s\n", l.Name);
    ++missing;
  }
  return missing == 0 ? 0 : 1;
}
