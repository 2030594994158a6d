// The cryptographic primitives over the Windows CNG API (bcrypt).
#include <windows.h>
// Needs the types of windows.h.
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "platform/base/abandon.h"
#include "platform/crypto/crypto.h"

namespace dorvesta {
namespace {

bool Succeeded(NTSTATUS status) { return BCRYPT_SUCCESS(status); }

// CNG counts in ULONG; every call takes at most this much at once.
constexpr std::size_t kMaxPart = ULONG_MAX;

// An algorithm provider, closed when it goes out of scope.
class Provider {
 public:
  Provider() = default;
  // Not copyable: two owners would close the same handle twice.
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  ~Provider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }

  // Meant for one call per object, since a second success would overwrite the handle that the
  // destructor has to close.
  bool Open(LPCWSTR algorithm) {
    return Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0));
  }
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

// The destructor body runs before the members are destroyed, so the key goes while the provider it
// was made from is still open.
struct Aes256::State {
  Provider provider;
  BCRYPT_KEY_HANDLE key = nullptr;
  ~State() {
    if (key != nullptr) BCryptDestroyKey(key);  // wipes the key schedule
  }
};

// Defined here because deleting through unique_ptr needs the complete State. Moving leaves the
// source with a null state_, which Encrypt and Decrypt would dereference.
Aes256::Aes256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Aes256::Aes256(Aes256&& other) noexcept = default;
Aes256& Aes256::operator=(Aes256&& other) noexcept = default;
Aes256::~Aes256() = default;

Result<Aes256> Aes256::Create(const Aes256Key& key) {
  auto state = std::make_unique<State>();
  // CNG takes the key bytes as non-const, but only reads them.
  Aes256Key key_copy = key;
  // The order matters: the key takes its chaining mode from the provider when it is generated, so
  // ECB has to be set before that. The property's size is in bytes and includes the terminator of
  // the wide string.
  const bool ready = state->provider.Open(BCRYPT_AES_ALGORITHM) &&
                     Succeeded(BCryptSetProperty(
                         state->provider.get(), BCRYPT_CHAINING_MODE,
                         reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                         sizeof(BCRYPT_CHAIN_MODE_ECB), 0)) &&
                     Succeeded(BCryptGenerateSymmetricKey(state->provider.get(), &state->key,
                                                          nullptr, 0, key_copy.data(),
                                                          static_cast<ULONG>(key_copy.size()), 0));
  // Comes before the test of `ready`, so that the copy of the key is cleared on failure too.
  Wipe(key_copy);
  if (!ready) return InternalError("the AES-256 cipher of CNG could not be set up");
  return Aes256(std::move(state));
}

// Passing no IV and no padding flag makes CNG treat the input as one bare block, so 16 bytes in
// must give 16 out. The input is copied because the call takes a non-const pointer.
AesBlock Aes256::Encrypt(const AesBlock& in) const {
  AesBlock input = in;
  AesBlock out{};
  ULONG written = 0;
  CHECK(Succeeded(BCryptEncrypt(state_->key, input.data(), input.size(), nullptr, nullptr, 0,
                                out.data(), out.size(), &written, 0)));
  CHECK(written == kAesBlockSize);
  return out;
}

// Uses the same key handle as Encrypt; a CNG symmetric key serves both directions.
AesBlock Aes256::Decrypt(const AesBlock& in) const {
  AesBlock input = in;
  AesBlock out{};
  ULONG written = 0;
  CHECK(Succeeded(BCryptDecrypt(state_->key, input.data(), input.size(), nullptr, nullptr, 0,
                                out.data(), out.size(), &written, 0)));
  CHECK(written == kAesBlockSize);
  return out;
}

// `ok` carries the first failure past the remaining steps, so the hash handle is destroyed in one
// place whatever happened. That also happens before `provider` closes at the end of the scope.
Result<Sha1Digest> Sha1(std::span<const std::uint8_t> bytes) {
  Provider provider;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = provider.Open(BCRYPT_SHA1_ALGORITHM) &&
            Succeeded(BCryptCreateHash(provider.get(), &hash, nullptr, 0, nullptr, 0, 0));
  while (ok && !bytes.empty()) {
    // With a 64-bit size_t, 5,000,000,000 bytes are hashed as parts of 4,294,967,295 and
    // 705,032,705. Empty input skips the loop and gives the digest of no bytes.
    const std::size_t part = std::min(bytes.size(), kMaxPart);
    // CNG takes the input as non-const, but only reads it.
    ok = Succeeded(
        BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(part), 0));
    bytes = bytes.subspan(part);
  }
  Sha1Digest digest{};
  ok = ok && Succeeded(BCryptFinishHash(hash, digest.data(), digest.size(), 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (!ok) return InternalError("the SHA-1 digest of CNG failed");
  return digest;
}

Status RandomBytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t part = std::min(out.size(), kMaxPart);
    // The null algorithm handle is allowed only together with BCRYPT_USE_SYSTEM_PREFERRED_RNG, so
    // the two arguments belong together.
    if (!Succeeded(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(part),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return InternalError("the random source of CNG gave no bytes");
    }
    out = out.subspan(part);
  }
  return Status::Ok();
}

// SecureZeroMemory is not removed as a dead store, as a plain memset before the end of a buffer's
// life may be.
void Wipe(std::span<std::uint8_t> bytes) { SecureZeroMemory(bytes.data(), bytes.size()); }

}  // namespace dorvesta
