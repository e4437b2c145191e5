#pragma once

// The header of the chat page. Normal form: back, the chat's avatar, title and (for groups) the
// member count coloured by the connection, then the menu button. Selection form: close, the
// number of selected messages and cancel. It follows the controller's observables.

#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace yorb::core {
class ElidedLabel;
class IconButton;
class LetterAvatar;
} // namespace yorb::core

namespace yorb::chat {

class ChatController;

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
  core::IconButton* backButton() const { return back_; }
  QWidget* titleArea() const { return titleArea_; }
  core::LetterAvatar* avatar() const { return avatar_; }

Q_SIGNALS:
  void menuRequested();
  void titleTapped();
  void avatarTapped();

protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();

  ChatController& c_;
  QWidget* normal_;
  QWidget* selection_;
  core::IconButton* back_;
  core::LetterAvatar* avatar_;
  QWidget* titleArea_;
  core::ElidedLabel* title_;
  core::ElidedLabel* subtitle_;
  core::IconButton* menu_;
  core::ElidedLabel* selectedTitle_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
