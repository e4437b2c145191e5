/*
 * Shows a sender's avatar and turns a left press into a tap or a long press. A press starts a
 * single-shot timer: if it runs out, the long press action runs and the release does nothing;
 * otherwise a release inside the box is a tap. The constructor and setConfig() both end in
 * apply(), which passes the config to the child avatar.
 */
#include "chat/composer/ui/ChatSenderAvatar.h"

#include "core/text/TextTrim.h"
#include "core/ui/LetterAvatar.h"
#include "core/views/AvatarColor.h"

#include <QMouseEvent>

namespace yorb::chat {

ChatSenderAvatar::ChatSenderAvatar(ChatSenderAvatarConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("chat_sender_avatar"));
  setFixedSize(kBox, kBox);
  avatar_ = new core::LetterAvatar(core::LetterAvatarConfig{}, this);
  // (44 - 32) / 2 puts the avatar at x 6, flush with the top.
  avatar_->setGeometry((kBox - kSize) / 2, 0, kSize, kSize);
  // Without actions the box lets pointer events through to the row.
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    if (config_.onLongPress) config_.onLongPress();
  });
  apply();
}

void ChatSenderAvatar::setConfig(ChatSenderAvatarConfig config) {
  config_ = std::move(config);
  // A press begun on the previous sender must not fire the new sender's action.
  longPress_.stop();
  longPressed_ = false;
  apply();
}

void ChatSenderAvatar::apply() {
  core::LetterAvatarConfig letter;
  letter.isGroup = false;
  letter.name = config_.name;
  letter.color = core::avatarColorFor(config_.colorKey);
  // A blank address is no picture: the letter avatar shows instead of a broken image.
  letter.imageUrl = text::trimmed(config_.avatarUrl);
  letter.size = kSize;
  avatar_->setConfig(letter);
  setAttribute(Qt::WA_TransparentForMouseEvents, !isInteractive());
  if (isInteractive())
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void ChatSenderAvatar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isInteractive()) return QWidget::mousePressEvent(event);
  event->accept();
  longPressed_ = false;
  // Without a long press action no timer runs, so even a slow press ends as a tap.
  if (config_.onLongPress) longPress_.start();
}

void ChatSenderAvatar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isInteractive())
    return QWidget::mouseReleaseEvent(event);
  event->accept();
  longPress_.stop();
  if (!longPressed_ && rect().contains(event->position().toPoint()) && config_.onTap)
    config_.onTap();
  longPressed_ = false;
}

} // namespace yorb::chat
