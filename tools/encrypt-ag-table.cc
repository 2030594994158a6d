// encrypt-ag-table: makes the encrypted antigen reference table from its
// plain text.
//
//   encrypt-ag-table PLAIN.txt OUT.aes [--password-env VAR]
//
// PLAIN.txt holds one record a line, in UTF-8: fields each followed by "|",
// field k going to column k, line r to row r of the table (an empty line
// gives an empty row). Each record is encrypted on its own with a fresh
// random nonce, in the form the files delivered with the system have (key
// and text in UTF-16LE), and OUT.aes gets one Base64 line per record, each
// ended by CR LF. Every line is decrypted again and compared before the file
// is written.
//
// The password is the program's default for the setting "AgPassword", or
// the value of the environment variable VAR. It is never printed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/crypto/ag_cipher.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "platform/text/text_list.h"
#include "reference/antigen_table.h"

namespace dorvesta {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct Options {
  std::string plain_path;
  std::string out_path;
  std::string password_variable;  // empty: the default password
};

bool ParseOptions(int argc, char** argv, Options& options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--password-env" && i + 1 < argc) {
      options.password_variable = argv[++i];
    } else if (!arg.starts_with("--") && positional == 0) {
      options.plain_path = arg, ++positional;
    } else if (!arg.starts_with("--") && positional == 1) {
      options.out_path = arg, ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

Result<std::string> Password(const Options& options) {
  if (options.password_variable.empty()) return std::string(kDefaultAntigenTablePassword);
  const char* value = std::getenv(options.password_variable.c_str());
  if (value == nullptr) {
    return InvalidError("the environment variable " + options.password_variable + " is not set");
  }
  return std::string(value);
}

Result<std::string> EncryptRecord(const std::string& record, int index,
                                  const std::string& password) {
  if (record.empty()) return std::string();
  const std::string place = "line " + std::to_string(index + 1);
  if (!IsAntigenRecord(record)) {
    return InvalidError(place +
                        " is not a record: fields each followed by \"|\", "
                        "no control characters");
  }
  DV_ASSIGN_OR_RETURN(const CipherNonce nonce, RandomNonce());
  std::string line = EncryptLine(record, password, CipherVariant::kWideText, nonce);
  const Result<std::string> back = DecryptLine(line, password, CipherVariant::kWideText);
  if (!back.ok() || *back != record) {
    return InternalError(place + " does not decrypt back to its record");
  }
  return line;
}

Status Run(const Options& options) {
  DV_ASSIGN_OR_RETURN(const std::string password, Password(options));
  RealFileSystem fs;
  DV_ASSIGN_OR_RETURN(std::string plain, fs.ReadFile(options.plain_path));
  if (std::string_view(plain).starts_with(kUtf8ByteOrderMark)) {
    plain.erase(0, kUtf8ByteOrderMark.size());
  }
  const TextList records = TextList::FromText(plain);
  TextList lines;
  for (int i = 0; i < records.Count(); ++i) {
    Result<std::string> line = EncryptRecord(records.Line(i), i, password);
    if (!line.ok()) return line.status().Prefixed(options.plain_path);
    lines.Add(std::move(line).value());
  }
  return WriteFileAtomically(fs, options.out_path, lines.ToText());
}

}  // namespace
}  // namespace dorvesta

int main(int argc, char** argv) {
  dorvesta::Options options;
  if (!dorvesta::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: encrypt-ag-table PLAIN.txt OUT.aes [--password-env VAR]\n");
    return 2;
  }
  const dorvesta::Status status = dorvesta::Run(options);
  if (!status.ok()) {
    std::fprintf(stderr, "encrypt-ag-table: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
