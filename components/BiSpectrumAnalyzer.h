#pragma once
#include "components/SpectrumAnalyzer.h"
