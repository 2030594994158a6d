#include "platform/crypto/ag_cipher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Vector {
  const char* name;
  CipherVariant variant;
  std::string password;
  std::string plain;  // UTF-8
  CipherNonce nonce;
  std::string line;
};

constexpr CipherNonce Repeated(std::uint8_t byte) {
  return {byte, byte, byte, byte, byte, byte, byte, byte};
}

const Vector kVectors[] = {
    // Lines written by installations of the original writer.
    {"one block and a stolen tail",
     CipherVariant::kAnsiKey,
     "Your lips are smoother than vasoline.",
     "Leeeeeeeeeroy Jenkins!",
     {0x01, 0, 0, 0, 0, 0, 0, 0},
     "AQAAAAAAAAAXXMCX/+9jWoiDbABiv4flHWbbly4s"},
    {"short text in CFB-8",
     CipherVariant::kWideKeyUtf8Text,
     "test",
     "This is a test",
     {0x02, 0x8a, 0x76, 0xd1, 0x3d, 0xfe, 0x75, 0x2e},
     "Aop20T3+dS6Bb33B+L3p6qYFjfR7bA=="},
    {"32-byte password used as the key",
     CipherVariant::kWideKeyUtf8Text,
     "PasswordPassword",
     "Edit1",
     {0xcc, 0x0f, 0xde, 0x78, 0x5f, 0x96, 0x15, 0x53},
     "zA/eeF+WFVMDsZ7+iA=="},
    // Records of the table, two blocks and a stolen tail in UTF-16.
    {"record D", CipherVariant::kWideText, "TestPassword1", "|D|anti-D|demo-1|", Repeated(0xA0),
     "oKCgoKCgoKAH+TEh0c27atYI5l5m20y4ySsOV8xnXjpR02ypRBA9M0Qd"},
    {"record C", CipherVariant::kWideText, "TestPassword1", "|C|anti-C|demo-2|", Repeated(0xA1),
     "oaGhoaGhoaEY/fBrY9WHHYzndMNwGAyReUhR7txUJ+gx4oGCPfBNCum/"},
    {"record Fya with an accent", CipherVariant::kWideText, "TestPassword1",
     "|Fya|anti-Fya|d\xC3\xA9mo-3|", Repeated(0xA2),
     "oqKioqKioqKD9VeWPctZfAaGzOQ7oREG7WMzkpR8twaL50xJj7u+fSEKGpuErB/rL8g="},
    {"record D, UTF-8 text", CipherVariant::kWideKeyUtf8Text, "TestPassword1", "|D|anti-D|demo-1|",
     Repeated(0xA0), "oKCgoKCgoKDy2ogIdqxFRi1inCJxVF1oqg=="},
    {"record D, code-page key", CipherVariant::kAnsiKey, "TestPassword1", "|D|anti-D|demo-1|",
     Repeated(0xA0), "oKCgoKCgoKB+A7Tp0enwplPjSrCGjpNUlA=="},
    // Two whole blocks, plain CBC; the cipher text was computed with a
    // standard AES-256-CBC implementation.
    {"two whole blocks in CBC", CipherVariant::kWideText, "TestPassword1", "|Kpa|anti-Kpa|x|",
     Repeated(0xA3), "o6Ojo6Ojo6PczCOQJFRuCTthAvsUoEqsiPZn675OiNd+u3pgEPbunQ=="},
};

TEST(AgCipher, DecryptsKnownLines) {
  for (const Vector& v : kVectors) {
    const Result<std::string> plain = DecryptLine(v.line, v.password, v.variant);
    ASSERT_TRUE(plain.ok()) << v.name << ": " << plain.status().message();
    EXPECT_EQ(*plain, v.plain) << v.name;
  }
}

TEST(AgCipher, EncryptsKnownLinesWithTheirNonce) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(EncryptLine(v.plain, v.password, v.variant, v.nonce), v.line) << v.name;
  }
}

TEST(AgCipher, RoundTripsEveryLengthInEveryVariant) {
  const std::string alphabet = "|Lu\xC3\xA9|anti-Jk\xC3\xA4|0,2%|";  // é and ä: 2 bytes each
  for (const CipherVariant variant : kCipherVariants) {
    std::string plain;
    for (int length = 0; length < 70; ++length) {
      const std::string line = EncryptLine(plain, "pass", variant, Repeated(0x5C));
      const Result<std::string> back = DecryptLine(line, "pass", variant);
      ASSERT_TRUE(back.ok()) << back.status().message();
      EXPECT_EQ(*back, plain) << "variant " << static_cast<int>(variant) << ", length " << length;
      // Whole characters only: an accent is never cut in half.
      const char next = alphabet[plain.size() % alphabet.size()];
      plain += (next & 0x80) ? std::string("\xC3\xA9") : std::string(1, next);
    }
  }
}

TEST(AgCipher, WrongPasswordGivesOtherTextNotAnError) {
  const Vector& v = kVectors[3];
  const Result<std::string> plain = DecryptLine(v.line, "testpassword1", v.variant);
  ASSERT_TRUE(plain.ok());
  EXPECT_NE(*plain, v.plain);
}

TEST(AgCipher, IgnoresATrailingPartialGroup) {
  const Vector& v = kVectors[0];  // a line without padding
  for (const std::string extra : {"Q", "Qk", "QkM"}) {
    const Result<std::string> plain = DecryptLine(v.line + extra, v.password, v.variant);
    ASSERT_TRUE(plain.ok()) << extra;
    EXPECT_EQ(*plain, v.plain) << extra;
  }
}

TEST(AgCipher, LinesOfEightBytesOrFewerHoldNoText) {
  for (const std::string line : {"", "QUJD", "AAAAAAAAAAA=", "AAAAAAAAAA==", "AAAAAAAAAAA"}) {
    const Result<std::string> plain = DecryptLine(line, "pass", CipherVariant::kWideText);
    ASSERT_TRUE(plain.ok()) << line;
    EXPECT_EQ(*plain, "") << line;
  }
}

TEST(AgCipher, RejectsCharactersOutsideTheAlphabetAndMisplacedPadding) {
  const std::string good = kVectors[3].line;
  const std::string cases[] = {
      good.substr(0, 10) + " " + good.substr(11),  // a blank
      good.substr(0, 10) + "-" + good.substr(11),  // URL-safe alphabet
      good + "\t",                                 // in the ignored partial group too
      "AAAA=AAAAAAAAAAAAAAAAAAAAAAA",              // padding inside the line
      "AAAAAAAAAAAAAAAAAAAA====",                  // too much padding
      "AAAAAAAAAAAAAAAAAAAAAA=",                   // padding in a partial group
      "AAAAAAAAAAAAAAAAAAAA\xC3\xA9\xC3\xA9",      // letters beyond ASCII
  };
  for (const std::string& line : cases) {
    const Result<std::string> plain = DecryptLine(line, "Secret-Word", CipherVariant::kWideText);
    ASSERT_FALSE(plain.ok()) << line;
    EXPECT_EQ(plain.status().code(), StatusCode::kCorrupt) << line;
    EXPECT_THAT(plain.status().message(), Not(HasSubstr("Secret-Word")));
  }
}

TEST(AgCipher, DecodesTheTextAsTheVariantWritesIt) {
  // "AB" in UTF-16LE is the four bytes A, NUL, B, NUL: given as the code-page
  // password, they make the same key, so only the text encodings differ.
  const std::string wide_password = "AB";
  const std::string ansi_password("A\0B\0", 4);
  const std::string utf8_line =
      EncryptLine("d\xC3\xA9mo", wide_password, CipherVariant::kWideKeyUtf8Text, Repeated(0x11));
  const std::string ansi_line =
      EncryptLine("d\xC3\xA9mo", ansi_password, CipherVariant::kAnsiKey, Repeated(0x11));
  ASSERT_NE(utf8_line, ansi_line);  // "é" is two bytes in one, one byte in the other

  struct Case {
    const std::string* line;
    const std::string* password;
    CipherVariant variant;
    std::string text;
  };
  const Case cases[] = {
      // The code-page form takes valid UTF-8 as UTF-8, anything else as Windows-1252.
      {&utf8_line, &ansi_password, CipherVariant::kAnsiKey, "d\xC3\xA9mo"},
      {&ansi_line, &ansi_password, CipherVariant::kAnsiKey, "d\xC3\xA9mo"},
      // The UTF-8 form replaces a byte that starts no character.
      {&utf8_line, &wide_password, CipherVariant::kWideKeyUtf8Text, "d\xC3\xA9mo"},
      {&ansi_line, &wide_password, CipherVariant::kWideKeyUtf8Text, "d\xEF\xBF\xBDmo"},
  };
  for (const Case& c : cases) {
    const Result<std::string> plain = DecryptLine(*c.line, *c.password, c.variant);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, c.text);
  }
}

}  // namespace
}  // namespace dorvesta
