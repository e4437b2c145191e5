/*
 * Turns an approval request into one banner call, and returns quietly when there is no service to
 * show it.
 */
#include "cards/ExecApprovalNotice.h"

#include "cards/InAppNotificationService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

namespace yorb::cards {

void notifyExecApprovalRequest(core::ServiceRegistry& registry, const ChatExecApprovalCard& card,
                               const QString& sessionId, const QString& sessionType) {
  // Asked first, so find() runs only for a registered service; a null result is still handled.
  if (!registry.isRegistered<InAppNotificationService>()) return;
  auto* banners = registry.find<InAppNotificationService>();
  if (!banners) return;
  banners->show(InAppNotification{sessionId, QString(), i18n::tr(u"notification_approval_request"),
                                  text::trimmed(card.command), sessionType});
}

} // namespace yorb::cards
