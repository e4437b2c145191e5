#pragma once

// The message list as the chat viewport's scroll surface: its scroll bar is the position, its
// rows are the laid-out boxes, and the user's wheel, keys and scroll bar drags are reported to the
// viewport part, which decides where the list stands.

#include "chat/ChatViewportTypes.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

namespace yorb::chat {

class ChatController;
class ChatMessageListView;

class ChatListScrollSurface : public QObject, public ChatScrollSurface {
  Q_OBJECT
public:
  ChatListScrollSurface(ChatController& controller, ChatMessageListView* list);
  ~ChatListScrollSurface() override;

  bool hasPosition() const override;
  double pixels() const override;
  double minScrollExtent() const override;
  double maxScrollExtent() const override;
  double viewportHeight() const override;
  std::optional<ChatViewportBox> rowBox(const QString& identityKey) const override;
  std::optional<ChatViewportBox> inputBox(const QString& elementKey) const override;
  bool jumpTo(double pixels, QString* error) override;
  bool animateTo(double pixels, int durationMs, std::function<void(bool)> done,
                 QString* error) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void stopAnimation();
  void onRangeChanged();
  void holdEndIfFollowing(bool stoodAtEnd = true);

  QPointer<ChatController> c_;
  ChatMessageListView* list_;
  QObject* viewport_ = nullptr; // compared only: events come while the list is taken down
  QVariantAnimation* animation_ = nullptr;
  double endSeen_ = 0; // the end of the range before its latest change
  std::function<void(bool)> animationDone_;
};

} // namespace yorb::chat
