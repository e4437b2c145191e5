#include "contacts/GroupInviteController.h"

#include "core/text/TextTrim.h"

namespace yorb::contacts {

GroupInviteController::GroupInviteController(const QVariantMap& arguments, OpenChat openChat,
                                             QObject* parent)
    : QObject(parent), openChat_(std::move(openChat)) {
  groupName_ = text::trimmed(arguments.value(QStringLiteral("group_name")).toString());
}

void GroupInviteController::openGroupChat(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || !openChat_) return;
  openChat_(id, text::trimmed(groupName_.value()), QStringLiteral("group"));
}

} // namespace yorb::contacts
