/*
 * Carries either a result or an error description out of an operation. Named factories build it,
 * because the constructors that take content are private. Callers test ok() first, then read
 * value() or error(). The void form has nothing to hold, so a flag replaces the optional.
 */
#pragma once

// The value of work that can fail: the value, or an error text (with a flag for a time-out).
// Failures are values here; nothing throws.

#include <QString>

#include <optional>
#include <utility>

namespace yorb::core {

struct OutcomeError {
  QString message;
  bool timedOut = false;
  int limitMs = 0; // the limit that ran out, for a time-out
};

template <class T> class Outcome {
public:
  // An outcome that was never filled in counts as a failure, not as an empty success.
  Outcome() : error_{QStringLiteral("no result"), false, 0} {}
  static Outcome success(T value) { return Outcome(std::move(value)); }
  static Outcome failure(QString message) { return Outcome(OutcomeError{std::move(message)}); }
  // For example, a limit of 500 gives ok() false, timedOut() true and error().limitMs 500.
  static Outcome timeout(QString message, int limitMs) {
    return Outcome(OutcomeError{std::move(message), true, limitMs});
  }
  static Outcome fromError(OutcomeError error) { return Outcome(std::move(error)); }

  bool ok() const noexcept { return value_.has_value(); }
  bool timedOut() const noexcept { return !ok() && error_.timedOut; }
  // Call only when ok(): dereferencing an empty optional is undefined behaviour.
  const T& value() const& { return *value_; }
  // Moves the value out, yet ok() stays true afterwards, since the optional still holds the
  // moved-from object.
  T&& value() && { return std::move(*value_); }
  const std::optional<T>& valueIfOk() const noexcept { return value_; }
  const OutcomeError& error() const noexcept { return error_; }

private:
  explicit Outcome(T value) : value_(std::move(value)) {}
  explicit Outcome(OutcomeError error) : error_(std::move(error)) {}

  std::optional<T> value_;
  OutcomeError error_;
};

template <> class Outcome<void> {
public:
  Outcome() : error_{QStringLiteral("no result"), false, 0} {}
  static Outcome success() { return Outcome(true); }
  static Outcome failure(QString message) { return Outcome(OutcomeError{std::move(message)}); }
  static Outcome timeout(QString message, int limitMs) {
    return Outcome(OutcomeError{std::move(message), true, limitMs});
  }
  static Outcome fromError(OutcomeError error) { return Outcome(std::move(error)); }

  bool ok() const noexcept { return ok_; }
  bool timedOut() const noexcept { return !ok_ && error_.timedOut; }
  // After a success this is a default error with an empty message.
  const OutcomeError& error() const noexcept { return error_; }

private:
  explicit Outcome(bool ok) : ok_(ok) {}
  explicit Outcome(OutcomeError error) : error_(std::move(error)) {}

  bool ok_ = false;
  OutcomeError error_;
};

} // namespace yorb::core
