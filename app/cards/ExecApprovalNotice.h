#pragma once

// The approval banner: an exec-approval request that arrives in a conversation the user does not
// have open is shown by the in-app notification service for its usual 6 s.

#include "records/cards/ChatMessageCards.h"

#include <QString>

namespace yorb::core {
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::cards {

// Shows the banner for the session (title "notification_approval_request", the trimmed command as
// its text) when the notification service is registered; before that, nothing.
void notifyExecApprovalRequest(core::ServiceRegistry& registry, const ChatExecApprovalCard& card,
                               const QString& sessionId, const QString& sessionType);

} // namespace yorb::cards
