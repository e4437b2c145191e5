#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <QString>

#include <optional>
#include <string_view>

namespace yorb::richtext {

// What both payload readers build their values from, so that they read a payload alike.

// A stored attribute value, key or reason: text::fromUtf8Exact, without its decoder for the
// common all-ASCII text.
QString payloadExactText(std::string_view utf8);
// A stored message text: QString::fromStdString, as the tree reader reads it.
QString payloadPlainText(std::string_view utf8);
// An attribute key; the keys the tree builder writes are shared rather than allocated each time.
QString payloadAttrKey(std::string_view utf8);
// Sets `key` to `value` in `attrs`: a repeated key keeps its place and takes the last value.
void putPayloadAttr(ChatMarkdownAttrList& attrs, QString key, QVariant value);
// The node of a stored node's fields: a `document` keeps its children alone.
ChatMarkdownNode payloadNode(ChatMarkdownNodeType type, ChatMarkdownNode::Children children,
                             ChatMarkdownAttrList attrs, bool normalized,
                             std::optional<ChatMarkdownSourceRange> range,
                             std::optional<QString> fallbackReason);

} // namespace yorb::richtext
