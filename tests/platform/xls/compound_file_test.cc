/*
 * Checks reading a named stream out of a compound file and writing one. The reader first gets a
 * version 4 file assembled here byte by byte, so it is tested on a layout that does not come from
 * our writer. The Put functions fill in the fields of that file, and Version4File places its
 * sectors and links them. The second test sends a short text through WriteCompoundFile and back.
 */
#include "platform/xls/compound_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xls/compound_file_format.h"

namespace dorvesta {
namespace {

// Stores the low byte first: 0x1234 becomes 34 12. The vector must already reach past the field,
// since indexing neither grows it nor checks the range.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutEntry(std::vector<std::uint8_t>& out, std::size_t at, const std::string& name,
              std::uint8_t type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  // Names are UTF-16. Only the low bytes are set, which is enough for ASCII names in a buffer that
  // starts out as zeros. The length is in bytes and includes the terminator: "Workbook" gives 2 *
  // (8 + 1) = 18.
  for (std::size_t i = 0; i < name.size(); ++i) out[at + 2 * i] = name[i];
  Put16(out, at + cfb::kEntryNameLengthOffset, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  out[at + cfb::kEntryTypeOffset] = type;
  out[at + cfb::kEntryColorOffset] = 1;
  Put32(out, at + cfb::kEntryLeftOffset, cfb::kNoStream);
  Put32(out, at + cfb::kEntryRightOffset, cfb::kNoStream);
  Put32(out, at + cfb::kEntryChildOffset, child);
  Put32(out, at + cfb::kEntryStartOffset, start);
  Put32(out, at + cfb::kEntrySizeOffset, size);
}

// A version 4 file (4096-byte sectors) as other writers make it: the header
// padded to a whole sector, then the FAT (sector 0), the directory (sector
// 1) and the stream "Workbook" in sectors 2 and 3.
std::vector<std::uint8_t> Version4File(const std::string& content) {
  constexpr std::size_t kSector = 4096;
  // Five sectors: the header, the FAT, the directory and two for the stream. The content must
  // therefore fit in 8192 bytes, and it must reach the mini stream cutoff, below which a reader
  // looks for it in the mini stream instead.
  std::vector<std::uint8_t> file(5 * kSector);
  std::copy(cfb::kSignature.begin(), cfb::kSignature.end(), file.begin());
  Put16(file, cfb::kMinorVersionOffset, cfb::kMinorVersion);
  Put16(file, cfb::kMajorVersionOffset, cfb::kVersion4);
  Put16(file, cfb::kByteOrderOffset, cfb::kByteOrderMark);
  Put16(file, cfb::kSectorShiftOffset, cfb::kVersion4SectorShift);
  Put16(file, cfb::kMiniSectorShiftOffset, cfb::kMiniSectorShift);
  Put32(file, cfb::kDirSectorCountOffset, 1);
  Put32(file, cfb::kFatSectorCountOffset, 1);
  Put32(file, cfb::kFirstDirSectorOffset, 1);
  Put32(file, cfb::kMiniStreamCutoffOffset, cfb::kMiniStreamCutoff);
  Put32(file, cfb::kFirstMiniFatSectorOffset, cfb::kEndOfChain);
  Put32(file, cfb::kFirstDifatSectorOffset, cfb::kEndOfChain);
  for (std::size_t i = 0; i < cfb::kHeaderDifatEntries; ++i) {
    Put32(file, cfb::kHeaderDifatOffset + 4 * i, i == 0 ? 0 : cfb::kFreeSector);
  }
  // Sector n begins at (n + 1) * 4096 because the header fills a whole sector: sector 0 is at
  // 4096, sector 1 at 8192 and sector 2 at 12288.
  const std::size_t fat = kSector, directory = 2 * kSector;
  // One 4-byte entry per sector, holding the next sector of its chain. All start as free; then 0
  // is marked as the FAT itself, 1 ends the directory, 2 leads to 3, and 3 ends the stream.
  for (std::size_t i = 0; i < kSector / 4; ++i) Put32(file, fat + 4 * i, cfb::kFreeSector);
  Put32(file, fat + 0, cfb::kFatSector);
  Put32(file, fat + 4, cfb::kEndOfChain);
  Put32(file, fat + 8, 3);
  Put32(file, fat + 12, cfb::kEndOfChain);
  // Unused entries are written out too, because a link left at zero would point to entry 0 instead
  // of to nothing.
  for (std::size_t i = 0; i < kSector / cfb::kDirEntrySize; ++i) {
    PutEntry(file, directory + i * cfb::kDirEntrySize, "", 0, cfb::kNoStream, 0, 0);
  }
  // The root's child is entry 1, the stream below. The root has no chain of its own, as there is
  // no mini stream.
  PutEntry(file, directory, "Root Entry", cfb::kTypeRoot, 1, cfb::kEndOfChain, 0);
  PutEntry(file, directory + cfb::kDirEntrySize, "Workbook", cfb::kTypeStream, cfb::kNoStream, 2,
           static_cast<std::uint32_t>(content.size()));
  std::copy(content.begin(), content.end(), file.begin() + 3 * kSector);
  return file;
}

TEST(CompoundFile, ReadsAVersion4FileWhoseSectorsFollowAWholeSectorOfHeader) {
  std::string content(5000, '\0');
  // i * 7 alone repeats every 256 bytes, which would make both sectors alike. With i / 251 added,
  // byte 0 is 0 and byte 4096 is 16, so reading the wrong sector shows.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  // The name is in lower case here, though the file says "Workbook": names match ignoring case.
  const auto stream = ReadCompoundStream(Version4File(content), "workbook");
  ASSERT_TRUE(stream.ok()) << stream.status().message();
  EXPECT_EQ(std::string(stream->begin(), stream->end()), content);
}

TEST(CompoundFile, ReadsBackWhatItWrites) {
  const std::string content = "BIFF bytes";
  const auto file = WriteCompoundFile("Workbook", content);
  ASSERT_TRUE(file.ok());
  const auto stream = ReadCompoundStream(
      std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()), "Workbook");
  ASSERT_TRUE(stream.ok()) << stream.status().message();
  ASSERT_GE(stream->size(), content.size());  // padded to 4096 bytes
  EXPECT_EQ(std::string(stream->begin(), stream->begin() + content.size()), content);
}

}  // namespace
}  // namespace dorvesta
