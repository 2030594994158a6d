// What differs between two panel documents of one lot: the document a lot
// has and the one that re-issued antigram data of the lot would replace it
// with. The laboratory is told every difference, since a typing that
// changes can change which antibodies a panel rules out.
#ifndef DORVESTA_PANEL_PANEL_CHANGES_H_
#define DORVESTA_PANEL_PANEL_CHANGES_H_

#include <string>
#include <vector>

#include "panel/panel_document.h"

namespace dorvesta {

// One line per difference, header first, then by cell number: "expiry
// 2026-03-31 became 2026-06-30"; "cell 3 (donor 411207): K + became 0";
// "cell 3: donor 411207 became 411290"; "cell 12 (donor 500001) added";
// "cell 11 (donor 499873) removed"; "cell 4 (donor 411208): Rh R1R1 became
// R1r"; "cell 5 (donor 411209): special typing "Bg(a+)" became none". Cells
// are matched in document order (the order of their numbers), antigens by
// name; a cell whose number changed is told as "cell 3: number 3 became 4".
// Empty when the documents say the same.
std::vector<std::string> DescribePanelChanges(const PanelDocument& before,
                                              const PanelDocument& after);

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_PANEL_CHANGES_H_
