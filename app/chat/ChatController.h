#pragma once

// ChatController: the controller of one open chat, registered under "chat:" followed by the
// session id. Until the chat screen is built this is its inert stand-in: the chat route's binding
// registers it with its tag, so chats stack with a controller each and close it with their route.

#include <QObject>
#include <QString>

namespace yorb::chat {

class ChatController : public QObject {
  Q_OBJECT
public:
  explicit ChatController(QString tag, QObject* parent = nullptr)
      : QObject(parent), tag_(std::move(tag)) {}

  // The registry tag it was registered under ("" when the route named no session).
  const QString& tag() const { return tag_; }

private:
  QString tag_;
};

} // namespace yorb::chat
