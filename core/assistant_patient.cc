// The patient behind the sample: what the result file says of the patient's
// own antigens and automatic control, what the antibody register remembers of
// the patient's earlier samples, and the recording of this identification.
//
// The register is an aid like the report: a register that cannot be opened,
// read or written is reported once per cause, and the analysis, its pictures,
// workbooks and uploads go on exactly as without it.
#include <algorithm>

#include "core/assistant.h"
#include "identification/patient_typing.h"
#include "identification/report_patient.h"
#include "identification/report_statistics.h"
#include "platform/base/abandon.h"
#include "platform/base/numbers.h"
#include "platform/files/file_system.h"

namespace dorvesta {
namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// How often a server that does not answer is tried again.
constexpr std::int64_t kServerRetrySeconds = 60;
// With a register on a server and no Register setting: where the
// identifications wait that the server could not take, in the working folder.
constexpr std::string_view kUnsentFile = "register-unsent.sqlite";

std::vector<registry::AntigenCallEntry> CallsOfThisFile(const report::PatientTyping& typing) {
  std::vector<registry::AntigenCallEntry> calls;
  for (int antigen = 0; antigen < report::kAntigens; ++antigen) {
    const report::PatientAntigen& call = typing.antigens[antigen];
    if (call.call == report::PatientCall::kNotTyped || !call.earlier_sample.empty()) continue;
    calls.push_back(
        {std::string(report::AntigenName(antigen)), call.call == report::PatientCall::kPositive});
  }
  return calls;
}

// The earlier antibodies (other samples, oldest first) and antigen calls
// (every identification, this sample's earlier files included: a panel file
// often carries no phenotype where its screen did; newest first).
void UseHistory(const std::vector<registry::Identification>& history, const std::string& sample,
                report::PatientContext& patient) {
  std::vector<report::EarlierCall> calls;
  for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
    for (const registry::AntigenCallEntry& call : entry->antigens) {
      if (const std::optional<int> antigen = report::AntigenIndex(call.antigen)) {
        calls.push_back(
            {*antigen,
             call.positive ? report::PatientCall::kPositive : report::PatientCall::kNegative,
             entry->sample, entry->result_date});
      }
    }
  }
  report::UseEarlierCalls(calls, patient.typing);
  for (const registry::Identification& entry : history) {
    if (entry.sample == sample) continue;
    for (const registry::AntibodyEntry& antibody : entry.explanation) {
      if (const std::optional<int> antigen = report::AntigenIndex(antibody.antigen)) {
        patient.earlier.push_back({*antigen, entry.sample, entry.result_date, antibody.level});
      }
    }
  }
}

}  // namespace

Result<std::unique_ptr<registry::Register>> Assistant::OpenRegisterForCommand() {
  try {
    ReadSettings();
  } catch (const Abandon& error) {
    return error.status();
  }
  if (!state_.RegisterServer.empty()) return registry::OpenPostgresRegister(state_.RegisterServer);
  if (state_.Register.empty()) {
    return InvalidError(
        "the settings name no antibody register (settings Register, RegisterServer)");
  }
  return registry::OpenSqliteRegister(state_.Register);
}

Result<std::string> Assistant::HistoryOf(const std::string& patient_id) {
  DV_ASSIGN_OR_RETURN(const std::unique_ptr<registry::Register> reg, OpenRegisterForCommand());
  DV_ASSIGN_OR_RETURN(const std::vector<registry::Identification> history,
                      reg->History(patient_id));
  Note("antibody register: the entries of patient " + patient_id + " were shown");
  return registry::HistoryText(patient_id, history);
}

Status Assistant::ExportHistory(const std::string& path) {
  DV_ASSIGN_OR_RETURN(const std::unique_ptr<registry::Register> reg, OpenRegisterForCommand());
  DV_ASSIGN_OR_RETURN(const std::vector<registry::Identification> all, reg->All());
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs_, path, registry::HistoryCsv(all)));
  DV_RETURN_IF_ERROR(stage_.Commit());
  Note("antibody register: every entry written to " + path);
  return Status::Ok();
}

void Assistant::OpenRegister() {
  if (!state_.RegisterServer.empty()) {
    const std::string local = state_.Register.empty() ? std::string(kUnsentFile) : state_.Register;
    Result<std::unique_ptr<registry::Register>> opened = registry::OpenSqliteRegister(local);
    if (opened.ok()) {
      unsent_ = std::move(*opened);
      const Result<std::vector<registry::Identification>> waiting = unsent_->All();
      unsent_waiting_ = !waiting.ok() || !waiting->empty();
    } else {
      ReportOnce(opened.status().message() +
                 " (identifications the server cannot take now will not be kept)");
    }
    if (ConnectRegisterServer()) {
      Note("antibody register: " + register_->Where());
      RemoveExpiredEntries();
    }
    return;
  }
  if (state_.Register.empty()) return;
  Result<std::unique_ptr<registry::Register>> opened =
      registry::OpenSqliteRegister(state_.Register);
  if (!opened.ok()) {
    ReportOnce(opened.status().message() +
               " (the analysis goes on without the register: no history of earlier samples)");
    return;
  }
  register_ = std::move(*opened);
  Note("antibody register: " + state_.Register);
  RemoveExpiredEntries();
}

void Assistant::RemoveExpiredEntries() {
  if (state_.RegisterRetention.empty()) return;
  // The settings' check let only a whole number from 1 through.
  const Result<int> days = StrToInt(state_.RegisterRetention);
  if (!days.ok() || *days < 1) return;
  const LocalTime cutoff{clock_.Now().seconds - *days * kSecondsPerDay};
  const Result<int> removed = register_->RemoveRecordedBefore(FormatTimestamp(cutoff));
  if (!removed.ok()) {
    ReportOnce(removed.status().message());
  } else if (*removed > 0) {
    Note("antibody register: " + std::to_string(*removed) + " identification" +
         (*removed == 1 ? "" : "s") + " older than " + std::to_string(*days) + " days removed");
  }
}

bool Assistant::ConnectRegisterServer() {
  if (!register_) {
    // A server that does not answer costs a few seconds a try: not for
    // every file of a backlog.
    if (clock_.Now() < next_server_try_) return false;
    next_server_try_ = {clock_.Now().seconds + kServerRetrySeconds};
    Result<std::unique_ptr<registry::Register>> opened =
        registry::OpenPostgresRegister(state_.RegisterServer);
    if (!opened.ok()) {
      const bool unreachable = opened.status().code() == StatusCode::kIoError;
      ReportOnce(opened.status().message() +
                 (unreachable ? " (the analysis goes on without the patients' history; "
                                "identifications are kept and sent when the server answers)"
                              : " (the analysis goes on without the register)"));
      return false;
    }
    register_ = std::move(*opened);
  }
  SendUnsent();
  return true;
}

void Assistant::SendUnsent() {
  if (!unsent_ || !unsent_waiting_) return;
  const Result<std::vector<registry::Identification>> waiting = unsent_->All();
  if (!waiting.ok()) {
    ReportOnce(waiting.status().message());
    return;
  }
  for (const registry::Identification& entry : *waiting) {
    // Removed from the local file only once the server has it: a failure
    // between the two sends it twice, never loses it.
    const Status sent = register_->Record(entry);
    if (!sent.ok()) return;
    const Status removed = unsent_->Remove(entry);
    if (!removed.ok()) {
      ReportOnce(removed.message());
      return;
    }
    Note("antibody register: sample " + entry.sample + " sent to the server");
  }
  unsent_waiting_ = false;
}

void Assistant::KeepUnsent(const registry::Identification& entry) {
  if (!unsent_) return;
  const Status kept = unsent_->Record(entry);
  if (!kept.ok()) {
    ReportOnce(kept.message() + " (an identification the server could not take is lost)");
    return;
  }
  unsent_waiting_ = true;
  Note("antibody register: sample " + entry.sample + " kept until the server answers");
}

const report::PatientContext& Assistant::GatherPatient() {
  if (patient_context_) return *patient_context_;
  report::PatientContext& patient = patient_context_.emplace();
  patient.typing = report::ReadPatientTyping(state_.RH, state_.KELL, state_.PHENO);
  patient.autocontrol_value = state_.autocontrol;
  patient.autocontrol = report::ReadAutoControl(state_.autocontrol);
  const bool server = !state_.RegisterServer.empty();
  if (!server && !register_) {
    patient.history_unavailable = state_.Register.empty() ? "no antibody register is kept"
                                                          : "the antibody register cannot be used";
    return patient;
  }
  if (state_.PID.empty()) {
    patient.no_patient_id = true;
    patient.history_unavailable = "the result file gives no patient identifier";
    return patient;
  }
  if (server && !ConnectRegisterServer()) {
    patient.history_unavailable = "the antibody register's server cannot be reached";
    return patient;
  }
  const Result<std::vector<registry::Identification>> history = register_->History(state_.PID);
  if (!history.ok()) {
    ReportOnce(history.status().message() + " (the analysis of sample " + state_.OID +
               " goes on without the patient's history)");
    patient.history_unavailable = "the antibody register cannot be read";
    return patient;
  }
  UseHistory(*history, state_.OID, patient);
  return patient;
}

void Assistant::WarnAboutPatient(const report::PatientContext& patient) {
  if (patient.autocontrol == report::AutoControl::kPositive) {
    WarnOnce("sample " + state_.OID + ": " + std::string(report::kAutoControlWarning));
  }
  if (patient.no_patient_id) {
    WarnOnce("sample " + state_.OID +
             ": the result file gives no patient identifier: no history of earlier samples is "
             "used and nothing is recorded in the antibody register");
  }
}

void Assistant::RecordIdentification(const report::Report& report) {
  registry::Identification entry;
  entry.patient_id = state_.PID;
  entry.sample = state_.OID;
  entry.result_date = state_.RDT;
  entry.recorded = FormatTimestamp(clock_.Now());
  for (const report::EvidencePanel& panel : report.panels) {
    if (std::find(entry.result_files.begin(), entry.result_files.end(), panel.run) ==
        entry.result_files.end()) {
      entry.result_files.push_back(panel.run);
    }
  }
  for (const int antigen : report.explanation.set) {
    std::string level;
    for (const report::CandidateStatistics& s : report.statistics) {
      if (s.antigen == antigen) level = std::string(report::LevelName(s.level));
    }
    entry.explanation.push_back({std::string(report::AntigenName(antigen)), level});
  }
  for (const int antigen : report.remaining) {
    entry.remaining.emplace_back(report::AntigenName(antigen));
  }
  entry.policy = "Autores=" + state_.Autores + " Phases=" + state_.Phases;
  entry.antigens = CallsOfThisFile(report.patient.context.typing);
  const bool server = !state_.RegisterServer.empty();
  if (server && !register_) {
    KeepUnsent(entry);
    return;
  }
  const Status recorded = register_->Record(entry);
  if (!recorded.ok() && server) {
    ReportOnce(recorded.message() + " (identifications are kept and sent when the server answers)");
    KeepUnsent(entry);
    return;
  }
  if (!recorded.ok()) {
    // Once per cause; the log names every sample left out.
    ReportOnce(recorded.message() + " (identifications are not recorded; the analysis goes on)");
    Note("antibody register: sample " + state_.OID + " not recorded: " + recorded.message());
  }
}

}  // namespace dorvesta
