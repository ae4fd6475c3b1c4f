#pragma once
// The start-up registration of unit WavorasTee: TSpectrumChart and TSignalChart by name;
// TSpectrumMarkTool, TSignalMarkTool and TAxisScaleTool in the tool gallery
// (platform/vcl/UnitRegistration.h). Each header of the unit includes it, so including any of them
// is enough for these classes to be found.

#include "platform/vcl/UnitRegistration.h"

ZUNDRA_REGISTERING_UNIT(WavorasTee)
