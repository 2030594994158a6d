// Expected failures as values: Status (a code and a message naming the file
// and the place) and Result<T> (a value or a Status), shaped like
// std::expected so that the move to C++23 is a rename.
#ifndef DORVESTA_PLATFORM_BASE_STATUS_H_
#define DORVESTA_PLATFORM_BASE_STATUS_H_

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace dorvesta {

enum class StatusCode {
  kOk = 0,
  kNotFound,    // a file or folder that is not there
  kIoError,     // the operating system refused a read, write, rename...
  kBusy,        // a file that another program holds open for writing (Windows)
  kCorrupt,     // outside input that does not follow its format
  kInvalid,     // a value that is not allowed (a setting, a file name)
  kConversion,  // a text that is not a number where a number is read
  kInternal,    // a bug: an invariant of our own that did not hold
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // OK
  Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }

  // Adds context in front of the message: "reading ag.aes: line 3: ...".
  Status Prefixed(const std::string& context) const {
    if (ok()) return *this;
    return Status(code_, context + ": " + message_);
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

inline Status NotFoundError(std::string m) { return {StatusCode::kNotFound, std::move(m)}; }
inline Status IoError(std::string m) { return {StatusCode::kIoError, std::move(m)}; }
inline Status BusyError(std::string m) { return {StatusCode::kBusy, std::move(m)}; }
inline Status CorruptError(std::string m) { return {StatusCode::kCorrupt, std::move(m)}; }
inline Status InvalidError(std::string m) { return {StatusCode::kInvalid, std::move(m)}; }
inline Status ConversionError(std::string m) { return {StatusCode::kConversion, std::move(m)}; }
inline Status InternalError(std::string m) { return {StatusCode::kInternal, std::move(m)}; }

// A value of T, or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}        // NOLINT: implicit by design
  Result(Status status) : data_(std::move(status)) {  // NOLINT: implicit by design
    assert(!std::get<Status>(data_).ok());
  }

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }

  // REQUIRES: ok().
  T& value() & { return std::get<T>(data_); }
  const T& value() const& { return std::get<T>(data_); }
  T&& value() && { return std::get<T>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; an OK Status when there is a value.
  Status status() const { return ok() ? Status() : std::get<Status>(data_); }

  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Status> data_;
};

}  // namespace dorvesta

// Returns early from a function that returns Status or Result<T>.
#define DV_RETURN_IF_ERROR(expr)             \
  do {                                       \
    ::dorvesta::Status dv_status_ = (expr);  \
    if (!dv_status_.ok()) return dv_status_; \
  } while (false)

#define DV_CONCAT_INNER_(a, b) a##b
#define DV_CONCAT_(a, b) DV_CONCAT_INNER_(a, b)
// Declares `lhs` from a Result, or returns its Status from the function.
#define DV_ASSIGN_OR_RETURN(lhs, expr) \
  DV_ASSIGN_OR_RETURN_IMPL_(DV_CONCAT_(dv_result_, __LINE__), lhs, expr)
#define DV_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return tmp.status();             \
  lhs = std::move(tmp).value()

#endif  // DORVESTA_PLATFORM_BASE_STATUS_H_
