#pragma once
// Number text of the platform: the general float format, the format-string engine and text-to-float
// conversion, all with our own process-wide separators. None of it reads the C locale (the GUI calls
// setlocale), so a program's numbers look the same whatever LC_NUMERIC says.
//
// Choices where the platform was not plain:
// - Digits come from std::to_chars, rounded correctly from the binary value (ties to even on exact
//   ties); at most 15 significant digits are shown, further places are written as zeros. Digits
//   that would round up past the largest Double are cut instead ("1.79769313486231E308"), so the text
//   of a finite value reads back finite.
// - Non-finite values are written "NAN", "INF" and "-INF" by every routine; a NaN has no sign.
// - Negative zero, and a negative value that rounds to zero in the chosen format, are written
//   without a minus sign.

#include "platform/vcl/SysUtils.h"

#include <string>

// The decimal separator used for writing and reading numbers; '.' until an application changes it.
inline char DecimalSeparator = '.';

// The thousands separator written by the ',' of a format string.
inline char ThousandSeparator = ',';

// The general format: Precision significant digits (1..17); fixed notation when the value has no
// more than Precision integer digits and is at least 0.00001 in magnitude, otherwise scientific
// notation "d.dddE-dd" with at least Digits (0..4) exponent digits and a sign only when negative.
// Trailing zeros and an unneeded decimal separator are dropped.
std::string FloatToStrGeneral(double Value, int Precision, int Digits);

// Formats Value with a format string of up to three sections "positive;negative;zero":
// '0' digit or zero, '#' digit or nothing, '.' decimal separator, ',' thousands grouping,
// "E+", "E-", "e+", "e-" with up to four '0's for scientific notation, text in "" or '' and any
// other character as literal text. An empty negative or zero section falls back to the first; the
// zero section applies when the value rounds to zero. An empty Format, and a format without exponent
// for a value of more than 18 integer digits, give the general format with precision 15.
std::string FormatFloat(const std::string& Format, double Value);

// Reads a decimal number written with the given separator: blanks around it, an optional sign,
// digits with at most one separator, an optional exponent ("E" or "e", optional sign, digits).
// Values beyond the double range give a signed infinity or zero. Answers false (Value untouched)
// for anything else, "NAN" and "INF" included.
bool TryTextToFloat(const std::string& S, double& Value, char Separator);

// TryTextToFloat with the current DecimalSeparator.
bool TryStrToFloat(const std::string& S, double& Value);

// StrToFloat with the current DecimalSeparator; raises EConvertError
// "'<S>' is not a valid floating point value" when S is not a number.
double StrToFloat(const std::string& S);

// Raises the conversion error for the text S.
[[noreturn]] void RaiseFloatConvertError(const std::string& S);
