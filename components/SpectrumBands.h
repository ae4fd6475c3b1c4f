#pragma once
// The band analysis that every spectrum analyzer owns (published as `Bands`): a template store of
// band lists (code in SpectrumBands.cpp).
//
// Choices:
// - The working list is a plain TStreamedList for now: the band records and their RMS computation
//   are not built yet, so Update (the store's Template.Update) changes nothing.

#include "components/WavorasStores.h"

class TSpectrumAnalyzer;

// Template store of the analyzer's bands; creates and frees its working list.
// Published (inherited): Templates, TemplateIndex, TemplateName, Template.
class TSpectrumBandsAnalyzer : public TStreamTemplates {
  ZUNDRA_CLASS(TSpectrumBandsAnalyzer, TStreamTemplates)

public:
  explicit TSpectrumBandsAnalyzer(TSpectrumAnalyzer* Analyzer);
  ~TSpectrumBandsAnalyzer() override;

  TSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }

private:
  TSpectrumAnalyzer* FAnalyzer;
  TStreamedList* FBands;
};
