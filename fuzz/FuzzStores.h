#pragma once
// A template store over a record list of Int32 values, in the shape of the band, filter and formula
// lists; shared by the store and file fuzz targets. Include it from one source file per program.

#include "components/Wavoras.h"

#include <cstdint>

// A record list of Int32 values in the shape of the band, filter and formula lists.
class TFuzzList : public TStreamedList {
  ZUNDRA_CLASS(TFuzzList, TStreamedList)
public:
  TFuzzList() = default;
  ~TFuzzList() override { Clear(); }
  void Delete(int Index) override {
    delete static_cast<int32_t*>(Items(Index));
    TList::Delete(Index);
  }
  void SaveToStream(TStream& S) override {
    const int32_t n = Count();
    S.WriteBuffer(&n, 4);
    for (int i = 0; i < n; ++i) S.WriteBuffer(Items(i), 4);
  }
  void LoadFromStream(TStream& S) override {
    Clear();
    int32_t n = 0;
    S.ReadBuffer(&n, 4);
    if (n < 0 || n > (S.Size() - S.Position()) / 4) throw EReadError("Invalid stream format");
    for (int i = 0; i < n; ++i) {
      int32_t v = 0;
      S.ReadBuffer(&v, 4);
      TList::Add(new int32_t(v));
    }
  }
};

class TFuzzTemplates : public TStreamTemplates {
  ZUNDRA_CLASS(TFuzzTemplates, TStreamTemplates)
public:
  TFuzzTemplates() : TStreamTemplates(nullptr) { SetTemplate(&FList); }

private:
  TFuzzList FList;
};

ZUNDRA_PUBLISH(TFuzzList) {}
ZUNDRA_PUBLISH(TFuzzTemplates) {}
