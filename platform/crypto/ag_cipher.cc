/*
 * Encrypts and decrypts single lines of text, each carried as base64 of an 8-byte nonce followed
 * by AES-256 cipher text as long as the plain bytes. DecryptLine() splits off the nonce,
 * EncryptLine() puts it in front, and both go through Run(), which derives the key from the
 * password and lets Transform() pick the mode by length. The CipherVariant decides how password
 * and text become bytes, so both directions must use the same one.
 */
#include "platform/crypto/ag_cipher.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/base/abandon.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/crypto.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

constexpr std::size_t kBlockSize = kAesBlockSize;
constexpr std::size_t kKeySize = kAes256KeySize;
constexpr std::size_t kNonceSize = 8;

using Block = AesBlock;
using Bytes = std::vector<std::uint8_t>;

// A writable view of the string's own storage, so that Wipe() clears the string itself and not a
// copy.
std::span<std::uint8_t> BytesOf(std::string& text) {
  return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

// Key bytes that are wiped when they go out of scope.
struct Key {
  Aes256Key bytes{};
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { Wipe(bytes); }
};

Block Xor(const Block& a, const Block& b) {
  Block out;
  for (std::size_t i = 0; i < kBlockSize; ++i) out[i] = a[i] ^ b[i];
  return out;
}

// The whole block of `bytes` at `offset`.
// REQUIRES: offset + kBlockSize <= bytes.size().
Block BlockAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const std::span<const std::uint8_t> part = bytes.subspan(offset, kBlockSize);
  Block block;
  std::copy(part.begin(), part.end(), block.begin());
  return block;
}

void Append(Bytes& out, const Block& block, std::size_t count = kBlockSize) {
  out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
}

// The nonce fills the front of the block and the remaining bytes stay zero.
Block InitialVector(const CipherNonce& nonce) {
  Block iv{};
  std::copy(nonce.begin(), nonce.end(), iv.begin());
  return iv;
}

// CFB with 8-bit segments (NIST SP 800-38A): used for texts shorter than one
// block. Only the forward cipher is needed in both directions.
Bytes Cfb8(const Aes256& aes, const Block& iv, std::span<const std::uint8_t> in, bool encrypting) {
  Block shift = iv;
  Bytes out;
  out.reserve(in.size());
  for (const std::uint8_t byte : in) {
    const std::uint8_t result = byte ^ aes.Encrypt(shift)[0];
    out.push_back(result);
    // The shift register takes the cipher byte in both directions, which is the output when
    // encrypting and the input when decrypting; that keeps the two sides in step.
    const std::uint8_t cipher_byte = encrypting ? result : byte;
    std::copy(shift.begin() + 1, shift.end(), shift.begin());
    shift[kBlockSize - 1] = cipher_byte;
  }
  return out;
}

// CBC, with the writer's own ciphertext stealing for a last partial block:
// both last blocks chain on the same value `cv` (the cipher block before the
// last full one). This is neither NIST CBC-CS nor the textbook stealing.
// REQUIRES: cipher.size() >= kBlockSize.
Bytes DecryptCbc(const Aes256& aes, const Block& iv, std::span<const std::uint8_t> cipher) {
  const std::size_t full_blocks = cipher.size() / kBlockSize;
  const std::size_t tail = cipher.size() % kBlockSize;
  // With a tail, the last full block is held back because it is entangled with the partial one.
  // For 40 bytes full_blocks is 2, tail is 8 and plain_blocks is 1; for 17 to 31 bytes it is 0 and
  // cv stays the iv.
  const std::size_t plain_blocks = tail == 0 ? full_blocks : full_blocks - 1;
  Bytes plain;
  plain.reserve(cipher.size());
  Block cv = iv;
  for (std::size_t i = 0; i < plain_blocks; ++i) {
    const Block block = BlockAt(cipher, i * kBlockSize);
    Append(plain, Xor(aes.Decrypt(block), cv));
    cv = block;
  }
  if (tail == 0) return plain;
  const std::size_t x_offset = plain_blocks * kBlockSize;
  // The first tail bytes of R are the end of the plain text; behind them sit the cipher bytes that
  // the writer left out of the line.
  const Block r = Xor(aes.Decrypt(BlockAt(cipher, x_offset)), cv);
  Block e = r;  // Y followed by bytes tail..15 of R
  const std::span<const std::uint8_t> y = cipher.subspan(x_offset + kBlockSize);
  std::copy(y.begin(), y.end(), e.begin());
  // The rebuilt block holds the earlier plain text, so it goes out before the front of R: 40 bytes
  // come back as 16 + 16 + 8.
  Append(plain, Xor(aes.Decrypt(e), cv));
  Append(plain, r, tail);
  return plain;
}

// The mirror image of DecryptCbc(). REQUIRES: plain.size() >= kBlockSize.
Bytes EncryptCbc(const Aes256& aes, const Block& iv, std::span<const std::uint8_t> plain) {
  const std::size_t full_blocks = plain.size() / kBlockSize;
  const std::size_t tail = plain.size() % kBlockSize;
  const std::size_t plain_blocks = tail == 0 ? full_blocks : full_blocks - 1;
  Bytes cipher;
  cipher.reserve(plain.size());
  Block cv = iv;
  for (std::size_t i = 0; i < plain_blocks; ++i) {
    cv = aes.Encrypt(Xor(BlockAt(plain, i * kBlockSize), cv));
    Append(cipher, cv);
  }
  if (tail == 0) return cipher;
  const std::size_t p_offset = plain_blocks * kBlockSize;
  const Block e = aes.Encrypt(Xor(BlockAt(plain, p_offset), cv));
  // The last plain bytes replace the front of E, and that front is written as the short tail.
  // Bytes tail..15 of E travel only inside the next block, which keeps the cipher text as long as
  // the plain text.
  Block q = e;  // Q followed by bytes tail..15 of E
  const std::span<const std::uint8_t> last = plain.subspan(p_offset + kBlockSize);
  std::copy(last.begin(), last.end(), q.begin());
  Append(cipher, aes.Encrypt(Xor(q, cv)));
  Append(cipher, e, tail);
  return cipher;
}

Bytes Transform(const Aes256& aes, const Block& iv, std::span<const std::uint8_t> in,
                bool encrypting) {
  // Stealing needs at least one whole block, so shorter inputs, an empty one included, go to CFB.
  // The modes keep the length, so decryption picks the same one without a marker in the line.
  if (in.size() < kBlockSize) return Cfb8(aes, iv, in, encrypting);
  return encrypting ? EncryptCbc(aes, iv, in) : DecryptCbc(aes, iv, in);
}

std::string PasswordBytes(std::string_view password_utf8, CipherVariant variant) {
  return variant == CipherVariant::kAnsiKey ? Utf8ToCp1252(password_utf8)
                                            : Utf8ToUtf16Le(password_utf8);
}

Status DeriveKey(std::string_view password_utf8, CipherVariant variant, Key& key) {
  std::string bytes = PasswordBytes(password_utf8, variant);
  Status status;
  // The length is measured after conversion: in the wide variants 16 characters of two bytes each
  // serve as the key directly, while under kAnsiKey that takes 32 characters.
  if (bytes.size() == kKeySize) {
    std::memcpy(key.bytes.data(), bytes.data(), kKeySize);
  } else {
    Result<Sha1Digest> hash = Sha1(BytesOf(bytes));
    if (!hash.ok()) {
      status = hash.status();
    } else {
      std::copy_n(hash->begin(), kSha1Size, key.bytes.begin());
      // SHA-1 gives 20 bytes, so its first 12 are used again to fill the 32. Lines already written
      // depend on this layout.
      std::copy_n(hash->begin(), kKeySize - kSha1Size, key.bytes.begin() + kSha1Size);
      Wipe(*hash);
    }
  }
  // Both branches end here, so the password bytes are wiped after a failed hash too.
  Wipe(BytesOf(bytes));
  return status;
}

Result<Bytes> Run(std::span<const std::uint8_t> in, std::string_view password_utf8,
                  CipherVariant variant, const Block& iv, bool encrypting) {
  // A local of this function, so the key is wiped on each way out, early returns included.
  Key key;
  DV_RETURN_IF_ERROR(DeriveKey(password_utf8, variant, key));
  DV_ASSIGN_OR_RETURN(const Aes256 aes, Aes256::Create(key.bytes));
  return Transform(aes, iv, in, encrypting);
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it
// does not start with one (overlong forms, surrogates and code points above
// U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text) {
  // REQUIRES: text is not empty, as the lead byte is read unchecked; both callers loop only while
  // bytes are left.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The tighter second-byte bounds replace decoding the code point: ED A0 80 would be the
    // surrogate U+D800 and fails because A0 is above 9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// Valid UTF-8 kept, each byte that starts no valid sequence replaced by
// U+FFFD.
std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, so a valid character right after a broken sequence survives: E2
      // 82 41 becomes two U+FFFD and "A".
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string TextFromBytes(const Bytes& bytes, CipherVariant variant) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  switch (variant) {
    case CipherVariant::kWideText:
      return Utf16ToUtf8(raw, Utf16Order::kLittleEndian);
    case CipherVariant::kWideKeyUtf8Text:
      return SanitizeUtf8(raw);
    case CipherVariant::kAnsiKey:
      // Either encoding is accepted, UTF-8 first: C3 A9 reads as one é, while a lone E9 is not
      // valid UTF-8 and becomes é through Windows-1252.
      return IsValidUtf8(raw) ? std::string(raw) : Cp1252ToUtf8(raw);
  }
  return std::string(raw);
}

std::string BytesFromText(std::string_view text, CipherVariant variant) {
  switch (variant) {
    case CipherVariant::kWideText:
      return Utf8ToUtf16Le(text);
    case CipherVariant::kWideKeyUtf8Text:
      return std::string(text);
    case CipherVariant::kAnsiKey:
      return Utf8ToCp1252(text);
  }
  return std::string(text);
}

}  // namespace

Result<std::string> DecryptLine(std::string_view base64, std::string_view password_utf8,
                                CipherVariant variant) {
  DV_ASSIGN_OR_RETURN(const Bytes decoded, DecodeBase64(base64));
  // A line without cipher bytes is an empty text, not an error; EncryptLine() writes just the
  // nonce for one.
  if (decoded.size() <= kNonceSize) return std::string();
  CipherNonce nonce;
  std::copy_n(decoded.begin(), kNonceSize, nonce.begin());
  const std::span<const std::uint8_t> cipher(decoded.data() + kNonceSize,
                                             decoded.size() - kNonceSize);
  DV_ASSIGN_OR_RETURN(const Bytes plain,
                      Run(cipher, password_utf8, variant, InitialVector(nonce), false));
  return TextFromBytes(plain, variant);
}

// The nonce comes from the caller, so equal arguments give equal lines; RandomNonce() supplies a
// fresh one.
std::string EncryptLine(std::string_view plain_utf8, std::string_view password_utf8,
                        CipherVariant variant, const CipherNonce& nonce) {
  const std::string text = BytesFromText(plain_utf8, variant);
  const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  Result<Bytes> cipher = Run(plain, password_utf8, variant, InitialVector(nonce), true);
  CHECK(cipher.ok());  // only the system library's own set-up can fail
  Bytes line(nonce.begin(), nonce.end());
  line.insert(line.end(), cipher->begin(), cipher->end());
  return EncodeBase64(line);
}

Result<CipherNonce> RandomNonce() {
  CipherNonce nonce{};
  DV_RETURN_IF_ERROR(RandomBytes(nonce));
  return nonce;
}

}  // namespace dorvesta
