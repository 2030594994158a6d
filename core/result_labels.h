// What the values of a result file become in the result view's labels and
// in an upload for the laboratory information system.
#ifndef DORVESTA_CORE_RESULT_LABELS_H_
#define DORVESTA_CORE_RESULT_LABELS_H_

#include <string>

#include "analysis/result_parser.h"
#include "core/config.h"
#include "lis/lis_upload.h"
#include "platform/base/calendar.h"

namespace dorvesta {

struct ResultLabels {
  std::string PName_Lb, PFName_Lb, BDate_Lb, PID_Lb, SID_Lb;
  std::string ResDate_Lb;  // also the new RDT2
  std::string Result_Lb;
};

// The patient, sample and result labels. The birth date and result date are
// shown day first; a file without a result date keeps the date shown before
// (`RDT2`). The result joins ABO, Rh, Kell and phenotype with blanks.
ResultLabels ResultLabelsOf(const ResultFileData& data, const std::string& RDT2);

// The upload of the picture named in `data.tempstr`, under the panel type
// `type_label` (the text of Type_Lb), written at `now`.
UploadInput UploadInputOf(const ResultFileData& data, const Config& config,
                          const std::string& type_label, LocalTime now);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_RESULT_LABELS_H_
