// Whole numbers read from text as the laboratory's files and settings write
// them.
#ifndef DORVESTA_PLATFORM_BASE_NUMBERS_H_
#define DORVESTA_PLATFORM_BASE_NUMBERS_H_

#include <string_view>

#include "platform/base/status.h"

namespace dorvesta {

// A signed 32-bit decimal integer: optional leading blanks, an optional sign,
// then digits and nothing else (a "$" prefix reads hexadecimal digits, as the
// original's conversion accepted). Anything else, an empty text or a value
// out of range is a conversion error quoting the text.
Result<int> StrToInt(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour (884.5 -> 884).
long long RoundHalfEven(double value);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_BASE_NUMBERS_H_
