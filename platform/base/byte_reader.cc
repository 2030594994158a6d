#include "platform/base/byte_reader.h"

#include <bit>

#include "platform/base/abandon.h"

namespace dorvesta {

Status ByteReader::Need(std::size_t n) const {
  if (n > remaining()) return Shortage(n);
  return Status::Ok();
}

Status ByteReader::Shortage(std::size_t n) const {
  return CorruptError("needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) +
                      ", only " + std::to_string(remaining()) + " left");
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
