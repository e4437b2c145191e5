#include "records/cards/ChatMessageCard.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "records/cards/ChatMessageCardLink.h"

namespace yorb::cards {

namespace {

// The whole text is one Markdown link to a card; the label may hold anything, line breaks and
// brackets included.
const text::EcmaRegex& cardMarkdownLinkPattern() {
  static const text::EcmaRegex pattern(u"^\\s*\\[(.*)\\]\\((yorb://card/[^)\\s]+)\\)\\s*$",
                                       text::EcmaRegex::dotAll);
  return pattern;
}

} // namespace

std::optional<ChatMessageCard> ChatMessageCard::fromUri(QStringView text) {
  const auto link = ChatMessageCardLink::parse(text::trimmedView(text));
  if (!link) return std::nullopt;
  const auto type = chatMessageCardTypeFromWireName(link->kind);
  if (!type) return std::nullopt;
  if (const auto d = cardLinkQueryValue(link->query, u"d")) {
    const auto payload = parseCardJson(*d);
    if (!payload || !payload->is_object()) return std::nullopt;
    return fromJson(*type, *payload);
  }
  // The query's keys are unique already: appending skips the ordered map's search for each key,
  // which would make a link with many parameters quadratic.
  CardJson::object_t fields;
  fields.reserve(std::size_t(link->query.size()));
  for (const auto& [key, value] : link->query)
    fields.emplace_back(key.toStdString(), value.toStdString());
  return fromJson(*type, normalizeCardQueryParams(*type, CardJson(std::move(fields))));
}

std::optional<ChatMessageCard> ChatMessageCard::fromMessageText(QStringView text) {
  const QStringView t = text::trimmedView(text);
  if (t.isEmpty()) return std::nullopt;
  if (t.startsWith(u"yorb://card/")) return fromUri(t);
  // Spares the pattern the texts that cannot match: after trimming, the link must come first.
  if (!t.startsWith(u'[') || !t.contains(u"](yorb://card/")) return std::nullopt;
  const auto match = cardMarkdownLinkPattern().match(t);
  if (!match.hasMatch()) return std::nullopt;
  const QStringView link = text::trimmedView(match.capturedView(2));
  if (link.isEmpty()) return std::nullopt;
  return fromUri(link);
}

} // namespace yorb::cards
