/*
 * Turns little-endian bytes into numbers and back with shifts, so the byte order of the machine
 * does not matter. Each read asks Need() first and moves pos_ only after that succeeds, so a
 * failed read leaves the cursor where it was and pos_ never passes the end. Doubles travel as
 * their 64-bit pattern through the integer methods.
 */
#include "platform/base/byte_reader.h"

#include <bit>

#include "platform/base/abandon.h"

namespace dorvesta {

Status ByteReader::Need(std::size_t n) const {
  // Compares with remaining() rather than adding n to pos_, since that sum could wrap for a huge
  // n.
  if (n > remaining()) {
    return CorruptError("needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) +
                        ", only " + std::to_string(remaining()) + " left");
  }
  return Status::Ok();
}

Result<std::uint8_t> ByteReader::ReadU8() {
  DV_RETURN_IF_ERROR(Need(1));
  return bytes_[pos_++];
}

Result<std::uint16_t> ByteReader::ReadU16LE() {
  DV_RETURN_IF_ERROR(Need(2));
  const auto value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return value;
}

Result<std::uint32_t> ByteReader::ReadU32LE() {
  DV_RETURN_IF_ERROR(Need(4));
  std::uint32_t value = 0;
  // Goes from the last byte down, as that one is the most significant: 78 56 34 12 gives
  // 0x12345678.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[pos_ + i];
  pos_ += 4;
  return value;
}

Result<std::uint64_t> ByteReader::ReadU64LE() {
  DV_RETURN_IF_ERROR(Need(8));
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[pos_ + i];
  pos_ += 8;
  return value;
}

Result<double> ByteReader::ReadF64LE() {
  DV_ASSIGN_OR_RETURN(const std::uint64_t bits, ReadU64LE());
  return std::bit_cast<double>(bits);
}

Result<ByteReader> ByteReader::Take(std::size_t n) {
  DV_ASSIGN_OR_RETURN(const auto bytes, ReadBytes(n));
  // The new cursor starts at position 0 and cannot read beyond its n bytes. It views the same
  // memory, which must outlive both cursors.
  return ByteReader(bytes);
}

Result<std::span<const std::uint8_t>> ByteReader::ReadBytes(std::size_t n) {
  DV_RETURN_IF_ERROR(Need(n));
  const auto bytes = bytes_.subspan(pos_, n);
  pos_ += n;
  return bytes;
}

Status ByteReader::Skip(std::size_t n) {
  DV_RETURN_IF_ERROR(Need(n));
  pos_ += n;
  return Status::Ok();
}

void ByteWriter::WriteU16LE(std::uint16_t value) {
  WriteU8(value & 0xFF);
  WriteU8(value >> 8);
}

void ByteWriter::WriteU32LE(std::uint32_t value) {
  for (int i = 0; i < 4; ++i) WriteU8((value >> (8 * i)) & 0xFF);
}

void ByteWriter::WriteU64LE(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) WriteU8((value >> (8 * i)) & 0xFF);
}

void ByteWriter::WriteF64LE(double value) { WriteU64LE(std::bit_cast<std::uint64_t>(value)); }

void ByteWriter::PatchU16LE(std::size_t offset, std::uint16_t value) {
  // Patching never grows the string, so the place must have been written before, with WriteZeros()
  // for example.
  CHECK(offset + 2 <= bytes_.size());
  bytes_[offset] = static_cast<char>(value & 0xFF);
  bytes_[offset + 1] = static_cast<char>(value >> 8);
}

void ByteWriter::PatchU32LE(std::size_t offset, std::uint32_t value) {
  PatchU16LE(offset, value & 0xFFFF);
  PatchU16LE(offset + 2, value >> 16);
}

}  // namespace dorvesta
