// The band analysis of the spectrum analyzer: its template store.

#include "components/SpectrumBands.h"

ZUNDRA_PUBLISH(TSpectrumBandsAnalyzer) {}

TSpectrumBandsAnalyzer::TSpectrumBandsAnalyzer(TSpectrumAnalyzer* Analyzer)
    : TStreamTemplates(nullptr), FAnalyzer(Analyzer), FBands(new TStreamedList) {
  SetTemplate(FBands);
}

TSpectrumBandsAnalyzer::~TSpectrumBandsAnalyzer() {
  SetTemplate(nullptr);
  delete FBands;
}
