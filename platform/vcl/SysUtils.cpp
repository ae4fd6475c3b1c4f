/*
 * Parses decimal ints with std::from_chars after skipping leading spaces and a plus sign, e.g. "
 * +42" gives 42.
 */
#include "platform/vcl/SysUtils.h"

#include <charconv>

int StrToInt(const std::string& S) {
  size_t start = S.find_first_not_of(' ');
  if (start == std::string::npos) start = S.size();
  // from_chars takes a minus sign only.
  if (start < S.size() && S[start] == '+' && start + 1 < S.size() && S[start + 1] != '-') ++start;
  const char* first = S.data() + start;
  const char* last = S.data() + S.size();
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // Trailing text, even a space, or an out-of-range value fails, e.g. "42 ".
  if (first == last || error != std::errc() || end != last) throw EConvertError("'" + S + "' is not a valid integer value");
  return value;
}
