#pragma once
// Exceptions that end an event handler. Whatever escapes a handler is shown in the standard
// error box (its message followed by ".") and the program goes on.
//
//   AppError        a failure with a message of its own (conversion errors, refused writes)
//   ECommException  a port or transfer failure carrying a negative code; text from ErrorCodes
//   EPortNotAssigned, EInternal   the two codes the transfer component raises by name
#include <stdexcept>
#include <string>

#include "common/ErrorCodes.h"

namespace qv {

class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ECommException : public std::runtime_error {
 public:
  explicit ECommException(int code) : std::runtime_error(ErrorMessage(code)), code_(code) {}
  // `detail`: what the user can act on beyond the code's text (who holds a port), for the
  // status log; the message stays the code's text.
  ECommException(int code, std::string detail)
      : std::runtime_error(ErrorMessage(code)), code_(code), detail_(std::move(detail)) {}
  int ErrorCode() const noexcept { return code_; }
  const std::string& Detail() const noexcept { return detail_; }

 private:
  int code_;
  std::string detail_;
};

class EPortNotAssigned : public ECommException {
 public:
  EPortNotAssigned() : ECommException(err::kPortNotAssigned) {}
};

class EInternal : public ECommException {
 public:
  EInternal() : ECommException(err::kInternal) {}
};

// Raises a negative result as ECommException; 0 and positive results pass.
inline void CheckCode(int code) {
  if (code < 0) throw ECommException(code);
}

}  // namespace qv
