// Feeds arbitrary text to the string list's readers: SetText, SetDelimitedText (delimiter and quote
// from the first byte), SetCommaText and LoadFromStream. Each takes any text; what it read writes,
// reads again and writes again to the same text and the same strings.

#include "fuzz/FuzzSupport.h"
#include "platform/vcl/Strings.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> StringsOf(const TStringList& L) {
  std::vector<std::string> s;
  for (int i = 0; i < L.Count(); ++i) s.push_back(L.Strings(i));
  return s;
}

// Reads Text with Set, writes it with Get; reading that again gives the same strings and text.
template <class Set, class Get>
void RoundTrip(const std::string& Text, Set&& SetText, Get&& GetText) {
  TStringList first, second;
  SetText(first, Text);
  const std::string written = GetText(first);
  MustNotRaise([&] { SetText(second, written); });
  FUZZ_CHECK(GetText(second) == written);
  FUZZ_CHECK(StringsOf(second) == StringsOf(first));
}

const char Delimiters[] = {',', ';', ' ', '\t', '|', 'a', '"', '\''};
const char Quotes[] = {'"', '\'', '|', ','};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const char delimiter = Delimiters[Data[0] % 8];
  const char quote = Quotes[(Data[0] >> 3) % 4];
  try {
    RoundTrip(
        text, [](TStringList& L, const std::string& T) { L.SetText(T); }, [](TStringList& L) { return L.Text(); });
    RoundTrip(
        text, [](TStringList& L, const std::string& T) { L.SetCommaText(T); },
        [](TStringList& L) { return L.CommaText(); });
    if (delimiter != quote)
      RoundTrip(
          text,
          [&](TStringList& L, const std::string& T) {
            L.SetDelimiter(delimiter);
            L.SetQuoteChar(quote);
            L.SetDelimitedText(T);
          },
          [](TStringList& L) { return L.DelimitedText(); });
    RoundTrip(
        text,
        [](TStringList& L, const std::string& T) {
          TMemoryStream s = StreamOf(T);
          L.LoadFromStream(s);
        },
        [](TStringList& L) {
          TMemoryStream s;
          L.SaveToStream(s);
          return Contents(s);
        });
  } catch (const Exception&) {
  }
  return 0;
}
