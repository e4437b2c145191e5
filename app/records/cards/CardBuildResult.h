#pragma once

#include <QString>

#include <utility>

namespace yorb::cards {

// The message text a card action builds, or why it was refused: an argument error names the
// refused argument, a state error says what the card lacks. Nothing throws.
class CardBuildResult {
public:
  enum class Error { none, argument, state };

  static CardBuildResult success(QString text) { return {Error::none, {}, std::move(text)}; }
  static CardBuildResult argumentError(QString name, QString message) {
    return {Error::argument, std::move(name), std::move(message)};
  }
  static CardBuildResult stateError(QString message) {
    return {Error::state, {}, std::move(message)};
  }

  bool ok() const noexcept { return error_ == Error::none; }
  Error error() const noexcept { return error_; }
  // The built text; empty on failure.
  const QString& text() const noexcept { return ok() ? value_ : empty(); }
  // The refused argument of an argument error; empty otherwise.
  const QString& argumentName() const noexcept { return name_; }
  // The error's message; empty on success.
  const QString& message() const noexcept { return ok() ? empty() : value_; }

private:
  CardBuildResult(Error error, QString name, QString value)
      : error_(error), name_(std::move(name)), value_(std::move(value)) {}
  static const QString& empty() noexcept {
    static const QString none;
    return none;
  }

  Error error_;
  QString name_;
  QString value_;
};

} // namespace yorb::cards
