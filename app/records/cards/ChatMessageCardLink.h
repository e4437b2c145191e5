#pragma once

#include "records/cards/CardJsonReaders.h"
#include "records/cards/ChatMessageCardType.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// Decoded query parameters in link order; a key occurs once (the first occurrence wins).
using CardLinkQuery = QList<QPair<QString, QString>>;

std::optional<QString> cardLinkQueryValue(const CardLinkQuery& query, QStringView key);

// A card link taken apart: the decoded kind name (its own letter case) and the query.
struct ChatMessageCardLink {
  QString kind;
  CardLinkQuery query;

  // The kind and query of a "yorb://card/" link (prefix in any letter case), or none.
  static std::optional<ChatMessageCardLink> parse(QStringView text);
};

CardLinkQuery parseCardLinkQuery(QStringView query);

// Decodes a query component: "+" is a space and "%" escapes are UTF-8 bytes; when that fails on a
// bad escape, a raw non-ASCII character or malformed UTF-8, decodePercentLenient decides.
QString decodeUriComponentLenient(QStringView text);

// Decodes whatever escapes are well formed; malformed UTF-8 becomes U+FFFD, anything else stays.
QString decodePercentLenient(QStringView text);

// The payload of a link given as plain query parameters: all values are text, except the
// comma-separated `allowed_decisions` of an exec approval, which becomes a list.
CardJson normalizeCardQueryParams(ChatMessageCardType type, CardJson params);

} // namespace yorb::cards
