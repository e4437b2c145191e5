#pragma once

// QrLoginController: the QR sign-in panel's controller, one per open login route. For now it only
// knows whether the login screen runs its panel: the screen starts it when the panel becomes
// active in a wide window and deactivates it when the panel closes, the window narrows or the
// screen goes away. Creating and polling QR sessions comes with the QR panel itself.

#include <QObject>
#include <QProperty>

namespace yorb::auth {

class QrLoginController : public QObject {
  Q_OBJECT
public:
  explicit QrLoginController(QObject* parent = nullptr) : QObject(parent) {}

  // The panel became active: starts a session unless one runs.
  void ensureStarted() {
    ++startCount_;
    active_ = true;
  }
  // Stops everything; every outstanding result becomes void.
  void deactivate() {
    ++generation_;
    active_ = false;
  }

  bool isActive() const { return active_.value(); }
  QBindable<bool> bindableIsActive() { return &active_; }
  int startCount() const { return startCount_; }
  int generation() const { return generation_; }

private:
  QProperty<bool> active_{false};
  int startCount_ = 0;
  int generation_ = 0;
};

} // namespace yorb::auth
