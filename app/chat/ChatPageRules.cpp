/*
 * Turns plain chat state into display text or translation keys, and keeps an action from running
 * twice at once under the same key. The text functions remember nothing between calls. The guard
 * relies on one set of keys shared by the whole process, which is checked before an action starts
 * and cleared of the key after it ends.
 */
#include "chat/ChatPageRules.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>
#include <QStringList>

namespace yorb::chat {

std::optional<BubbleStatusLine> bubbleStatusLine(bool sending, bool failed, bool delegate,
                                                 bool deliveryFailure, bool showFailure,
                                                 const std::optional<QString>& deliveryLabel) {
  // Sending wins over the other flags, so a message marked both sending and failed shows progress
  // without a retry link.
  if (sending)
    return BubbleStatusLine{delegate ? YORB_TR_KEY("chat_sending_delegate")
                                     : YORB_TR_KEY("chat_sending"),
                            false, false};
  if (showFailure) {
    QString key;
    if (failed)
      key = delegate ? YORB_TR_KEY("chat_send_failed_delegate") : YORB_TR_KEY("chat_send_failed");
    else if (deliveryFailure && deliveryLabel)
      key = *deliveryLabel;
    // With showFailure set but no failure present, the key stays empty and the plain delivery
    // label below still applies.
    if (!key.isEmpty()) return BubbleStatusLine{key, true, true};
  }
  if (deliveryLabel) return BubbleStatusLine{*deliveryLabel, false, false};
  return std::nullopt;
}

QString visitorBannerText(bool isVisitor, const QString& siteName, const QString& visitorName,
                          const QString& visitorEmail, const QString& lastPageUrl) {
  if (!isVisitor) return {};
  QStringList parts;
  const QString site = text::trimmed(siteName);
  if (!site.isEmpty())
    parts << i18n::tr(u"chat_visitor_banner_site", {{QStringLiteral("value"), site}});
  QString visitor = text::trimmed(visitorName);
  // The e-mail stands in only for a blank name; the two are never shown together.
  if (visitor.isEmpty()) visitor = text::trimmed(visitorEmail);
  if (!visitor.isEmpty())
    parts << i18n::tr(u"chat_visitor_banner_visitor", {{QStringLiteral("value"), visitor}});
  const QString page = text::trimmed(lastPageUrl);
  if (!page.isEmpty())
    parts << i18n::tr(u"chat_visitor_banner_page", {{QStringLiteral("value"), page}});
  return parts.join(QStringLiteral("  ·  "));
}

QString memberCountText(qint64 count) {
  return QString::number(count) + u' ' +
         i18n::tr(count == 1 ? u"chat_members_one" : u"chat_members");
}

QString groupHeaderSubtitle(qint64 memberCount) {
  if (memberCount < 1) return i18n::tr(u"chat_group");
  return memberCountText(memberCount);
}

namespace {
QSet<QString>& runningKeys() {
  static QSet<QString> keys;
  return keys;
}
} // namespace

bool isRunningForKey(const QString& key) {
  return runningKeys().contains(key);
}

core::Task<bool> runOncePerKey(QString key, std::function<core::Task<void>()> action) {
  if (runningKeys().contains(key)) co_return false;
  // The key goes in before action() is called, so a second call made while the action starts or is
  // suspended gets false.
  runningKeys().insert(key);
  core::Task<void> run = action();
  co_await run;
  runningKeys().remove(key);
  co_return true;
}

} // namespace yorb::chat
