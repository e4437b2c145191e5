#pragma once

// The header of the chat page. Normal form: back, the chat's avatar, title and (for groups) the
// member count coloured by the connection, then the voice-call listen entry (while the session
// has an active voice call), the delegation panel toggle (while the session has a delegate) and
// the menu button. Selection form: close, the number of selected messages and cancel. It follows
// the controller's observables.

#include "core/async/Task.h"

#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;

namespace yorb::core {
class ElidedLabel;
class IconButton;
class LetterAvatar;
} // namespace yorb::core

namespace yorb::chat {

class ChatController;
class PresenceBadge;

class ChatAppBar : public QWidget {
  Q_OBJECT
public:
  explicit ChatAppBar(ChatController& controller, QWidget* parent = nullptr);

  QString titleText() const;
  QString subtitleText() const;
  // The subtitle's colour: green while the chat connection stands, red while not.
  QColor subtitleColor() const;
  bool isSelectionForm() const;
  core::IconButton* menuButton() const { return menu_; }
  // Null when the build found no call controller or the voice-call feature off.
  core::IconButton* listenButton() const { return listen_; }
  core::IconButton* delegationButton() const { return delegation_; }
  // What the menu button opens, one at a time (the chat menu); none: menuRequested only.
  void setChatMenuOpener(std::function<core::Task<void>()> open) { openMenu_ = std::move(open); }
  // The header's dismiss-focus action, also handed to the composer area.
  void dismissComposerFocus();
  core::IconButton* backButton() const { return back_; }
  QWidget* titleArea() const { return titleArea_; }
  core::LetterAvatar* avatar() const { return avatar_; }
  PresenceBadge* presenceBadge() const { return presence_; }

Q_SIGNALS:
  void menuRequested();
  void titleTapped();
  void avatarTapped();

protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();
  void refreshActions();
  void pressMenu();

  ChatController& c_;
  QWidget* normal_;
  QWidget* selection_;
  core::IconButton* back_;
  core::LetterAvatar* avatar_;
  QWidget* titleArea_;
  core::ElidedLabel* title_;
  core::ElidedLabel* subtitle_;
  PresenceBadge* presence_;
  core::IconButton* listen_ = nullptr;
  core::IconButton* delegation_;
  core::IconButton* menu_;
  std::function<core::Task<void>()> openMenu_;
  core::ElidedLabel* selectedTitle_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
