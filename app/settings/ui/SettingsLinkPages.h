#pragma once

// The help page ("/settings/help") and the privacy page ("/settings/privacy"): documents of the
// service's web site, what the service keeps, and the way to delete the account.

#include <QWidget>

class QPushButton;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

class HelpPage : public QWidget {
  Q_OBJECT
public:
  explicit HelpPage(core::ServiceRegistry* registry = nullptr, QWidget* parent = nullptr);
};

class PrivacyPage : public QWidget {
  Q_OBJECT
public:
  explicit PrivacyPage(core::ServiceRegistry* registry = nullptr, QWidget* parent = nullptr);
  QPushButton* deleteButton() const { return delete_; }

private:
  QPushButton* delete_;
};

} // namespace yorb::settings
