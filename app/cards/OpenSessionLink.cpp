/*
 * Reads and writes the link that binds a chat to a directory. parse() and isOpenSessionLink()
 * share one test of scheme, host and path, while the builders produce text in that same form.
 */
#include "cards/OpenSessionLink.h"

#include "core/text/TextTrim.h"
#include "records/cards/CardLinkUri.h"
#include "records/cards/CardUriEncoding.h"
#include "records/cards/ChatMessageCardLink.h"
#include "records/cards/ChatMessageCards.h"

namespace yorb::cards {

namespace {

bool isSessionUri(const CardLinkUri& uri) {
  return uri.scheme == u"yorb" && uri.host == u"open" && uri.hasSingleSegment(u"session");
}

} // namespace

std::optional<OpenSessionLink> OpenSessionLink::parse(QStringView messageText) {
  const auto uri = CardLinkUri::split(text::trimmedView(messageText));
  if (!uri || !isSessionUri(*uri)) return std::nullopt;
  const CardLinkQuery query = parseCardLinkQuery(uri->query);
  OpenSessionLink link;
  link.cwd = text::trimmed(cardLinkQueryValue(query, u"cwd").value_or(QString()));
  // A link without a usable directory counts as no link, whereas a missing card id just stays
  // empty.
  if (link.cwd.isEmpty()) return std::nullopt;
  link.cardInstanceId =
      text::trimmed(cardLinkQueryValue(query, u"card_instance_id").value_or(QString()));
  return link;
}

bool isOpenSessionLink(QStringView text) {
  // Case matters here and the text is not trimmed, so a leading space that parse() accepts makes
  // this test fail.
  if (!text.startsWith(u"yorb://open/")) return false;
  const auto uri = CardLinkUri::split(text);
  return uri && isSessionUri(*uri);
}

CardBuildResult buildOpenSessionUri(QStringView cwd, QStringView cardInstanceId) {
  const QString dir = text::trimmed(cwd);
  if (dir.isEmpty())
    return CardBuildResult::argumentError(QStringLiteral("cwd"),
                                          QStringLiteral("must not be empty"));
  // Both values pass through encodeQueryComponent, because a raw & in a path such as /a&b would
  // start another parameter.
  QString link = QStringLiteral("yorb://open/session?cwd=") + encodeQueryComponent(dir);
  if (const QString id = text::trimmed(cardInstanceId); !id.isEmpty())
    link += QStringLiteral("&card_instance_id=") + encodeQueryComponent(id);
  return CardBuildResult::success(link);
}

CardBuildResult openSessionUriForCard(const ChatAgentOpenSessionCard& card, QStringView cwd) {
  return buildOpenSessionUri(cwd, card.cardInstanceId);
}

} // namespace yorb::cards
