#pragma once

// The account switcher ("/settings/accounts"): one row per saved account (avatar, name, detail
// line or the expired hint, a marker on the current one, a remove button), then a row that adds
// an account. While an operation runs a dark veil covers the page and takes every tap.

#include "auth/SavedAccount.h"

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

namespace yorb::core {
class SettingsCard;
}

namespace yorb::auth {

class AccountSwitchController;

class AccountSwitcherPage : public QWidget {
  Q_OBJECT
public:
  explicit AccountSwitcherPage(AccountSwitchController& controller, QWidget* parent = nullptr);

  // The rows of the list: one per account, then the add row; empty before the first load.
  QList<QWidget*> rows() const { return rows_; }
  QWidget* veil() const { return veil_; }

protected:
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void rebuild();
  void restyle();

  AccountSwitchController& controller_;
  QWidget* titleBar_;
  QWidget* content_;
  QWidget* body_;
  core::SettingsCard* card_ = nullptr;
  QList<QWidget*> rows_;
  QList<SavedAccount> shown_;
  QWidget* veil_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::auth
