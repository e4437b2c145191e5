#pragma once

// ConversationListController: the controller of the conversations tab. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class ConversationListController : public QObject {
  Q_OBJECT
public:
  explicit ConversationListController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
