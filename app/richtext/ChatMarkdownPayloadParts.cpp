/*
 * Makes the strings, attribute lists and nodes of a tree from raw payload bytes. Both text
 * functions share a fast path for ASCII and differ only in the decoder used for other input;
 * attribute keys are first looked up among the common names. The node function picks the cheapest
 * way to build a node that still keeps what it was given, except for documents, which keep only
 * their children.
 */
#include "richtext/ChatMarkdownPayloadParts.h"

#include "core/text/Utf8Text.h"

#include <QVariantMap>

#include <cstdint>
#include <cstring>

namespace yorb::richtext {

namespace {

// Eight bytes at a time: texts of code blocks and whole messages are long.
bool isAscii(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  // Gathers every byte by OR, so a single byte of 0x80 or more leaves a high bit set: the UTF-8
  // bytes C3 A9 do, "abc" does not. Empty input leaves zero and counts as ASCII.
  std::uint64_t bits = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    // Copying the bytes allows a start at any alignment.
    std::memcpy(&word, p, sizeof word);
    bits |= word;
  }
  for (; p < end; ++p)
    bits |= static_cast<unsigned char>(*p);
  return (bits & 0x8080808080808080ULL) == 0;
}

} // namespace

QString payloadExactText(std::string_view s) {
  if (isAscii(s)) return QString::fromLatin1(s.data(), qsizetype(s.size()));
  return text::fromUtf8Exact(s);
}

QString payloadPlainText(std::string_view s) {
  if (isAscii(s)) return QString::fromLatin1(s.data(), qsizetype(s.size()));
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString payloadAttrKey(std::string_view key) {
  // A known key is returned as a copy sharing this static string's buffer, so repeated keys cost
  // no allocation.
  static const QString known[] = {
      QStringLiteral("text"),
      QStringLiteral("level"),
      QStringLiteral("ordered"),
      QStringLiteral("start"),
      QStringLiteral("containsTaskItems"),
      QStringLiteral("checked"),
      QStringLiteral("language"),
      QStringLiteral("align"),
      QStringLiteral("tex"),
      QStringLiteral("tag"),
      QStringLiteral("id"),
      QStringLiteral("href"),
      QStringLiteral("title"),
      QStringLiteral("src"),
      QStringLiteral("alt"),
      QStringLiteral("width"),
      QStringLiteral("poster"),
      QStringLiteral("label"),
  };
  for (const QString& k : known) {
    // The known names are ASCII, one UTF-16 unit per byte, so unequal lengths rule a name out.
    if (std::size_t(k.size()) != key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = k[qsizetype(i)].unicode() == static_cast<unsigned char>(key[i]);
    if (same) return k;
  }
  return payloadExactText(key);
}

// Keeps keys unique, as withAttrs requires: a repeated key takes the later value but stays in its
// first place.
void putPayloadAttr(ChatMarkdownAttrList& attrs, QString key, QVariant value) {
  for (ChatMarkdownAttr& a : attrs) {
    if (a.first == key) {
      a.second = std::move(value);
      return;
    }
  }
  attrs.emplace_back(std::move(key), std::move(value));
}

ChatMarkdownNode payloadNode(ChatMarkdownNodeType type, ChatMarkdownNode::Children children,
                             ChatMarkdownAttrList attrs, bool normalized,
                             std::optional<ChatMarkdownSourceRange> range,
                             std::optional<QString> fallbackReason) {
  // Attributes, flag, range and reason are dropped for a document.
  if (type == ChatMarkdownNodeType::document) return ChatMarkdownDocument(std::move(children));
  if (normalized && !range && !fallbackReason)
    return ChatMarkdownNode::withAttrs(type, std::move(children), std::move(attrs));
  // Only nodes with a range, a reason or a cleared flag pay for a map, which the full constructor
  // takes.
  QVariantMap map;
  for (ChatMarkdownAttr& a : attrs)
    map.insert(a.first, std::move(a.second));
  return ChatMarkdownNode(type, std::move(children), std::move(map), range, normalized,
                          std::move(fallbackReason));
}

} // namespace yorb::richtext
