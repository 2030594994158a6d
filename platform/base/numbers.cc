/*
 * Parses 32-bit integers in one pass over blanks, sign, base prefix and digits, and rounds doubles
 * by the current floating-point rounding mode.
 */
#include "platform/base/numbers.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace dorvesta {

Result<int> StrToInt(std::string_view text) {
  const auto fail = [&] {
    return ConversionError("'" + std::string(text) + "' is not a valid integer value");
  };
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  // The sign comes before the prefix, so "-$1F" gives -31, while a lone "-" or "$" fails below.
  if (pos < text.size() && text[pos] == '$') base = 16, ++pos;
  if (pos == text.size()) return fail();
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char ch = text[pos];
    int digit = -1;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    if (digit < 0) return fail();
    value = value * base + digit;
    // Stopping here keeps the 64-bit sum from overflowing on long texts. The extra one lets
    // "-2147483648" through; without the sign, the range test after the loop rejects that value.
    if (value > std::int64_t{INT32_MAX} + 1) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fail();
  return static_cast<int>(value);
}

long long RoundHalfEven(double value) {
  return std::llrint(value);  // the default rounding mode takes halves to the even neighbour
}

}  // namespace dorvesta
