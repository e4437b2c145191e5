#pragma once

// The me page, the body of the home shell's settings tab: the signed-in user's profile header,
// the card of the eight settings entries, the account switcher's entry and the log-out button.

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace yorb::core {
class ElidedLabel;
class IconButton;
class SettingsTile;
} // namespace yorb::core

namespace yorb::settings {

class MeAvatar;
class MeIntroductionLabel;
class MePageController;

// The header: avatar, name, "@" handle, e-mail and introduction, and the edit button.
class MeProfileHeader : public QWidget {
  Q_OBJECT
public:
  explicit MeProfileHeader(MePageController& controller, QWidget* parent = nullptr);

  MeAvatar* avatar() const { return avatar_; }
  QString nameText() const;
  QString handleText() const;
  QString emailText() const;
  // Empty while the line is hidden.
  QString introductionText() const;
  // The introduction's lines as drawn at the label's width.
  QStringList introductionLines() const;
  core::IconButton* editButton() const { return edit_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void refresh();

  QPointer<MePageController> controller_;
  MeAvatar* avatar_;
  core::ElidedLabel* name_;
  core::ElidedLabel* handle_;
  core::ElidedLabel* email_;
  MeIntroductionLabel* introduction_;
  core::IconButton* edit_;
  std::vector<QPropertyNotifier> watches_;
};

class MePage : public QWidget {
  Q_OBJECT
public:
  explicit MePage(MePageController& controller, QWidget* parent = nullptr);

  MeProfileHeader* header() const { return header_; }
  // The entries in their order; each has an object name ("meAccountSettings", "meMyQr", ...).
  QList<core::SettingsTile*> entries() const { return entries_; }
  // What the About entry shows in place of a chevron.
  QString versionText() const;
  // Opens the account switcher.
  core::SettingsTile* switchAccountEntry() const { return switchAccount_; }
  QPushButton* logoutButton() const { return logout_; }

private:
  QPointer<MePageController> controller_;
  MeProfileHeader* header_;
  QList<core::SettingsTile*> entries_;
  QLabel* version_;
  core::SettingsTile* switchAccount_;
  QPushButton* logout_;
};

} // namespace yorb::settings
