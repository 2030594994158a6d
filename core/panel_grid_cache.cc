#include "core/panel_grid_cache.h"

#include <utility>

namespace dorvesta {

std::shared_ptr<const StringGrid> PanelGridCache::Find(std::string_view path,
                                                       std::string_view bytes) const {
  const auto it = entries_.find(path);
  if (it == entries_.end() || it->second.bytes != bytes) return nullptr;
  return it->second.grid;
}

std::shared_ptr<const StringGrid> PanelGridCache::Keep(const std::string& path, std::string bytes,
                                                       StringGrid grid) {
  if (entries_.size() >= kKeptDocuments && !entries_.contains(path)) entries_.clear();
  Entry& entry = entries_[path];
  entry.bytes = std::move(bytes);
  entry.grid = std::make_shared<const StringGrid>(std::move(grid));
  return entry.grid;
}

}  // namespace dorvesta
