// The result-file sorter: puts the antibody-screen test of a sample first,
// directly under the sample's start tag, so that the parser meets the screen
// test first and loads the screen's panel document first.
//
// Pure, and made on the sample as read: the file on disk is never
// rewritten (it is deleted once analysed, and kept as the analyser wrote it
// when its analysis fails).
#ifndef DORVESTA_ANALYSIS_RESULT_SORTER_H_
#define DORVESTA_ANALYSIS_RESULT_SORTER_H_

#include "analysis/result_document.h"

namespace dorvesta {

// The sample with its first <Test> whose Program begins with "08 AbScr"
// (the test element and every element inside it) moved right after its
// <Sample> start tag; the other elements keep their order. A sample without
// a screen test, or whose screen test is already first, comes back as it
// is. Only the sample's own tests take part: no test ever moves from one
// sample to another.
ResultSample SortScreenTestFirst(const ResultSample& sample);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_SORTER_H_
