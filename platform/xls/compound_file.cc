#include "platform/xls/compound_file.h"

#include <algorithm>
#include <cstddef>

#include "platform/base/abandon.h"
#include "platform/base/byte_reader.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"
#include "platform/xls/compound_file_format.h"

namespace dorvesta {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A cursor at `offset` of `bytes`, for a field of a fixed layout; its reads
// fail past the end.
ByteReader At(Bytes bytes, std::size_t offset) {
  // subspan() must not start past the end, so a too large offset is cut to the size and gives an
  // empty cursor.
  return ByteReader(bytes.subspan(std::min(offset, bytes.size())));
}

std::string Hex(std::uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// One decoded directory entry. The links are indexes into the container's entries_, or kNoStream.
// `start` is a regular or a mini sector number depending on `size`, as ReadStream() decides; in
// the root entry, `start` and `size` describe the mini stream.
struct DirEntry {
  std::string name;  // UTF-8
  std::uint8_t type = 0;
  std::uint32_t left = cfb::kNoStream, right = cfb::kNoStream, child = cfb::kNoStream;
  std::uint32_t start = cfb::kEndOfChain;
  std::uint64_t size = 0;
};

// Reads from a view of the file, which must outlive it. Open() has to succeed before ReadStream(),
// since the lookup uses entries_[0] without a check.
class Container {
 public:
  explicit Container(std::span<const std::uint8_t> file) : file_(file) {}

  Status Open();
  Result<std::vector<std::uint8_t>> ReadStream(std::string_view name);

 private:
  // The header fills the first sector (padded to 4096 bytes in version 4),
  // so sector n starts at (n + 1) sector sizes.
  std::size_t SectorCount() const {
    // With 512-byte sectors, 1536 bytes hold the header and 2 sectors; one byte more counts as a
    // third, short one.
    return file_.size() <= sector_size_ ? 0 : (file_.size() - 1) / sector_size_;
  }
  // The bytes of a regular sector; a short last sector gives what is there.
  Result<std::span<const std::uint8_t>> Sector(std::uint32_t id) const;
  // The sectors of a chain that starts at `start`, through `table`.
  Result<std::vector<std::uint32_t>> Chain(std::uint32_t start,
                                           const std::vector<std::uint32_t>& table,
                                           std::string_view what) const;
  // The bytes of a chain of regular sectors, cut to `size`.
  Result<std::vector<std::uint8_t>> ReadChain(std::uint32_t start, std::uint64_t size,
                                              std::string_view what) const;
  Status ReadFat(Bytes header);
  Status ReadDirectory(std::uint32_t first_sector);
  Status ReadDirEntry(Bytes entry);
  Result<const DirEntry*> FindStream(std::string_view name) const;
  Result<std::vector<std::uint8_t>> ReadMiniStream(const DirEntry& entry);

  std::span<const std::uint8_t> file_;
  std::size_t sector_size_ = 512;
  bool version4_ = false;
  std::uint32_t mini_fat_start_ = cfb::kEndOfChain;
  std::uint32_t mini_fat_count_ = 0;
  // fat_[n] is the sector that follows sector n in its chain, or a marker.
  std::vector<std::uint32_t> fat_;
  // Kept in file order, so that an index is the entry number the links use. FindStream() returns a
  // pointer into this vector, so it must not grow after Open().
  std::vector<DirEntry> entries_;
};

Result<std::span<const std::uint8_t>> Container::Sector(std::uint32_t id) const {
  if (id >= SectorCount()) {
    return CorruptError("sector " + std::to_string(id) + " lies past the end of the file");
  }
  // The number is widened before 1 is added, so the sum is not cut to 32 bits. As `id` is below
  // SectorCount(), the offset is below the file size and the difference in the next line cannot
  // wrap. Sector 2 of 512 bytes starts at 1536.
  const std::size_t offset = (std::size_t{id} + 1) * sector_size_;
  return file_.subspan(offset, std::min(sector_size_, file_.size() - offset));
}

// A `start` of kEndOfChain gives an empty chain. With the table {2, kEndOfChain, 1}, a start of 0
// gives 0, 2, 1.
Result<std::vector<std::uint32_t>> Container::Chain(std::uint32_t start,
                                                    const std::vector<std::uint32_t>& table,
                                                    std::string_view what) const {
  std::vector<std::uint32_t> chain;
  std::vector<bool> seen(table.size());
  // Each sector can be visited once, so the walk ends after table.size() steps.
  for (std::uint32_t id = start; id != cfb::kEndOfChain; id = table[id]) {
    // Has to come before seen[id] and table[id] are used. A marker such as kFreeSector in the
    // middle of a chain also ends up here, as its number is far beyond the table.
    if (id >= table.size()) {
      return CorruptError(
          std::string(what) + ": sector chain reaches " +
          (id > cfb::kMaxRegularSector ? "the marker " + Hex(id) : "sector " + std::to_string(id)) +
          ", outside the allocation table");
    }
    if (seen[id]) {
      return CorruptError(std::string(what) + ": sector chain loops back to sector " +
                          std::to_string(id));
    }
    seen[id] = true;
    chain.push_back(id);
  }
  return chain;
}

Result<std::vector<std::uint8_t>> Container::ReadChain(std::uint32_t start, std::uint64_t size,
                                                       std::string_view what) const {
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint32_t> chain, Chain(start, fat_, what));
  // Tested before reserve(), so a size read from the file cannot claim more memory than its chain
  // covers. Two sectors of 512 bytes take up to 1024 bytes; a chain longer than needed is accepted
  // and its tail ignored.
  if (size > std::uint64_t{chain.size()} * sector_size_) {
    return CorruptError(std::string(what) + ": " + std::to_string(size) +
                        " bytes do not fit in its chain of " + std::to_string(chain.size()) +
                        " sectors");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  for (std::uint32_t id : chain) {
    if (bytes.size() >= size) break;
    auto sector = Sector(id);
    if (!sector.ok()) return sector.status().Prefixed(std::string(what));
    const std::size_t n = std::min<std::uint64_t>(sector->size(), size - bytes.size());
    bytes.insert(bytes.end(), sector->begin(), sector->begin() + n);
  }
  // Sector() gives fewer bytes for a short last sector, so the copy can fall short although the
  // chain was long enough.
  if (bytes.size() < size) {
    return CorruptError(std::string(what) + ": the file ends inside its last sector");
  }
  return bytes;
}

Status Container::Open() {
  // The signature is tested before the full header length, so that a short file of another kind is
  // reported as such and not as truncated.
  if (file_.size() < cfb::kSignature.size() ||
      !std::equal(cfb::kSignature.begin(), cfb::kSignature.end(), file_.begin())) {
    return CorruptError("not an Excel 97-2003 workbook (no compound file signature)");
  }
  if (file_.size() < cfb::kHeaderSize) return CorruptError("file is truncated inside its header");
  const Bytes header = file_.first(cfb::kHeaderSize);
  DV_ASSIGN_OR_RETURN(const std::uint16_t major, At(header, cfb::kMajorVersionOffset).ReadU16LE());
  DV_ASSIGN_OR_RETURN(const std::uint16_t byte_order,
                      At(header, cfb::kByteOrderOffset).ReadU16LE());
  DV_ASSIGN_OR_RETURN(const std::uint16_t sector_shift,
                      At(header, cfb::kSectorShiftOffset).ReadU16LE());
  DV_ASSIGN_OR_RETURN(const std::uint16_t mini_shift,
                      At(header, cfb::kMiniSectorShiftOffset).ReadU16LE());
  if (byte_order != cfb::kByteOrderMark) {
    return CorruptError("compound file header has a bad byte order mark");
  }
  // Only these two pairs pass, so the shift that sets sector_size_ below cannot be out of range.
  if (!((major == cfb::kVersion3 && sector_shift == cfb::kVersion3SectorShift) ||
        (major == cfb::kVersion4 && sector_shift == cfb::kVersion4SectorShift))) {
    return CorruptError("compound file version " + std::to_string(major) + " with sector shift " +
                        std::to_string(sector_shift) + " is not supported");
  }
  // ReadMiniStream() computes with the constant kMiniSectorSize, so no other mini sector size can
  // be read.
  if (mini_shift != cfb::kMiniSectorShift) {
    return CorruptError("compound file has a mini sector shift other than 6");
  }
  // Has to be set before ReadFat(), which counts and finds sectors by it.
  sector_size_ = std::size_t{1} << sector_shift;
  version4_ = major == cfb::kVersion4;
  return ReadFat(header);
}

Status Container::ReadFat(Bytes header) {
  DV_ASSIGN_OR_RETURN(const std::uint32_t fat_count,
                      At(header, cfb::kFatSectorCountOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(const std::uint32_t dir_start,
                      At(header, cfb::kFirstDirSectorOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(mini_fat_start_, At(header, cfb::kFirstMiniFatSectorOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(mini_fat_count_, At(header, cfb::kMiniFatSectorCountOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(std::uint32_t difat_sector,
                      At(header, cfb::kFirstDifatSectorOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(const std::uint32_t difat_count,
                      At(header, cfb::kDifatSectorCountOffset).ReadU32LE());
  // Bounds the loops below and the growth of fat_sectors by the size of the file.
  if (fat_count > SectorCount()) {
    return CorruptError("header announces " + std::to_string(fat_count) +
                        " FAT sectors, more than the file holds");
  }
  // The sector numbers of the FAT: 109 in the header, the rest in a chain of
  // DIFAT sectors whose last entry points to the next one.
  std::vector<std::uint32_t> fat_sectors;
  ByteReader header_difat = At(header, cfb::kHeaderDifatOffset);
  for (std::size_t i = 0; i < cfb::kHeaderDifatEntries; ++i) {
    DV_ASSIGN_OR_RETURN(const std::uint32_t id, header_difat.ReadU32LE());
    if (fat_sectors.size() < fat_count) fat_sectors.push_back(id);
  }
  std::vector<bool> seen(SectorCount());
  // Runs only when the header's 109 numbers are not enough. A DIFAT sector of 512 bytes lists 127:
  // for 300 FAT sectors, 109 come from the header, 127 from the first DIFAT sector and 64 from the
  // second.
  for (std::uint32_t step = 0; fat_sectors.size() < fat_count; ++step) {
    if (step >= difat_count || difat_sector >= SectorCount()) {
      return CorruptError("the DIFAT chain ends before all " + std::to_string(fat_count) +
                          " FAT sectors are listed");
    }
    if (seen[difat_sector]) {
      return CorruptError("the DIFAT chain loops back to sector " + std::to_string(difat_sector));
    }
    seen[difat_sector] = true;
    DV_ASSIGN_OR_RETURN(const auto bytes, Sector(difat_sector));
    ByteReader difat(bytes);
    // The last entry of a DIFAT sector is the number of the next one.
    const std::size_t entries = sector_size_ / cfb::kSectorNumberSize - 1;
    for (std::size_t i = 0; i < entries && fat_sectors.size() < fat_count; ++i) {
      DV_ASSIGN_OR_RETURN(const std::uint32_t id, difat.ReadU32LE());
      fat_sectors.push_back(id);
    }
    // Moves to the last 4 bytes wherever the loop stopped. After 64 numbers of a 512-byte sector,
    // 256 bytes are left and 252 are skipped; after all 127, none are. The min() keeps the
    // difference from wrapping when a short sector has less than one number left.
    DV_RETURN_IF_ERROR(difat.Skip(
        difat.remaining() - std::min<std::size_t>(cfb::kSectorNumberSize, difat.remaining())));
    DV_ASSIGN_OR_RETURN(difat_sector, difat.ReadU32LE());
  }
  for (std::uint32_t id : fat_sectors) {
    auto bytes = Sector(id);
    if (!bytes.ok()) return bytes.status().Prefixed("FAT");
    ByteReader fat(*bytes);
    while (fat.remaining() >= cfb::kSectorNumberSize) {
      DV_ASSIGN_OR_RETURN(const std::uint32_t entry, fat.ReadU32LE());
      fat_.push_back(entry);
    }
  }
  // The directory is itself a chain in the FAT, so fat_ must be complete by now.
  return ReadDirectory(dir_start);
}

Status Container::ReadDirectory(std::uint32_t first_sector) {
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint32_t> chain,
                      Chain(first_sector, fat_, "directory"));
  for (std::uint32_t id : chain) {
    auto bytes = Sector(id);
    if (!bytes.ok()) return bytes.status().Prefixed("directory");
    ByteReader sector(*bytes);
    while (sector.remaining() >= cfb::kDirEntrySize) {
      DV_ASSIGN_OR_RETURN(const Bytes entry, sector.ReadBytes(cfb::kDirEntrySize));
      DV_RETURN_IF_ERROR(ReadDirEntry(entry));
    }
  }
  // FindStream() and ReadMiniStream() take entries_[0] as the root without testing it again.
  if (entries_.empty() || entries_[0].type != cfb::kTypeRoot) {
    return CorruptError("directory has no root entry");
  }
  return Status::Ok();
}

Status Container::ReadDirEntry(Bytes entry) {
  DirEntry e;
  DV_ASSIGN_OR_RETURN(const Bytes raw_name,
                      At(entry, cfb::kEntryNameOffset).ReadBytes(cfb::kEntryNameSize));
  DV_ASSIGN_OR_RETURN(const std::uint16_t name_bytes,
                      At(entry, cfb::kEntryNameLengthOffset).ReadU16LE());
  // The length counts the terminating zero; a bad length gives no name.
  const std::size_t used =
      name_bytes >= 2 && name_bytes <= cfb::kEntryNameSize ? name_bytes - 2u : 0u;
  // A name of eight letters has a stored length of 18, which leaves 16 bytes to convert.
  e.name = Utf16ToUtf8(std::string_view(reinterpret_cast<const char*>(raw_name.data()), used),
                       Utf16Order::kLittleEndian);
  DV_ASSIGN_OR_RETURN(e.type, At(entry, cfb::kEntryTypeOffset).ReadU8());
  DV_ASSIGN_OR_RETURN(e.left, At(entry, cfb::kEntryLeftOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(e.right, At(entry, cfb::kEntryRightOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(e.child, At(entry, cfb::kEntryChildOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(e.start, At(entry, cfb::kEntryStartOffset).ReadU32LE());
  DV_ASSIGN_OR_RETURN(e.size, At(entry, cfb::kEntrySizeOffset).ReadU64LE());
  // Version 3 files may leave garbage in the high half of the size.
  if (!version4_) e.size &= 0xFFFFFFFF;
  // Unused entries are kept as well, since dropping one would shift the numbers the links refer
  // to.
  entries_.push_back(std::move(e));
  return Status::Ok();
}

Result<const DirEntry*> Container::FindStream(std::string_view name) const {
  // The children of the root form a binary tree through left, right; it is
  // walked with a visited set, so a damaged tree cannot make the walk loop.
  std::vector<bool> seen(entries_.size());
  std::vector<std::uint32_t> pending = {entries_[0].child};
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id == cfb::kNoStream) continue;
    if (id >= entries_.size()) {
      return CorruptError("directory points to entry " + std::to_string(id) + " of " +
                          std::to_string(entries_.size()));
    }
    if (seen[id]) return CorruptError("directory tree loops back to entry " + std::to_string(id));
    seen[id] = true;
    const DirEntry& entry = entries_[id];
    if (entry.type == cfb::kTypeStream && EqualsIgnoringCase(entry.name, name)) return &entry;
    pending.push_back(entry.left);
    pending.push_back(entry.right);
  }
  return NotFoundError("compound file holds no stream \"" + std::string(name) + "\"");
}

Result<std::vector<std::uint8_t>> Container::ReadMiniStream(const DirEntry& entry) {
  const DirEntry& root = entries_[0];
  // The mini stream and the mini FAT both lie in regular sectors, so ReadChain() fetches them
  // whole before the stream's own chain is followed.
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> mini_stream,
                      ReadChain(root.start, root.size, "mini stream"));
  if (mini_fat_count_ > SectorCount()) return CorruptError("mini FAT is larger than the file");
  DV_ASSIGN_OR_RETURN(
      const std::vector<std::uint8_t> mini_fat_bytes,
      ReadChain(mini_fat_start_, std::uint64_t{mini_fat_count_} * sector_size_, "mini FAT"));
  std::vector<std::uint32_t> mini_fat;
  ByteReader reader(mini_fat_bytes);
  while (reader.remaining() >= cfb::kSectorNumberSize) {
    // Inside this loop `entry` is a table value and hides the parameter of that name.
    DV_ASSIGN_OR_RETURN(const std::uint32_t entry, reader.ReadU32LE());
    mini_fat.push_back(entry);
  }

  const std::string what = "stream \"" + entry.name + "\"";
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint32_t> chain, Chain(entry.start, mini_fat, what));
  if (entry.size > chain.size() * cfb::kMiniSectorSize) {
    return CorruptError(what + ": " + std::to_string(entry.size) +
                        " bytes do not fit in its mini sector chain");
  }
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t id : chain) {
    if (bytes.size() >= entry.size) break;
    // Mini sectors count from the start of the mini stream, with no header before them: number 3
    // starts at byte 192. Chain() has checked the number against the mini FAT only, so the end is
    // still to be tested against the mini stream.
    const std::size_t offset = std::size_t{id} * cfb::kMiniSectorSize;
    const std::size_t n = std::min<std::uint64_t>(cfb::kMiniSectorSize, entry.size - bytes.size());
    if (offset + n > mini_stream.size()) {
      return CorruptError(what + ": mini sector " + std::to_string(id) +
                          " lies past the end of the mini stream");
    }
    bytes.insert(bytes.end(), mini_stream.begin() + offset, mini_stream.begin() + offset + n);
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> Container::ReadStream(std::string_view name) {
  DV_ASSIGN_OR_RETURN(const DirEntry* entry, FindStream(name));
  if (entry->size < cfb::kMiniStreamCutoff) return ReadMiniStream(*entry);
  return ReadChain(entry->start, entry->size, "stream \"" + entry->name + "\"");
}

// A directory entry without siblings, in the layout of compound_file_format.h.
void WriteDirEntry(ByteWriter& out, std::string_view name, std::uint8_t type, std::uint32_t child,
                   std::uint32_t start, std::uint32_t size) {
  const std::size_t begin = out.size();
  const std::string utf16 = Utf8ToUtf16Le(name);
  out.WriteBytes(utf16);
  // The name must fit in kEntryNameSize bytes as UTF-16, or this difference wraps.
  out.WriteZeros(cfb::kEntryNameSize - utf16.size());
  out.WriteU16LE(name.empty() ? 0 : static_cast<std::uint16_t>(utf16.size() + 2));
  out.WriteU8(type);
  out.WriteU8(1);                  // black
  out.WriteU32LE(cfb::kNoStream);  // left
  out.WriteU32LE(cfb::kNoStream);  // right
  out.WriteU32LE(child);
  out.WriteZeros(cfb::kEntryStartOffset - cfb::kEntryClassIdOffset);  // class id, state, times
  out.WriteU32LE(start);
  out.WriteU64LE(size);
  CHECK(out.size() - begin == cfb::kDirEntrySize);
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadCompoundStream(std::span<const std::uint8_t> file,
                                                     std::string_view name) {
  Container container(file);
  DV_RETURN_IF_ERROR(container.Open());
  return container.ReadStream(name);
}

Result<std::string> WriteCompoundFile(std::string_view name, std::string_view content) {
  constexpr std::size_t kSector = cfb::kVersion3SectorSize;
  constexpr std::size_t kEntriesPerFatSector = kSector / cfb::kSectorNumberSize;
  if (Utf8Length(name) > cfb::kMaxNameChars) {
    return InvalidError("stream name longer than 31 characters");
  }
  std::string data(content);
  // A shorter stream would have to lie in a mini stream, which this function does not write. The
  // entry records the padded size, so a reader gets the added zeros back as well.
  if (data.size() < cfb::kMiniStreamCutoff) data.resize(cfb::kMiniStreamCutoff, '\0');

  // Sectors in file order: the stream, the directory, then the FAT.
  const std::size_t data_sectors = (data.size() + kSector - 1) / kSector;
  // The FAT needs an entry for each data sector, for the directory and for its own sectors, so
  // adding one raises the need too. With 128 entries per sector, 127 data sectors need 129
  // entries; a second FAT sector makes that 130, which 256 cover.
  std::size_t fat_sectors = 1;
  while (fat_sectors * kEntriesPerFatSector < data_sectors + 1 + fat_sectors) ++fat_sectors;
  // More FAT sectors than the header has slots for would need a DIFAT chain, and the header is
  // written without one.
  if (fat_sectors > cfb::kHeaderDifatEntries) return InvalidError("workbook too large to write");
  // 5000 bytes fill sectors 0 to 9, so the directory is sector 10 and the FAT starts at 11.
  const auto dir_sector = static_cast<std::uint32_t>(data_sectors);
  const auto first_fat = static_cast<std::uint32_t>(data_sectors + 1);

  // The header, its fields in the order of their offsets.
  ByteWriter out;
  out.WriteBytes(std::string_view(reinterpret_cast<const char*>(cfb::kSignature.data()),
                                  cfb::kSignature.size()));
  out.WriteZeros(16);  // class id
  out.WriteU16LE(cfb::kMinorVersion);
  out.WriteU16LE(cfb::kVersion3);
  out.WriteU16LE(cfb::kByteOrderMark);
  out.WriteU16LE(cfb::kVersion3SectorShift);
  out.WriteU16LE(cfb::kMiniSectorShift);
  out.WriteZeros(6 + 4);  // reserved, directory sector count (0 in version 3)
  out.WriteU32LE(static_cast<std::uint32_t>(fat_sectors));
  out.WriteU32LE(dir_sector);
  out.WriteU32LE(0);  // transaction signature
  out.WriteU32LE(cfb::kMiniStreamCutoff);
  out.WriteU32LE(cfb::kEndOfChain);  // no mini FAT
  out.WriteU32LE(0);
  out.WriteU32LE(cfb::kEndOfChain);  // no DIFAT sectors
  out.WriteU32LE(0);
  for (std::size_t i = 0; i < cfb::kHeaderDifatEntries; ++i) {
    out.WriteU32LE(i < fat_sectors ? static_cast<std::uint32_t>(first_fat + i) : cfb::kFreeSector);
  }
  CHECK(out.size() == cfb::kHeaderSize);

  out.WriteBytes(data);
  // Fills up the last data sector; without this the directory would not start where dir_sector
  // says.
  out.WriteZeros(data_sectors * kSector - data.size());

  // The directory: the root, the stream, and two unused entries that fill
  // its sector.
  WriteDirEntry(out, "Root Entry", cfb::kTypeRoot, 1, cfb::kEndOfChain, 0);
  // This is entry 1, which the root names as its child, and its data begins in sector 0.
  WriteDirEntry(out, name, cfb::kTypeStream, cfb::kNoStream, 0,
                static_cast<std::uint32_t>(data.size()));
  for (int unused = 0; unused < 2; ++unused) {
    WriteDirEntry(out, "", cfb::kTypeUnused, cfb::kNoStream, cfb::kFreeSector, 0);
  }

  std::vector<std::uint32_t> fat(fat_sectors * kEntriesPerFatSector, cfb::kFreeSector);
  // With 10 data sectors, entries 0 to 8 point to 1 to 9, and entry 9 ends the chain. The padding
  // above gives at least one data sector, so the index data_sectors - 1 is valid.
  for (std::size_t i = 0; i + 1 < data_sectors; ++i) fat[i] = static_cast<std::uint32_t>(i + 1);
  fat[data_sectors - 1] = cfb::kEndOfChain;
  fat[dir_sector] = cfb::kEndOfChain;
  for (std::size_t i = 0; i < fat_sectors; ++i) fat[first_fat + i] = cfb::kFatSector;
  for (std::uint32_t entry : fat) out.WriteU32LE(entry);
  return out.Release();
}

}  // namespace dorvesta
