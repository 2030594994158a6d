/*
 * Compares AES-256 and SHA-1 with published results, and checks random bytes and wiping by their
 * visible effect. The vectors are written as hex, which FromHex turns into bytes and ArrayFromHex
 * into the fixed-size arrays that keys, blocks and digests are compared as.
 */
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/byte_reader.h"

namespace dorvesta {
namespace {

std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Stops at the last full pair, so an odd final digit is dropped: "abc" gives the single byte
  // 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// N cannot be deduced from the text, so callers name it. A vector of the wrong length is reported
// as a failure, while the clamped copy stays inside both buffers and leaves missing bytes zero.
template <std::size_t N>
std::array<std::uint8_t, N> ArrayFromHex(std::string_view hex) {
  const std::vector<std::uint8_t> bytes = FromHex(hex);
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(bytes.size(), N) << hex;
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

TEST(Crypto, Aes256MatchesPublishedVectorsBothWays) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      // FIPS-197, appendix C.3.
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
      // NIST SP 800-38A, ECB-AES256, first and last blocks.
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f69f2445df4f9b17ad2b417be66c3710", "23304b7a39f9f3ff067d8d8f9e24ecc7"},
  };
  for (const Case& c : cases) {
    Result<Aes256> aes = Aes256::Create(ArrayFromHex<kAes256KeySize>(c.key));
    ASSERT_TRUE(aes.ok()) << aes.status().message();
    const AesBlock plain = ArrayFromHex<kAesBlockSize>(c.plain);
    const AesBlock cipher = ArrayFromHex<kAesBlockSize>(c.cipher);
    EXPECT_EQ(aes->Encrypt(plain), cipher) << c.plain;
    // Decrypts the published block, not the output of Encrypt, so mistakes that cancel out in a
    // round trip still show.
    EXPECT_EQ(aes->Decrypt(cipher), plain) << c.cipher;
  }
}

TEST(Crypto, Sha1MatchesPublishedVectors) {
  // The 56-byte message has no room in its 64-byte block for the padding byte and the 8-byte
  // length, so a second block is needed. The million bytes fill exactly 15625 blocks, which puts
  // the padding in a block of its own.
  const std::pair<std::string, const char*> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [message, digest] : cases) {
    const Result<Sha1Digest> hash = Sha1(AsBytes(message));
    ASSERT_TRUE(hash.ok()) << hash.status().message();
    EXPECT_EQ(*hash, ArrayFromHex<kSha1Size>(digest)) << message.size() << " bytes";
  }
}

TEST(Crypto, RandomBytesFillTheBufferAndDifferEachTime) {
  // Two equal draws of 32 bytes, or one of all zeros, is 2^-256 by chance.
  std::array<std::uint8_t, 32> first{};
  std::array<std::uint8_t, 32> second{};
  ASSERT_TRUE(RandomBytes(first).ok());
  ASSERT_TRUE(RandomBytes(second).ok());
  EXPECT_NE(first, second);
  // The buffer started as zeros, so a call that reported success without writing would fail here.
  EXPECT_NE(first, decltype(first){});
}

TEST(Crypto, WipeZeroesEveryByte) {
  // 37 is not a multiple of 4, 8 or 16, so clearing in wider words alone would miss the tail.
  std::vector<std::uint8_t> secret(37, 0xA5);
  Wipe(secret);
  EXPECT_EQ(secret, std::vector<std::uint8_t>(37, 0));
}

}  // namespace
}  // namespace dorvesta
