// The panel documents of the panel folder as the identification report
// suggests cells from them, read once and kept while they are unchanged.
// With a thousand lots in the folder, reading and parsing every document for
// every report would cost more than the rest of the analysis.
#ifndef DORVESTA_CORE_PANEL_LIBRARY_H_
#define DORVESTA_CORE_PANEL_LIBRARY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "identification/report_suggestions.h"
#include "platform/base/calendar.h"
#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

// A document that could not be read: its path and why.
struct UnreadablePanelDocument {
  std::string path;
  std::string why;
};

struct PanelLibrary {
  report::Library lots;  // file-name order
  std::vector<UnreadablePanelDocument> unreadable;
};

class PanelLibraryCache {
 public:
  // The documents ("*.xml") of `folder` now. A document is read again when
  // its size or last-write time changed, and also while its last-write time
  // is within `kSettleSeconds` of `now`: a document rewritten within the
  // second it was read keeps its time, and often its size. Fails only when
  // the folder cannot be listed or a document cannot be read (not when it
  // cannot be understood: that goes to `unreadable`).
  Result<PanelLibrary> Refresh(FileSystem& fs, std::string_view folder, LocalTime now);

  static constexpr std::int64_t kSettleSeconds = 2;

 private:
  struct Entry {
    std::int64_t size = 0;
    LocalTime last_write;
    bool readable = false;
    std::shared_ptr<const report::LibraryLot> lot;
    std::string why;  // when not readable
  };
  std::string folder_;
  std::map<std::string, Entry> entries_;  // by file name
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_PANEL_LIBRARY_H_
