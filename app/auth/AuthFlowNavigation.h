#pragma once

// What the phone, registration and reset screens need of the root navigation; tests give their
// own.

#include <QString>
#include <QVariant>

namespace yorb::auth {

class AuthFlowNavigation {
public:
  virtual ~AuthFlowNavigation() = default;
  virtual QString currentRoute() const = 0; // the path; empty when there is none
  virtual QVariant currentArguments() const = 0;
  virtual void push(const QString& route) = 0;
  // The current route gives way to `route`.
  virtual void replaceWith(const QString& route) = 0;
  // Nothing but `route` is left.
  virtual void resetTo(const QString& route) = 0;
  virtual void goHome() = 0;
  virtual void pop() = 0;
  // Pops the current route with a result for the page that opened it and awaits it.
  virtual void popWithResult(const QVariant& result) {
    Q_UNUSED(result);
    pop();
  }
  // The root router's.
  static AuthFlowNavigation& root();
};

} // namespace yorb::auth
