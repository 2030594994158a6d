// The cryptographic primitives over libcrypto (Linux).
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "platform/base/abandon.h"
#include "platform/crypto/crypto.h"

namespace dorvesta {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

using Update = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);

// Relies on ECB with padding switched off: a full block in comes out at once, so no Final call is
// needed and `written` must be 16. With padding on, decryption would hold the block back and the
// second CHECK would fire.
AesBlock RunBlock(EVP_CIPHER_CTX* context, const AesBlock& in, Update update) {
  AesBlock out{};
  int written = 0;
  CHECK(update(context, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1);
  CHECK(written == static_cast<int>(kAesBlockSize));
  return out;
}

}  // namespace

// An EVP context is set up for one direction, so each object keeps two, both made from the same
// key.
struct Aes256::State {
  CipherContext encrypt;
  CipherContext decrypt;
};

// The special members are defined here, where State is complete, because unique_ptr needs the full
// type to delete it. A moved-from object has a null state_ and must not encrypt or decrypt until
// it is assigned again.
Aes256::Aes256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Aes256::Aes256(Aes256&& other) noexcept = default;
Aes256& Aes256::operator=(Aes256&& other) noexcept = default;
Aes256::~Aes256() = default;  // EVP_CIPHER_CTX_free wipes the key schedule

Result<Aes256> Aes256::Create(const Aes256Key& key) {
  auto state = std::make_unique<State>();
  state->encrypt.reset(EVP_CIPHER_CTX_new());
  state->decrypt.reset(EVP_CIPHER_CTX_new());
  EVP_CIPHER_CTX* encrypt = state->encrypt.get();
  EVP_CIPHER_CTX* decrypt = state->decrypt.get();
  // The null checks must come first, and padding is set after the init calls, on a context that
  // already has its cipher. On failure `state` frees whatever was allocated.
  if (encrypt == nullptr || decrypt == nullptr ||
      EVP_EncryptInit_ex(encrypt, EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1 ||
      EVP_DecryptInit_ex(decrypt, EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(encrypt, 0) != 1 || EVP_CIPHER_CTX_set_padding(decrypt, 0) != 1) {
    return InternalError("the AES-256 cipher of libcrypto could not be set up");
  }
  return Aes256(std::move(state));
}

AesBlock Aes256::Encrypt(const AesBlock& in) const {
  return RunBlock(state_->encrypt.get(), in, EVP_EncryptUpdate);
}

AesBlock Aes256::Decrypt(const AesBlock& in) const {
  return RunBlock(state_->decrypt.get(), in, EVP_DecryptUpdate);
}

Result<Sha1Digest> Sha1(std::span<const std::uint8_t> bytes) {
  const DigestContext context(EVP_MD_CTX_new());
  Sha1Digest digest{};
  unsigned int size = 0;
  // The steps stop at the first failure, and the context is freed on each path by its unique_ptr.
  if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != kSha1Size) {
    return InternalError("the SHA-1 digest of libcrypto failed");
  }
  return digest;
}

Status RandomBytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes counts in int, so a larger span is filled in parts. An empty span succeeds
    // without a call; on failure, parts already filled stay filled.
    const std::size_t part = std::min<std::size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(part)) != 1) {
      return InternalError("the random source of libcrypto gave no bytes");
    }
    out = out.subspan(part);
  }
  return Status::Ok();
}

// A plain memset of a buffer about to go out of use may be dropped as a dead store;
// OPENSSL_cleanse is not.
void Wipe(std::span<std::uint8_t> bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

}  // namespace dorvesta
