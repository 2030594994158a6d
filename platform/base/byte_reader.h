// Bounds-checked reading and writing of little-endian binary data.
//
// ByteReader is a cursor over bytes it does not own: every read checks the
// bytes that are left and reports a shortage as a kCorrupt Status, so a
// reader of outside files never indexes past the end. ByteWriter appends to
// a byte string it owns.
#ifndef DORVESTA_PLATFORM_BASE_BYTE_READER_H_
#define DORVESTA_PLATFORM_BASE_BYTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace dorvesta {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool empty() const { return remaining() == 0; }

  Result<std::uint8_t> ReadU8();
  Result<std::uint16_t> ReadU16LE();
  Result<std::uint32_t> ReadU32LE();
  Result<std::uint64_t> ReadU64LE();
  Result<double> ReadF64LE();
  // The next `n` bytes as a cursor of their own; this cursor moves past them.
  Result<ByteReader> Take(std::size_t n);
  // The next `n` bytes; this cursor moves past them.
  Result<std::span<const std::uint8_t>> ReadBytes(std::size_t n);
  Status Skip(std::size_t n);
  // Every byte that is left, without moving.
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(pos_); }

 private:
  Status Need(std::size_t n) const;

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class ByteWriter {
 public:
  void WriteU8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void WriteU16LE(std::uint16_t value);
  void WriteU32LE(std::uint32_t value);
  void WriteU64LE(std::uint64_t value);
  void WriteF64LE(double value);
  void WriteBytes(std::string_view bytes) { bytes_.append(bytes); }
  void WriteZeros(std::size_t n) { bytes_.append(n, '\0'); }
  // Overwrites two bytes already written, at `offset`.
  // REQUIRES: offset + 2 <= size().
  void PatchU16LE(std::size_t offset, std::uint16_t value);
  // REQUIRES: offset + 4 <= size().
  void PatchU32LE(std::size_t offset, std::uint32_t value);

  std::size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string Release() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The bytes of a string, for a reader.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_BASE_BYTE_READER_H_
