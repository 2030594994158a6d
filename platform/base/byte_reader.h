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

  // The short reads are inline: readers of record formats make them for
  // every field. Only a shortage goes out of line.
  Result<std::uint8_t> ReadU8() {
    if (remaining() < 1) return Shortage(1);
    return bytes_[pos_++];
  }
  Result<std::uint16_t> ReadU16LE() {
    if (remaining() < 2) return Shortage(2);
    const auto value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }
  Result<std::uint32_t> ReadU32LE() {
    if (remaining() < 4) return Shortage(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[pos_ + i];
    pos_ += 4;
    return value;
  }
  Result<std::uint64_t> ReadU64LE();
  Result<double> ReadF64LE();
  // The next `n` bytes as a cursor of their own; this cursor moves past them.
  Result<ByteReader> Take(std::size_t n);
  // The next `n` bytes; this cursor moves past them.
  Result<std::span<const std::uint8_t>> ReadBytes(std::size_t n) {
    if (n > remaining()) return Shortage(n);
    const auto bytes = bytes_.subspan(pos_, n);
    pos_ += n;
    return bytes;
  }
  Status Skip(std::size_t n) {
    if (n > remaining()) return Shortage(n);
    pos_ += n;
    return Status::Ok();
  }
  // Every byte that is left, without moving.
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(pos_); }

 private:
  Status Need(std::size_t n) const;
  // The failure of a read of `n` bytes when fewer are left.
  Status Shortage(std::size_t n) const;

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class ByteWriter {
 public:
  void WriteU8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // Writers of record formats call these for every field, so they are
  // inline and append a value's bytes at once.
  void WriteU16LE(std::uint16_t value) { WriteLittleEndian(value); }
  void WriteU32LE(std::uint32_t value) { WriteLittleEndian(value); }
  void WriteU64LE(std::uint64_t value) { WriteLittleEndian(value); }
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
  template <typename Unsigned>
  void WriteLittleEndian(Unsigned value) {
    char bytes[sizeof value];
    for (std::size_t i = 0; i < sizeof value; ++i) {
      bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    bytes_.append(bytes, sizeof bytes);
  }

  std::string bytes_;
};

// The bytes of a string, for a reader.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_BASE_BYTE_READER_H_
