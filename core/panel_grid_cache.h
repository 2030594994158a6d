// The panel grids that the checks before an analysis load, kept from one
// result file to the next. A laboratory tests the same few lots for weeks,
// and reading a panel document into a grid is most of the work of checking
// that a file's reactions fall on the lot's donor rows.
#ifndef DORVESTA_CORE_PANEL_GRID_CACHE_H_
#define DORVESTA_CORE_PANEL_GRID_CACHE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/string_grid.h"

namespace dorvesta {

class PanelGridCache {
 public:
  // The grid kept for the document at `path`, or null when none is kept or
  // the document's bytes are no longer `bytes`: a document mended or
  // replaced since is loaded again.
  std::shared_ptr<const StringGrid> Find(std::string_view path, std::string_view bytes) const;
  // Keeps `grid`, loaded from `bytes`, for the document at `path`, in place
  // of what was kept for it. When kKeptDocuments documents are kept already,
  // all are forgotten first, so that the cache stays small in a laboratory
  // that goes through many lots. A grid handed out stays valid after it is
  // forgotten.
  std::shared_ptr<const StringGrid> Keep(const std::string& path, std::string bytes,
                                         StringGrid grid);
  // Forgets every document, as when the code table that the grids' headings
  // come from is loaded again.
  void Clear() { entries_.clear(); }

  static constexpr std::size_t kKeptDocuments = 8;

 private:
  struct Entry {
    std::string bytes;
    std::shared_ptr<const StringGrid> grid;
  };
  std::map<std::string, Entry, std::less<>> entries_;  // by path
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_PANEL_GRID_CACHE_H_
