#include "core/sample_journal.h"

#include <algorithm>
#include <span>

#include "platform/base/abandon.h"
#include "platform/base/numbers.h"
#include "platform/crypto/crypto.h"

namespace dorvesta {
namespace {

constexpr std::string_view kNext = "next ";
constexpr std::string_view kSent = "sent ";
constexpr std::string_view kAnalysed = "analysed ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDigestDigits = 40;

bool IsDigest(std::string_view text) {
  return text.size() == kDigestDigits && std::all_of(text.begin(), text.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
         });
}

}  // namespace

std::string FormatSampleJournal(const SampleJournal& journal) {
  std::string text = std::string(kNext) + std::to_string(journal.uploads.next_number);
  text += kLineEnd;
  for (const std::string& record : journal.uploads.records) {
    text += std::string(kSent) + record + std::string(kLineEnd);
  }
  for (const std::string& digest : journal.analysed) {
    text += std::string(kAnalysed) + digest + std::string(kLineEnd);
  }
  return text;
}

Result<SampleJournal> ParseSampleJournal(std::string_view text) {
  const auto damaged = [](const std::string& why) {
    return CorruptError("damaged journal: " + why);
  };
  if (!text.ends_with(kLineEnd)) return damaged("it does not end with a whole line");
  SampleJournal journal;
  bool numbered = false;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kLineEnd.size());
    if (line.starts_with(kNext) && !numbered) {
      const Result<int> next = StrToInt(std::string(line.substr(kNext.size())));
      if (!next.ok() || *next < 0) return damaged("\"" + std::string(line) + "\"");
      journal.uploads.next_number = *next;
      numbered = true;
    } else if (line.starts_with(kSent) && numbered) {
      journal.uploads.records.emplace(line.substr(kSent.size()));
    } else if (line.starts_with(kAnalysed) && numbered && IsDigest(line.substr(kAnalysed.size()))) {
      journal.analysed.emplace(line.substr(kAnalysed.size()));
    } else {
      return damaged("\"" + std::string(line.substr(0, 40)) + "\"");
    }
  }
  if (!numbered) return damaged("it is empty");
  return journal;
}

bool RecordUpload(SampleJournal& journal, const UploadOutcome& outcome) {
  if (outcome.kind != UploadOutcome::Kind::kWritten &&
      outcome.kind != UploadOutcome::Kind::kWaiting) {
    return false;
  }
  journal.uploads.records.insert(outcome.record);
  journal.uploads.next_number = std::max(journal.uploads.next_number, outcome.number + 1);
  return true;
}

std::string ContentDigest(std::string_view bytes) { return Require(Sha1Hex(bytes)); }

}  // namespace dorvesta
