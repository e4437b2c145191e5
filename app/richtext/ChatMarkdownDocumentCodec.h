#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <nlohmann/json.hpp>

#include <QVariant>

#include <optional>
#include <string>
#include <string_view>

namespace yorb::richtext {

// The JSON form of node trees, as stored in the prepared-text cache. Reading never fails: odd
// values fall back to the nearest sound reading (an unknown type, no children, no range).
class ChatMarkdownDocumentCodec {
public:
  // {"type", "children", "attrs", "source_range", "normalized", "fallback_reason"}, in this
  // order and all present.
  static nlohmann::ordered_json nodeToJson(const ChatMarkdownNode& node);
  static ChatMarkdownNode nodeFromJson(const nlohmann::ordered_json& json);
  // A root that is no document comes back as the only child of a new document.
  static ChatMarkdownDocument documentFromJson(const nlohmann::ordered_json& json);

  // Appends the text of nodeToJson(node).dump() (invalid UTF-8 as U+FFFD), built without the
  // tree: stored payloads are written on every prepared text.
  static void appendNodeJson(const ChatMarkdownNode& node, std::string& out);
};

// Appends `text` as a JSON string the way the compact dump writes it: only quotes, backslashes
// and control characters escaped, invalid UTF-8 as U+FFFD.
void appendJsonString(std::string_view text, std::string& out);

// A decimal integer with an optional sign and surrounding white space, as a stored range holds
// it in text; nothing on overflow. Both payload readers read ranges with it.
std::optional<qint64> parseStoredDecimal(std::string_view text);

// Null, text, numbers and bools unchanged; lists and maps made JSON-safe element by element (map
// keys as text); any other value as its text form.
QVariant jsonSafeValue(const QVariant& value);

// Conversions between JSON-safe QVariants and JSON (a non-safe value is made safe on the way).
nlohmann::ordered_json variantToJson(const QVariant& value);
QVariant jsonToVariant(const nlohmann::ordered_json& json);

} // namespace yorb::richtext
