// Constants of the compound file container that holds a ".xls" workbook,
// shared by its reader and writer: the header's fields, the
// special sector numbers of the allocation tables, and the layout of a
// directory entry. doc/formats/compound-file.md describes the container.
#ifndef DORVESTA_PLATFORM_XLS_COMPOUND_FILE_FORMAT_H_
#define DORVESTA_PLATFORM_XLS_COMPOUND_FILE_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace dorvesta::cfb {

// The first eight bytes of every compound file.
constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The header fills the first 512 bytes; the sectors follow it. Offsets of
// its fields, all little-endian:
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kClassIdOffset = 8;              // 16 bytes, zero
constexpr std::size_t kMinorVersionOffset = 24;        // u16
constexpr std::size_t kMajorVersionOffset = 26;        // u16: 3 or 4
constexpr std::size_t kByteOrderOffset = 28;           // u16: kByteOrderMark
constexpr std::size_t kSectorShiftOffset = 30;         // u16: 9 or 12
constexpr std::size_t kMiniSectorShiftOffset = 32;     // u16: 6
constexpr std::size_t kDirSectorCountOffset = 40;      // u32: 0 in version 3
constexpr std::size_t kFatSectorCountOffset = 44;      // u32
constexpr std::size_t kFirstDirSectorOffset = 48;      // u32
constexpr std::size_t kTransactionOffset = 52;         // u32: 0
constexpr std::size_t kMiniStreamCutoffOffset = 56;    // u32: kMiniStreamCutoff
constexpr std::size_t kFirstMiniFatSectorOffset = 60;  // u32
constexpr std::size_t kMiniFatSectorCountOffset = 64;  // u32
constexpr std::size_t kFirstDifatSectorOffset = 68;    // u32
constexpr std::size_t kDifatSectorCountOffset = 72;    // u32
// The first kHeaderDifatEntries sector numbers of the FAT (u32 each); a
// FAT of more sectors lists the rest in DIFAT sectors.
constexpr std::size_t kHeaderDifatOffset = 76;
constexpr std::size_t kHeaderDifatEntries = 109;

constexpr std::uint16_t kMinorVersion = 0x003E;
constexpr std::uint16_t kByteOrderMark = 0xFFFE;
// Version 3 has 512-byte sectors (shift 9), version 4 4096-byte ones (12).
constexpr std::uint16_t kVersion3 = 3;
constexpr std::uint16_t kVersion3SectorShift = 9;
constexpr std::uint16_t kVersion4 = 4;
constexpr std::uint16_t kVersion4SectorShift = 12;
constexpr std::size_t kVersion3SectorSize = std::size_t{1} << kVersion3SectorShift;
// Streams shorter than the cutoff live in the mini stream, in 64-byte
// mini sectors.
constexpr std::uint16_t kMiniSectorShift = 6;
constexpr std::size_t kMiniSectorSize = std::size_t{1} << kMiniSectorShift;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Sector numbers: up to kMaxRegularSector they name sectors; above it, an
// entry of an allocation table marks a sector's use or a chain's end.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;  // a sector of the DIFAT
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;    // a sector of the FAT
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// A FAT or mini FAT entry, and a DIFAT entry, are u32.
constexpr std::size_t kSectorNumberSize = 4;

// A directory entry: 128 bytes, four to a 512-byte sector. Offsets of its
// fields:
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kEntryNameOffset = 0;  // 64 bytes: UTF-16LE, zero-ended
constexpr std::size_t kEntryNameSize = 64;
constexpr std::size_t kEntryNameLengthOffset = 64;  // u16: bytes, with the zero
constexpr std::size_t kEntryTypeOffset = 66;        // u8: kType*
constexpr std::size_t kEntryColorOffset = 67;       // u8: red 0, black 1
constexpr std::size_t kEntryLeftOffset = 68;        // u32: sibling entry or kNoStream
constexpr std::size_t kEntryRightOffset = 72;       // u32: sibling entry or kNoStream
constexpr std::size_t kEntryChildOffset = 76;       // u32: child entry or kNoStream
constexpr std::size_t kEntryClassIdOffset = 80;     // 16 bytes
constexpr std::size_t kEntryStateOffset = 96;       // u32
constexpr std::size_t kEntryTimesOffset = 100;      // 2 x 8 bytes: created, modified
constexpr std::size_t kEntryStartOffset = 116;      // u32: first sector of the content
constexpr std::size_t kEntrySizeOffset = 120;       // u64: bytes of the content
// A name holds at most 31 characters and its terminating zero.
constexpr std::size_t kMaxNameChars = 31;

// Entry types.
constexpr std::uint8_t kTypeUnused = 0;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;
// An entry number that names no entry.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

}  // namespace dorvesta::cfb

#endif  // DORVESTA_PLATFORM_XLS_COMPOUND_FILE_FORMAT_H_
