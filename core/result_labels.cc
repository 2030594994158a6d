/*
 * Copies one result file's data into two forms: the labels to show, with dates formatted, and the
 * input of an upload, with the file's fields unchanged beside settings and a timestamp.
 */
#include "core/result_labels.h"

namespace dorvesta {

ResultLabels ResultLabelsOf(const ResultFileData& data, const std::string& RDT2) {
  ResultLabels labels;
  labels.PName_Lb = data.NP;
  labels.PFName_Lb = data.PP;
  labels.BDate_Lb = FormatBirthDate(data.BD);
  labels.PID_Lb = data.PID;
  labels.SID_Lb = data.OID;
  labels.ResDate_Lb = data.RDT.empty() ? RDT2 : FormatResultDate(data.RDT);
  // The blanks are put in even around empty fields: "A", "", "K" and "P" give "A  K P".
  labels.Result_Lb = data.ABO + " " + data.RH + " " + data.KELL + " " + data.PHENO;
  return labels;
}

UploadInput UploadInputOf(const ResultFileData& data, const Config& config,
                          const std::string& type_label, LocalTime now) {
  UploadInput input;
  input.InfoToLis = config.InfoToLis;
  input.InfoToLisPrefix = config.InfoToLisPrefix;
  input.JNumber = config.JNumber;
  input.Timestamp = FormatTimestamp(now);
  input.PID = data.PID;
  input.NP = data.NP;
  input.PP = data.PP;
  input.BD = data.BD;
  input.SX = data.SX;
  input.OID = data.OID;
  // Stays empty when the file gives no date; `RDT2` stands in only for the label.
  input.RDT = data.RDT;
  input.type_label = type_label;
  input.tempstr = data.tempstr;
  return input;
}

}  // namespace dorvesta
