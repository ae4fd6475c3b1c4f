/*
 * Turns doubles into text and text into doubles without reading the C locale. Every digit string
 * comes from ToSignificant, which takes correctly rounded digits from std::to_chars. FixedParts
 * builds fixed-point digits from it, and FloatToStrGeneral picks a fixed or scientific layout.
 * FormatFloat splits a format into sections, and Tokenize and Analyse turn one section into tokens
 * and a Layout that RenderSection fills with digits. TryTextToFloat rebuilds its input as
 * '.'-separated scientific text for std::from_chars. DecimalSeparator and ThousandSeparator are
 * read at each call.
 */
#include "platform/vcl/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int MaxShownDigits = 15;  // significant digits a double carries reliably
constexpr int MaxFixedIntDigits = 18;  // beyond this a fixed format gives way to the general one

// Text for NaN and the infinities, or empty for a finite value.
std::string NonFiniteText(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  return {};
}

// A positive value as 0.d1d2d3... times 10^Exp, rounded to Count significant digits.
struct DecimalDigits {
  std::string Digits;
  int Exp = 0;
};

// The leading digits of the largest Double, 1.797693134862315708...E308.
constexpr std::string_view MaxDoubleDigits = "179769313486231570814527";
// Exponent of the largest double in the 0.d form, since its digits begin 1.79...E308.
constexpr int MaxDoubleExp = 309;

// Count significant digits of Abs, rounded to nearest, and the decimal exponent of the first (0.d x
// 10^Exp). Digits that round up past the largest Double are cut instead (1.79769313486231E308 at 15
// digits, not ...232E308), so the text of a finite value never reads back as infinite.
DecimalDigits ToSignificant(double Abs, int Count) {
  char buf[64];
  // Count - 1 places after the point in scientific form give Count significant digits; 1234.56
  // with Count 3 gives "1.23e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, Abs, std::chars_format::scientific, Count - 1);
  DecimalDigits d;
  const char* p = buf;
  // Collects the mantissa digits, skipping the point and stopping at 'e', so "1.23e+03" gives
  // Digits "123".
  for (; p != res.ptr && *p != 'e'; ++p)
    if (*p != '.') d.Digits += *p;
  int e = 0;
  // std::from_chars does not accept a leading '+', so it is skipped, while a '-' is left for
  // from_chars to read.
  if (p != res.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, e);
  // The text means d.dd x 10^e, and the 0.d form needs one more, so 1.23e+03 gives Exp 4 (0.123 x
  // 10^4).
  d.Exp = e + 1;
  // Only a value with exponent 309 can have rounded above the largest double, and comparing digit
  // strings of equal length orders them numerically.
  if (d.Exp == MaxDoubleExp && d.Digits.size() <= MaxDoubleDigits.size() &&
      d.Digits > MaxDoubleDigits.substr(0, d.Digits.size()))
    d.Digits = MaxDoubleDigits.substr(0, d.Digits.size());
  return d;
}

// A negative count gives an empty string, so callers can pass differences unchecked.
std::string Zeros(int N) { return std::string(static_cast<size_t>(std::max(N, 0)), '0'); }

// Left-pads the decimal text of N with zeros to MinDigits; callers pass exponents as absolute
// values.
std::string Padded(int N, int MinDigits) {
  std::string s = std::to_string(N);
  return Zeros(MinDigits - static_cast<int>(s.size())) + s;
}

// The integer digits (no leading zeros, empty for zero) and exactly Decimals fraction digits of a
// non-negative value, at most MaxShownDigits of them significant.
void FixedParts(double Abs, int Decimals, std::string& IntPart, std::string& FracPart) {
  IntPart.clear();
  FracPart.clear();
  // Zero has no significant digits for ToSignificant to find, so it is handled apart.
  if (Abs == 0) {
    FracPart = Zeros(Decimals);
    return;
  }
  DecimalDigits d = ToSignificant(Abs, MaxShownDigits);
  // With more than 15 integer digits the places after the 15th are zero-filled (Exp 21 gives 15
  // digits, then 6 zeros), and the fraction is all zeros.
  if (d.Exp > MaxShownDigits) {
    IntPart = d.Digits + Zeros(d.Exp - MaxShownDigits);
    FracPart = Zeros(Decimals);
    return;
  }
  // Keeps integer and fraction digits within 15 significant ones: 123.456 with 20 decimals has Exp
  // 3, so 12 places are computed and the other 8 become zeros below.
  int places = std::min(Decimals, MaxShownDigits - d.Exp);
  std::vector<char> buf(static_cast<size_t>(places) + 40);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Abs, std::chars_format::fixed, places);
  std::string text(buf.data(), res.ptr);
  size_t point = text.find('.');
  IntPart = text.substr(0, point);
  if (point != std::string::npos) FracPart = text.substr(point + 1);
  FracPart += Zeros(Decimals - places);
  size_t first = IntPart.find_first_not_of('0');
  // to_chars writes "0" before the point for values below 1; it is dropped so that an empty
  // IntPart means zero.
  IntPart = first == std::string::npos ? std::string() : IntPart.substr(first);
}

// ---- Format strings ----

enum TokenKind { tkDigit, tkPoint, tkComma, tkExp, tkLiteral };

struct Token {
  TokenKind Kind;
  bool Required = false;  // '0' rather than '#'
  bool ExpPlus = false;   // "E+": the exponent always carries a sign
  int ExpDigits = 0;
  std::string Text;       // literal text, or the exponent letter
};

// Quoted text becomes one literal without its quotes, and an unclosed quote runs to the end. Once
// an exponent is seen, '0', '#', '.' and ',' are literal. A second '.' is dropped.
std::vector<Token> Tokenize(const std::string& Section) {
  std::vector<Token> tokens;
  bool seenPoint = false, seenExp = false;
  for (size_t i = 0; i < Section.size(); ++i) {
    char c = Section[i];
    if (c == '"' || c == '\'') {
      size_t close = Section.find(c, i + 1);
      if (close == std::string::npos) close = Section.size();
      tokens.push_back({tkLiteral, false, false, 0, Section.substr(i + 1, close - i - 1)});
      i = close;
    } else if ((c == '0' || c == '#') && !seenExp) {
      tokens.push_back({tkDigit, c == '0', false, 0, {}});
    } else if (c == '.' && !seenExp) {
      if (!seenPoint) tokens.push_back({tkPoint, false, false, 0, {}});
      seenPoint = true;
    } else if (c == ',' && !seenExp) {
      tokens.push_back({tkComma, false, false, 0, {}});
    } else if ((c == 'E' || c == 'e') && !seenExp && i + 1 < Section.size() &&
               (Section[i + 1] == '+' || Section[i + 1] == '-')) {
      Token t{tkExp, false, Section[i + 1] == '+', 0, std::string(1, c)};
      i += 1;
      while (i + 1 < Section.size() && Section[i + 1] == '0') {
        ++t.ExpDigits;
        ++i;
      }
      // Further '0's are still consumed, but at most four exponent digits are padded.
      t.ExpDigits = std::min(t.ExpDigits, 4);
      tokens.push_back(t);
      seenExp = true;
    } else {
      tokens.push_back({tkLiteral, false, false, 0, std::string(1, c)});
    }
  }
  return tokens;
}

// IntRequired counts the integer places from the first '0' rightwards, and FracRequired is the
// place of the last '0' after the point, so "#0.0#" gives IntPlaces 2, IntRequired 1, FracPlaces 2
// and FracRequired 1.
struct Layout {
  int IntPlaces = 0, IntRequired = 0, FracPlaces = 0, FracRequired = 0;
  bool Thousands = false, Scientific = false;
};

Layout Analyse(const std::vector<Token>& Tokens) {
  Layout l;
  bool afterPoint = false;
  int firstRequired = -1;
  for (const Token& t : Tokens) {
    switch (t.Kind) {
      case tkDigit:
        if (afterPoint) {
          ++l.FracPlaces;
          if (t.Required) l.FracRequired = l.FracPlaces;
        } else {
          if (t.Required && firstRequired < 0) firstRequired = l.IntPlaces;
          ++l.IntPlaces;
        }
        break;
      case tkPoint: afterPoint = true; break;
      // Commas after the point do not group.
      case tkComma: if (!afterPoint) l.Thousands = true; break;
      case tkExp: l.Scientific = true; break;
      case tkLiteral: break;
    }
  }
  if (firstRequired >= 0) l.IntRequired = l.IntPlaces - firstRequired;
  return l;
}

// Drops trailing zeros only while more than Keep digits remain.
std::string TrimTrailingZeros(std::string Frac, int Keep) {
  while (static_cast<int>(Frac.size()) > Keep && Frac.back() == '0') Frac.pop_back();
  return Frac;
}

// Writes a non-negative value with one section; NonZero tells whether any shown digit is not 0.
std::string RenderSection(const std::string& Section, double Abs, bool& NonZero) {
  const std::vector<Token> tokens = Tokenize(Section);
  const Layout l = Analyse(tokens);
  std::string intDigits, fracDigits;
  int exponent = 0;
  // Takes intCount + FracPlaces significant digits and shifts the exponent by the integer places:
  // "##0.0E+0" with 1234.56 gives digits "1235", exponent 4 - 3 = 1, and "123.5E+1".
  if (l.Scientific) {
    int intCount = std::max(1, l.IntPlaces);
    int count = intCount + l.FracPlaces;
    std::string digits = Zeros(count);
    if (Abs != 0) {
      DecimalDigits d = ToSignificant(Abs, std::min(count, MaxShownDigits));
      // Digits beyond the 15 significant ones are written as zeros.
      digits = d.Digits + Zeros(count - static_cast<int>(d.Digits.size()));
      exponent = d.Exp - intCount;
    }
    intDigits = digits.substr(0, intCount);
    size_t first = intDigits.find_first_not_of('0');
    intDigits = first == std::string::npos ? std::string() : intDigits.substr(first);
    fracDigits = digits.substr(intCount);
    NonZero = Abs != 0;
  } else {
    FixedParts(Abs, l.FracPlaces, intDigits, fracDigits);
    NonZero = !intDigits.empty() || fracDigits.find_first_not_of('0') != std::string::npos;
  }
  // Pads to the required integer places so that each '0' placeholder gets a digit.
  intDigits = Zeros(l.IntRequired - static_cast<int>(intDigits.size())) + intDigits;
  fracDigits = TrimTrailingZeros(fracDigits, l.FracRequired);

  const int len = static_cast<int>(intDigits.size());
  // A negative offset means more digits than placeholders; a positive one leaves the leading '#'
  // places empty.
  const int offset = l.IntPlaces - len;  // placeholders left of the first digit
  std::string out;
  auto emitDigit = [&](int pos) {
    // A separator goes before each digit that has a multiple of three digits after it, so
    // "1234567" becomes "1,234,567".
    if (l.Thousands && pos > 0 && (len - pos) % 3 == 0) out += ThousandSeparator;
    out += intDigits[static_cast<size_t>(pos)];
  };
  auto emitAllDigits = [&] {
    for (int pos = 0; pos < len; ++pos) emitDigit(pos);
  };
  int intIndex = 0, fracIndex = 0;
  bool afterPoint = false;
  for (const Token& t : tokens) {
    switch (t.Kind) {
      case tkDigit:
        if (afterPoint) {
          if (fracIndex < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<size_t>(fracIndex)];
          ++fracIndex;
        } else {
          if (intIndex == 0)  // digits beyond the placeholders go in front
            for (int pos = 0; pos < -offset; ++pos) emitDigit(pos);
          int pos = intIndex - offset;
          if (pos >= 0) emitDigit(pos);
          ++intIndex;
        }
        break;
      case tkPoint:
        // A section with no integer placeholders writes its integer digits at the point.
        if (l.IntPlaces == 0) emitAllDigits();
        // The separator is written only when fraction digits survived trimming, so "0.##" with 5
        // gives "5".
        if (!fracDigits.empty()) out += DecimalSeparator;
        afterPoint = true;
        break;
      case tkExp:
        out += t.Text;
        // A negative exponent always shows '-', while '+' appears only for E+ or e+.
        if (exponent < 0) out += '-';
        else if (t.ExpPlus) out += '+';
        out += Padded(std::abs(exponent), t.ExpDigits);
        break;
      case tkLiteral: out += t.Text; break;
      case tkComma: break;
    }
  }
  return out;
}

// Splits at each ';' outside quotes into at most three sections. Quotes stay in the section text
// for Tokenize, and anything after a third ';' is ignored.
std::vector<std::string> SplitSections(const std::string& Format) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : Format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      if (sections.size() == 3) break;
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FloatToStrGeneral(double Value, int Precision, int Digits) {
  std::string special = NonFiniteText(Value);
  if (!special.empty()) return special;
  if (Value == 0) return "0";
  // An out-of-range precision or exponent width is clamped, not rejected.
  Precision = std::clamp(Precision, 1, 17);
  Digits = std::clamp(Digits, 0, 4);
  DecimalDigits d = ToSignificant(std::fabs(Value), Precision);
  // At least one digit stays for the leading digit of the scientific form.
  d.Digits = TrimTrailingZeros(d.Digits, 1);
  const int count = static_cast<int>(d.Digits.size());
  std::string out = Value < 0 ? "-" : "";
  if (d.Exp <= Precision && d.Exp >= -4) {
    if (d.Exp <= 0) {
      out += '0';
      out += DecimalSeparator;
      out += Zeros(-d.Exp) + d.Digits;
    } else if (count <= d.Exp) {
      out += d.Digits + Zeros(d.Exp - count);
    } else {
      out += d.Digits.substr(0, static_cast<size_t>(d.Exp));
      out += DecimalSeparator;
      out += d.Digits.substr(static_cast<size_t>(d.Exp));
    }
  } else {
    out += d.Digits[0];
    if (count > 1) {
      out += DecimalSeparator;
      out += d.Digits.substr(1);
    }
    int e = d.Exp - 1;
    out += 'E';
    if (e < 0) out += '-';
    out += Padded(std::abs(e), Digits);
  }
  return out;
}

// Picks a section by sign, renders the magnitude, then sets the sign. A negative section writes no
// minus of its own. A value that shows only zeros uses the zero section, or keeps its text without
// a minus.
std::string FormatFloat(const std::string& Format, double Value) {
  std::string special = NonFiniteText(Value);
  if (!special.empty()) return special;
  if (Format.empty()) return FloatToStrGeneral(Value, 15, 0);
  const std::vector<std::string> sections = SplitSections(Format);
  const bool negative = Value < 0;
  const double magnitude = std::fabs(Value);
  // An empty negative section counts as absent, so the first section is used and a minus is
  // prepended.
  const bool ownNegative = negative && sections.size() >= 2 && !sections[1].empty();
  const std::string& section = ownNegative ? sections[1] : sections[0];
  if (section.empty()) return FloatToStrGeneral(Value, 15, 0);
  // A fixed layout for a value with more than 18 integer digits gives way to the general format.
  if (magnitude != 0 && !Analyse(Tokenize(section)).Scientific &&
      ToSignificant(magnitude, MaxShownDigits).Exp > MaxFixedIntDigits)
    return FloatToStrGeneral(Value, 15, 0);
  bool nonZero = false;
  std::string text = RenderSection(section, magnitude, nonZero);
  if (!nonZero) {
    // The zero section is rendered for 0 itself, so all its digits are zeros.
    if (sections.size() >= 3 && !sections[2].empty()) return RenderSection(sections[2], 0.0, nonZero);
    return text;
  }
  return (negative && !ownNegative ? "-" : "") + text;
}

// Scans the text by hand with the given separator, then rebuilds it with '.' for std::from_chars,
// so the C locale plays no part.
bool TryTextToFloat(const std::string& S, double& Value, char Separator) {
  size_t i = 0, n = S.size();
  while (i < n && IsBlank(S[i])) ++i;
  while (n > i && IsBlank(S[n - 1])) --n;
  bool negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  std::string intDigits, fracDigits;
  while (i < n && IsDigit(S[i])) intDigits += S[i++];
  if (i < n && S[i] == Separator) {
    ++i;
    while (i < n && IsDigit(S[i])) fracDigits += S[i++];
  }
  // A sign or separator alone is not a number.
  if (intDigits.empty() && fracDigits.empty()) return false;
  int64_t exponent = 0;
  if (i < n && (S[i] == 'E' || S[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (S[i] == '+' || S[i] == '-')) expNegative = S[i++] == '-';
    if (i == n || !IsDigit(S[i])) return false;
    while (i < n && IsDigit(S[i])) {
      // Saturates the exponent so that long digit runs cannot overflow; any value this large is
      // already outside the double range.
      exponent = std::min<int64_t>(exponent * 10 + (S[i] - '0'), 1000000);  // far beyond any double
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;

  // An empty integer part becomes "0", so the text always has a digit before the '.'.
  std::string text = (intDigits.empty() ? "0" : intDigits) + "." + fracDigits + "e" + std::to_string(exponent);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range: the decimal magnitude decides between infinity and zero.
    size_t lead = intDigits.find_first_not_of('0');
    int64_t magnitude;
    if (lead != std::string::npos) {
      // The decimal magnitude is the count of significant integer digits plus the exponent, so
      // "12e400" gives 402 and infinity. With no integer digits it is the exponent minus the
      // leading fraction zeros, so "0.001e-400" gives -402 and zero.
      magnitude = static_cast<int64_t>(intDigits.size() - lead) + exponent;
    } else {
      size_t fracLead = fracDigits.find_first_not_of('0');
      magnitude = fracLead == std::string::npos ? -1 : exponent - static_cast<int64_t>(fracLead);
    }
    v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return false;
  }
  // For an out-of-range value, negating gives minus infinity or negative zero.
  Value = negative ? -v : v;
  return true;
}

bool TryStrToFloat(const std::string& S, double& Value) { return TryTextToFloat(S, Value, DecimalSeparator); }

double StrToFloat(const std::string& S) {
  double v = 0;
  if (!TryStrToFloat(S, v)) RaiseFloatConvertError(S);
  return v;
}

void RaiseFloatConvertError(const std::string& S) {
  throw EConvertError("'" + S + "' is not a valid floating point value");
}
