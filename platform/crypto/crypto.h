// The cryptographic primitives the system takes from the operating system's
// libraries: AES-256 on single blocks, SHA-1, random bytes and wiping secrets.
// There is one implementation per system, chosen by the build: libcrypto on
// Linux (crypto_openssl.cc), the CNG API on Windows (crypto_windows.cc). The
// chaining of the antigen table's cipher and its key derivation are ours and
// live above this seam (ag_cipher.cc); Base64 is ours too (base64.h).
#ifndef DORVESTA_PLATFORM_CRYPTO_CRYPTO_H_
#define DORVESTA_PLATFORM_CRYPTO_CRYPTO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace dorvesta {

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kSha1Size = 20;

using AesBlock = std::array<std::uint8_t, kAesBlockSize>;
using Aes256Key = std::array<std::uint8_t, kAes256KeySize>;
using Sha1Digest = std::array<std::uint8_t, kSha1Size>;

// AES-256 on single blocks: ECB on one block, no padding. Chaining is the
// caller's. The object holds its own copy of the key schedule (the system
// library's); it can be moved, not copied.
class Aes256 {
 public:
  // Fails (kInternal) only when the system's library cannot set the cipher up.
  static Result<Aes256> Create(const Aes256Key& key);

  Aes256(Aes256&& other) noexcept;
  Aes256& operator=(Aes256&& other) noexcept;
  ~Aes256();

  // Once set up, a block operation cannot fail (a failure is a CHECK).
  AesBlock Encrypt(const AesBlock& in) const;
  AesBlock Decrypt(const AesBlock& in) const;

 private:
  struct State;
  explicit Aes256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The SHA-1 digest of `bytes`. Fails (kInternal) only when the system's
// library fails.
Result<Sha1Digest> Sha1(std::span<const std::uint8_t> bytes);

// The SHA-1 digest of `bytes` in lower-case hexadecimal, 40 digits.
inline Result<std::string> Sha1Hex(std::string_view bytes) {
  DV_ASSIGN_OR_RETURN(
      const Sha1Digest digest,
      Sha1(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

// Fills `out` from the system's cryptographic random source. Fails
// (kInternal) when the source gives nothing.
Status RandomBytes(std::span<std::uint8_t> out);

// Overwrites `bytes` with zeros in a way the compiler keeps, for keys and
// passwords that go out of use.
void Wipe(std::span<std::uint8_t> bytes);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_CRYPTO_CRYPTO_H_
