// Card links in message texts: the link split, the query with its lenient decoding, the typed
// cards, the question replies, and the links this client writes for the cards it sends, which
// must read back as the same card.
#include "FuzzSupport.h"

#include "cards/AgentQuestionReply.h"
#include "cards/ChatCardMessageContent.h"
#include "core/text/TextTrim.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardLink.h"

#include <QSet>
#include <QString>

namespace yorb::fuzz {

namespace {

using namespace yorb::cards;

void checkQuery(const CardLinkQuery& query) {
  QSet<QString> keys;
  for (const auto& [key, value] : query) {
    YORB_FUZZ_CHECK(!key.isEmpty() && key == text::trimmed(key), "query keys are trimmed", key);
    YORB_FUZZ_CHECK(!keys.contains(key), "a query key occurs once", key);
    keys.insert(key);
  }
}

void checkDecoding(const QString& text) {
  const QString lenient = decodePercentLenient(text);
  if (!text.contains(u'%')) {
    QString spaced = text;
    spaced.replace(u'+', u' ');
    YORB_FUZZ_CHECK(lenient == spaced, "text without escapes only turns '+' into spaces");
  }
  (void)decodeUriComponentLenient(text);
}

void checkReply(const QString& text) {
  const auto reply = AgentQuestionReply::parse(text);
  if (!reply) return;
  const int answers =
      int(!reply->action.isEmpty()) + int(!reply->value.isEmpty()) + int(!reply->entries.isEmpty());
  YORB_FUZZ_CHECK(!reply->requestId.isEmpty() && answers == 1,
                  "a reply has its request and exactly one answer");
}

void checkCard(const ChatMessageCard& card) {
  (void)card.summaryLabel();
  (void)card.plainText();
  const auto content = ChatCardMessageContent::fromCard(card);
  if (!content) return;
  const auto again = ChatMessageCard::fromMessageText(content->text);
  YORB_FUZZ_CHECK(again && *again == card, "a sent card reads back as the same card",
                  content->text);
}

} // namespace

void cardLinks(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const QStringView trimmed = text::trimmedView(text);

  if (const auto link = ChatMessageCardLink::parse(trimmed)) {
    YORB_FUZZ_CHECK(!link->kind.isEmpty() && link->kind == text::trimmed(link->kind),
                    "a link's kind is trimmed and not empty");
    checkQuery(link->query);
  }
  // The query reader on text that is no link, too (a link's own query was read above).
  if (!trimmed.startsWith(u"yorb://card/", Qt::CaseInsensitive))
    checkQuery(parseCardLinkQuery(text));
  checkDecoding(text);
  checkReply(text);

  if (const auto card = ChatMessageCard::fromMessageText(text)) checkCard(*card);
  // Only the prefix in capitals is read by the one and not the other.
  if (!trimmed.startsWith(u"yorb://card/")) {
    if (const auto card = ChatMessageCard::fromUri(text)) checkCard(*card);
  }
}

} // namespace yorb::fuzz
