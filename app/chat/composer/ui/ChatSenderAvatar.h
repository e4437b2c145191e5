#pragma once

// ChatSenderAvatar: the 32 pixel avatar beside another sender's message bubble, at the top centre
// of a 44 by 44 box so that it lines up with the bubble's first line: the sender's picture when it
// has one (the letter avatar while it loads and when it fails), else the letter avatar. It reacts
// to taps and long presses only when given an action for them.

#include <QTimer>
#include <QWidget>

#include <functional>

namespace yorb::core {
class LetterAvatar;
}

namespace yorb::chat {

struct ChatSenderAvatarConfig {
  QString avatarUrl;
  QString name;
  QString colorKey;
  std::function<void()> onTap;
  std::function<void()> onLongPress;
};

class ChatSenderAvatar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 32;
  static constexpr int kBox = 44;
  static constexpr int kLongPressMs = 500;

  explicit ChatSenderAvatar(ChatSenderAvatarConfig config, QWidget* parent = nullptr);
  // Shows another sender (a reused row): picture, name, colour and actions.
  void setConfig(ChatSenderAvatarConfig config);
  bool isInteractive() const { return bool(config_.onTap) || bool(config_.onLongPress); }
  core::LetterAvatar* avatar() const { return avatar_; }
  QSize sizeHint() const override { return {kBox, kBox}; }

protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  void apply();

  ChatSenderAvatarConfig config_;
  core::LetterAvatar* avatar_;
  QTimer longPress_;
  bool longPressed_ = false;
};

} // namespace yorb::chat
