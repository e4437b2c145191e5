#include "cards/ExecApprovalNotice.h"

#include "cards/InAppNotificationService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

namespace yorb::cards {

void notifyExecApprovalRequest(core::ServiceRegistry& registry, const ChatExecApprovalCard& card,
                               const QString& sessionId, const QString& sessionType) {
  // The banner shows whichever kind of session the request came from the same way.
  Q_UNUSED(sessionType);
  if (!registry.isRegistered<InAppNotificationService>()) return;
  auto* banners = registry.find<InAppNotificationService>();
  if (!banners) return;
  banners->show(InAppNotification{sessionId, QString(), i18n::tr(u"notification_approval_request"),
                                  text::trimmed(card.command)});
}

} // namespace yorb::cards
