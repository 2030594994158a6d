// Base64 as the antigen table's lines hold it: the standard alphabet
// ("A"-"Z", "a"-"z", "0"-"9", "+", "/"), "=" padding, no line breaks.
#ifndef DORVESTA_PLATFORM_CRYPTO_BASE64_H_
#define DORVESTA_PLATFORM_CRYPTO_BASE64_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

// Encodes `bytes`, padded with "=" to whole groups of four characters.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// Decodes one line. Only whole groups of four characters count: a trailing
// group of one to three characters is ignored, as the table's writer ignores
// it (its characters must still be of the alphabet). One or two "=" may end a
// line whose length is a multiple of four; the bits they leave over in the
// last character are not checked. Fails (kCorrupt, naming the character's
// 1-based position where there is one) on any other character, on padding
// elsewhere and on lines longer than 16 MiB.
Result<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_CRYPTO_BASE64_H_
