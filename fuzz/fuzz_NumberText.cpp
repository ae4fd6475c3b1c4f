// Feeds arbitrary text to the number parsers: StrToVal, StrToSample, StrToCplx, StrToFloat and the
// Try forms, and ExtractSample / ExtractCplx over the fields of a line. The first byte picks the
// decimal separator and the field delimiter; the rest is the text. A parser answers a value or
// raises EConvertError; the Try forms agree with the raising ones; the field readers always move on.
// What parses formats, parses again and formats again to the same text.

#include "core/ScalarMath.h"
#include "fuzz/FuzzSupport.h"
#include "platform/vcl/FloatText.h"

#include <string>

namespace {

const char* const Delimiters[] = {";", ",", " ", "\t", "i", "ab"};

// Parse, format, parse, format: the two texts agree.
template <class Parse, class Format>
void RoundTrip(const std::string& Text, Parse&& ParseText, Format&& FormatValue) {
  auto value = ParseText(Text);
  const std::string first = FormatValue(value);
  try {
    value = ParseText(first);
  } catch (const EConvertError&) {
    std::fprintf(stderr, "'%s' does not parse again\n", first.c_str());
    __builtin_trap();
  }
  FUZZ_CHECK(FormatValue(value) == first);
}

double Val(const std::string& S) { return StrToVal(S); }
double Sample(const std::string& S) { return StrToSample(S); }
TCplx Cplx(const std::string& S) {
  TCplx z;
  StrToCplx(S, z);
  return z;
}
std::string General(double X) { return SampleToStr(X, 0); }
std::string CplxText(const TCplx& Z) { return CplxToStr(Z, 0); }

void Parsers(const std::string& Text) {
  try {
    RoundTrip(Text, Val, General);
  } catch (const EConvertError&) {
  }
  try {
    RoundTrip(Text, Sample, General);
  } catch (const EConvertError&) {
  }
  try {
    RoundTrip(Text, Cplx, CplxText);
  } catch (const EConvertError&) {
  }
  double tried = 0;
  const bool ok = TryStrToFloat(Text, tried);
  try {
    const double raised = StrToFloat(Text);
    FUZZ_CHECK(ok && (raised == tried || (raised != raised && tried != tried)));
    if (!IsInfinite(raised)) {
      double again = 0;
      FUZZ_CHECK(TryStrToFloat(FloatToStrGeneral(raised, 15, 0), again));
      FUZZ_CHECK(FloatToStrGeneral(again, 15, 0) == FloatToStrGeneral(raised, 15, 0));
    }
  } catch (const EConvertError&) {
    FUZZ_CHECK(!ok);
  }
  double other = 0;
  TryTextToFloat(Text, other, DecimalSeparator == '.' ? ',' : '.');
}

// Every field of the line; each call moves past at least one character.
template <class Extract, class Format>
std::string Fields(const std::string& Line, const std::string& Delimiter, Extract&& Next, Format&& FormatValue) {
  std::string joined;
  int pos = 1;
  while (pos <= static_cast<int>(Line.size())) {
    const int before = pos;
    const auto value = Next(Line, pos, Delimiter);
    FUZZ_CHECK(pos > before);
    if (!joined.empty()) joined += Delimiter;
    joined += FormatValue(value);
  }
  return joined;
}

void FieldReaders(const std::string& Text, const std::string& Delimiter) {
  for (int kind = 0; kind < 2; ++kind) {
    try {
      std::string first = kind == 0 ? Fields(Text, Delimiter, ExtractSample, General)
                                    : Fields(Text, Delimiter, ExtractCplx, CplxText);
      // A delimiter that a number's text can hold ("i" of a complex value) cannot round-trip.
      if (Delimiter == "i" || Delimiter == "ab") continue;
      const std::string second = kind == 0 ? Fields(first, Delimiter, ExtractSample, General)
                                           : Fields(first, Delimiter, ExtractCplx, CplxText);
      FUZZ_CHECK(second == first);
    } catch (const EConvertError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  DecimalSeparator = (Data[0] & 1) ? ',' : '.';
  const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  Parsers(text);
  const std::string delimiter = Delimiters[(Data[0] >> 1) % (sizeof Delimiters / sizeof *Delimiters)];
  if (!(delimiter == "," && DecimalSeparator == ',')) FieldReaders(text, delimiter);
  DecimalSeparator = '.';
  return 0;
}
