// The line cipher of the antigen reference table ("ag.aes"): every line of
// the file is one record, encrypted on its own with AES-256 and written as
// Base64. The format is described in doc/formats/ag-aes.md.
//
// A line decodes to an 8-byte nonce sent in the clear followed by the cipher
// text, as long as the plain text (no padding, no MAC). The key comes from a
// password: 32 password bytes are the key as they are; any other length is
// hashed (SHA-1, 20 bytes) and the key is the hash followed by its first 12
// bytes. Which bytes of the password are taken, and how the plain text is
// encoded, depends on the build of the writer (CipherVariant).
//
// A wrong password is not an error: it gives garbage text. Callers judge the
// text (see reference/antigen_table.h).
#ifndef DORVESTA_PLATFORM_CRYPTO_AG_CIPHER_H_
#define DORVESTA_PLATFORM_CRYPTO_AG_CIPHER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace dorvesta {

// The forms of key and text that writers of these files have used.
enum class CipherVariant {
  // The password's UTF-16LE bytes make the key; the text is UTF-16LE. The
  // files delivered with the system are of this form.
  kWideText,
  // The password's UTF-16LE bytes make the key; the text is UTF-8.
  kWideKeyUtf8Text,
  // The password in Windows-1252 makes the key; the text is UTF-8 or, when
  // it is not valid UTF-8, Windows-1252.
  kAnsiKey,
};

// Every variant, in the order in which a reader tries them.
inline constexpr std::array<CipherVariant, 3> kCipherVariants = {
    CipherVariant::kWideText, CipherVariant::kWideKeyUtf8Text, CipherVariant::kAnsiKey};

using CipherNonce = std::array<std::uint8_t, 8>;

// Decrypts one Base64 line into UTF-8 text.
// Only whole groups of four characters count: a trailing group of one to
// three characters is ignored, as the writer's own decoder does. A line of
// eight bytes or fewer holds no text and gives "". Fails (kCorrupt) when the
// line holds a character outside the Base64 alphabet or misplaced padding;
// the message never contains the password. Text that is not well formed
// (an unpaired UTF-16 surrogate, bytes that start no UTF-8 character under
// kWideKeyUtf8Text) becomes U+FFFD.
Result<std::string> DecryptLine(std::string_view base64, std::string_view password_utf8,
                                CipherVariant variant);

// Encrypts UTF-8 text into one Base64 line (with "=" padding, no line end)
// with the nonce given. For kAnsiKey the text is written in Windows-1252.
std::string EncryptLine(std::string_view plain_utf8, std::string_view password_utf8,
                        CipherVariant variant, const CipherNonce& nonce);

// A fresh nonce from the system's cryptographic random source.
Result<CipherNonce> RandomNonce();

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_CRYPTO_AG_CIPHER_H_
