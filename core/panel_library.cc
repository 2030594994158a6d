/*
 * Lists the folder's documents and builds the library from them, parsing only those that the
 * entries of the previous refresh cannot supply. Each refresh collects its entries in a new map,
 * which then replaces the old one.
 */
#include "core/panel_library.h"

#include <utility>

#include "panel/panel_document.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"

namespace dorvesta {

Result<PanelLibrary> PanelLibraryCache::Refresh(FileSystem& fs, std::string_view folder,
                                                LocalTime now) {
  // Entries are keyed by file name alone, so those of another folder would be mistaken for this
  // one's.
  if (folder != folder_) {
    entries_.clear();
    folder_ = std::string(folder);
  }
  DV_ASSIGN_OR_RETURN(const std::vector<DirEntry> listed, fs.List(folder, "*.xml"));
  std::map<std::string, Entry> kept;
  PanelLibrary library;
  for (const DirEntry& file : listed) {
    if (!file.is_regular()) continue;
    auto cached = entries_.find(file.name);
    const bool settled = now.seconds - file.last_write.seconds >= kSettleSeconds;
    Entry entry;
    if (cached != entries_.end() && settled && cached->second.size == file.size &&
        cached->second.last_write == file.last_write) {
      entry = std::move(cached->second);
    } else {
      DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(JoinPath(folder, file.name)));
      Result<PanelDocument> document = ReadPanelDocument(DecodeFileText(bytes));
      // Size and time come from the listing made before the read, so a later change to either
      // shows up as a difference at the next refresh.
      entry.size = file.size;
      entry.last_write = file.last_write;
      entry.readable = document.ok();
      if (document.ok()) {
        entry.lot = std::make_shared<const report::LibraryLot>(report::LibraryLotOf(*document));
      } else {
        entry.why = document.status().message();
      }
    }
    if (entry.readable) {
      library.lots.push_back(entry.lot);
    } else {
      library.unreadable.push_back({JoinPath(folder, file.name), entry.why});
    }
    kept.emplace(file.name, std::move(entry));
  }
  // Documents no longer listed drop out of the cache here.
  entries_ = std::move(kept);
  return library;
}

}  // namespace dorvesta
