#include "platform/ag_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/abandon.h"
#include "platform/codepage.h"

namespace dorvesta {
namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 8;
constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kMaxLineLength = 1 << 24;

using Block = std::array<std::uint8_t, kBlockSize>;
using Bytes = std::vector<std::uint8_t>;

// Key bytes that are wiped when they go out of scope.
struct Key {
  std::array<std::uint8_t, kKeySize> bytes{};
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// AES-256 on single blocks (ECB without padding); the chaining is ours.
class AesBlockCipher {
 public:
  // Fails only when libcrypto cannot set up the cipher.
  Status Init(const Key& key) {
    encrypt_.reset(EVP_CIPHER_CTX_new());
    decrypt_.reset(EVP_CIPHER_CTX_new());
    if (!encrypt_ || !decrypt_ ||
        EVP_EncryptInit_ex(encrypt_.get(), EVP_aes_256_ecb(), nullptr, key.bytes.data(), nullptr) !=
            1 ||
        EVP_DecryptInit_ex(decrypt_.get(), EVP_aes_256_ecb(), nullptr, key.bytes.data(), nullptr) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(encrypt_.get(), 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(decrypt_.get(), 0) != 1) {
      return InternalError("the AES-256 cipher of libcrypto could not be set up");
    }
    return Status::Ok();
  }

  Block Encrypt(const Block& in) const { return Run(encrypt_.get(), in, EVP_EncryptUpdate); }
  Block Decrypt(const Block& in) const { return Run(decrypt_.get(), in, EVP_DecryptUpdate); }

 private:
  using Update = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
  static Block Run(EVP_CIPHER_CTX* context, const Block& in, Update update) {
    Block out{};
    int written = 0;
    // ECB on one whole block with padding off cannot fail once set up.
    CHECK(update(context, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1);
    CHECK(written == static_cast<int>(kBlockSize));
    return out;
  }

  CipherContext encrypt_;
  CipherContext decrypt_;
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

Block InitialVector(const CipherNonce& nonce) {
  Block iv{};
  std::copy(nonce.begin(), nonce.end(), iv.begin());
  return iv;
}

// CFB with 8-bit segments (NIST SP 800-38A): used for texts shorter than one
// block. Only the forward cipher is needed in both directions.
Bytes Cfb8(const AesBlockCipher& aes, const Block& iv, std::span<const std::uint8_t> in,
           bool encrypting) {
  Block shift = iv;
  Bytes out;
  out.reserve(in.size());
  for (const std::uint8_t byte : in) {
    const std::uint8_t result = byte ^ aes.Encrypt(shift)[0];
    out.push_back(result);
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
Bytes DecryptCbc(const AesBlockCipher& aes, const Block& iv, std::span<const std::uint8_t> cipher) {
  const std::size_t full_blocks = cipher.size() / kBlockSize;
  const std::size_t tail = cipher.size() % kBlockSize;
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
  const Block r = Xor(aes.Decrypt(BlockAt(cipher, x_offset)), cv);
  Block e = r;  // Y followed by bytes tail..15 of R
  const std::span<const std::uint8_t> y = cipher.subspan(x_offset + kBlockSize);
  std::copy(y.begin(), y.end(), e.begin());
  Append(plain, Xor(aes.Decrypt(e), cv));
  Append(plain, r, tail);
  return plain;
}

// The mirror image of DecryptCbc(). REQUIRES: plain.size() >= kBlockSize.
Bytes EncryptCbc(const AesBlockCipher& aes, const Block& iv, std::span<const std::uint8_t> plain) {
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
  Block q = e;  // Q followed by bytes tail..15 of E
  const std::span<const std::uint8_t> last = plain.subspan(p_offset + kBlockSize);
  std::copy(last.begin(), last.end(), q.begin());
  Append(cipher, aes.Encrypt(Xor(q, cv)));
  Append(cipher, e, tail);
  return cipher;
}

Bytes Transform(const AesBlockCipher& aes, const Block& iv, std::span<const std::uint8_t> in,
                bool encrypting) {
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
  if (bytes.size() == kKeySize) {
    std::memcpy(key.bytes.data(), bytes.data(), kKeySize);
  } else {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> hash{};
    unsigned int hash_size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &hash_size, EVP_sha1(), nullptr) != 1 ||
        hash_size != kSha1Size) {
      status = InternalError("the SHA-1 digest of libcrypto failed");
    } else {
      std::copy_n(hash.begin(), kSha1Size, key.bytes.begin());
      std::copy_n(hash.begin(), kKeySize - kSha1Size, key.bytes.begin() + kSha1Size);
    }
    OPENSSL_cleanse(hash.data(), hash.size());
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return status;
}

Result<Bytes> Run(std::span<const std::uint8_t> in, std::string_view password_utf8,
                  CipherVariant variant, const Block& iv, bool encrypting) {
  Key key;
  DV_RETURN_IF_ERROR(DeriveKey(password_utf8, variant, key));
  AesBlockCipher aes;
  DV_RETURN_IF_ERROR(aes.Init(key));
  return Transform(aes, iv, in, encrypting);
}

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Standard Base64 with "=" padding. Only whole groups of four characters are
// decoded; a trailing group of one to three characters is ignored, as the
// writer's decoder ignores it. Padding may only end the line.
Result<Bytes> DecodeBase64(std::string_view text) {
  // libcrypto counts in int; a record is a few hundred characters.
  if (text.size() > kMaxLineLength) return CorruptError("the line is too long");
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    if (!IsBase64Letter(c)) {
      return CorruptError("character " + std::to_string(i + 1) + " is not a Base64 character");
    }
    if (padding > 0) return CorruptError("Base64 padding before the end of the line");
  }
  if (padding > 2 || (padding > 0 && text.size() % 4 != 0)) {
    return CorruptError("misplaced Base64 padding at the end of the line");
  }
  const std::size_t whole = text.size() - text.size() % 4;
  Bytes out(whole / 4 * 3);
  if (whole == 0) return out;
  const int decoded = EVP_DecodeBlock(
      out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(whole));
  if (decoded != static_cast<int>(out.size())) {
    return CorruptError("the line is not valid Base64");
  }
  out.resize(out.size() - padding);
  return out;
}

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');  // + the terminating NUL
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  CHECK(written >= 0 && static_cast<std::size_t>(written) < out.size());
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it
// does not start with one (overlong forms, surrogates and code points above
// U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text) {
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
  if (decoded.size() <= kNonceSize) return std::string();
  CipherNonce nonce;
  std::copy_n(decoded.begin(), kNonceSize, nonce.begin());
  const std::span<const std::uint8_t> cipher(decoded.data() + kNonceSize,
                                             decoded.size() - kNonceSize);
  DV_ASSIGN_OR_RETURN(const Bytes plain,
                      Run(cipher, password_utf8, variant, InitialVector(nonce), false));
  return TextFromBytes(plain, variant);
}

std::string EncryptLine(std::string_view plain_utf8, std::string_view password_utf8,
                        CipherVariant variant, const CipherNonce& nonce) {
  const std::string text = BytesFromText(plain_utf8, variant);
  const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  Result<Bytes> cipher = Run(plain, password_utf8, variant, InitialVector(nonce), true);
  CHECK(cipher.ok());  // only libcrypto's own set-up can fail
  Bytes line(nonce.begin(), nonce.end());
  line.insert(line.end(), cipher->begin(), cipher->end());
  return EncodeBase64(line);
}

Result<CipherNonce> RandomNonce() {
  CipherNonce nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
    return InternalError("the random source of libcrypto gave no nonce");
  }
  return nonce;
}

}  // namespace dorvesta
