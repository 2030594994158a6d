// Soundness of antigram data: what a data file must satisfy before any of
// it becomes a panel document. The converter's own bit routines decode
// damaged Base64 without complaint (a foreign character gives six zero bits,
// a short group its bits as a number of their own, zero bytes vanish), so a
// damaged line would silently shift or change antigen typings; these checks
// refuse such a file instead. The converter (panel/antigram_converter.h)
// runs them first; the format and its rules are in
// doc/formats/antigram-data.md.
#ifndef DORVESTA_PANEL_ANTIGRAM_CHECK_H_
#define DORVESTA_PANEL_ANTIGRAM_CHECK_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/base/status.h"
#include "platform/text/text_list.h"

namespace dorvesta {

// The intake drops the data file's first line and this many characters of
// its second line; the data lines follow.
inline constexpr int kLinesBeforeData = 1;
inline constexpr std::size_t kSecondLineHead = 28;

// The typings a panel sheet gives an antigen: "+" present, "0" absent, "w"
// and "+w" weak, "+s" strong, "nt" not tested, and an empty field (not
// typed). Matched exactly. The exclusion acts on "+" and "0" only; any other
// typing never excludes. The list is kept this small on purpose: each typing
// added is one more value that a damaged "+" or "0" could turn into
// unnoticed ("/" is one bit away from "+").
inline constexpr std::array<std::string_view, 7> kAntigenTypings = {"+",  "0",  "w", "+w",
                                                                    "+s", "nt", ""};
bool IsAntigenTyping(std::string_view value);

// Checks the data lines as the intake leaves them (Memo5: the file without
// its first line and without the first 28 characters of its second line;
// UTF-8 text as loaded from Windows-1252). Every line must be standard
// Base64 on its own: only characters of the alphabet, a whole number of
// groups of four, "=" padding only at the end of the line and without bits
// beyond the data in the padded group. Its decoded bytes must hold no
// control character (no zero byte, no line break, none below 0x20, DEL, nor
// the five bytes Windows-1252 leaves undefined). Every line is checked, also
// those after the end of the panel's part. An empty line is allowed.
//
// Fails (kCorrupt) naming the line of the file (the first data line is line
// 2) and the character of the line, with the offending character shown
// escaped.
Status CheckAntigramLines(const TextList& Memo5);

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_ANTIGRAM_CHECK_H_
