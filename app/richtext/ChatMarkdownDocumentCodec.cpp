/*
 * Converts node trees and variant values to JSON and back, with two writers for one form: one
 * builds an ordered JSON tree, the other appends the text straight to a string. Both writers sort
 * values through the same classification, so a change to how one kind is written has to be made in
 * both or their outputs drift apart. Reading goes bottom-up: a node's children are read first,
 * then the node is built around them, with defaults for odd fields. The walks over nodes keep
 * explicit stacks, while the conversions of attribute values recurse.
 */
#include "richtext/ChatMarkdownDocumentCodec.h"

#include "core/text/Utf8Text.h"

#include <QAssociativeIterable>
#include <QSequentialIterable>
#include <QVariantHash>
#include <QVariantList>

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace yorb::richtext {

using Json = nlohmann::ordered_json;

namespace {

// The JSON shape a variant takes, not its exact type. Signed and unsigned integers stay apart
// because a value such as 18446744073709551615 fits only the unsigned 64-bit type.
enum class ValueKind { null, text, integer, unsignedInteger, floating, boolean, list, map, other };

// Settles the usual types by id and only then probes for container views, so a QMap<int, QString>
// still counts as a map and a QList<int> as a list.
ValueKind kindOf(const QVariant& v) {
  // Only a variant without a type counts here: a null QString still has the type QString, so it
  // goes on as text and is written as an empty string, not as null.
  if (!v.isValid()) return ValueKind::null;
  switch (v.typeId()) {
  case QMetaType::Nullptr:
    return ValueKind::null;
  case QMetaType::QString:
    return ValueKind::text;
  case QMetaType::Bool:
    return ValueKind::boolean;
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::SChar:
    return ValueKind::integer;
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
  case QMetaType::UShort:
  case QMetaType::UChar:
    return ValueKind::unsignedInteger;
  case QMetaType::Double:
  case QMetaType::Float:
    return ValueKind::floating;
  case QMetaType::QVariantList:
  case QMetaType::QStringList:
    return ValueKind::list;
  case QMetaType::QVariantMap:
  case QMetaType::QVariantHash:
    return ValueKind::map;
  case QMetaType::QByteArray: // viewable as a sequence of bytes, but it is text here
    return ValueKind::other;
  default:
    break;
  }
  // A type that offers both views is taken as a map, since this test comes first.
  if (v.canConvert<QAssociativeIterable>()) return ValueKind::map;
  if (v.canConvert<QSequentialIterable>()) return ValueKind::list;
  return ValueKind::other;
}

// Calls `f(keyText, value)` for every entry of a map-kind variant.
template <typename F> void forEachEntry(const QVariant& v, F&& f) {
  // The cast below holds only because the type id matches exactly. A QVariantHash takes the
  // general path instead, and its entries come in the hash's own order rather than sorted by key.
  if (v.typeId() == QMetaType::QVariantMap) {
    const QVariantMap& map = *static_cast<const QVariantMap*>(v.constData());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      f(it.key(), it.value());
    return;
  }
  // The view refers to the container inside `v` without copying it, so `v` has to outlive the
  // loop.
  const QAssociativeIterable iterable = v.value<QAssociativeIterable>();
  for (auto it = iterable.begin(); it != iterable.end(); ++it)
    f(it.key().toString(), it.value());
}

template <typename F> void forEachElement(const QVariant& v, F&& f) {
  if (v.typeId() == QMetaType::QVariantList) {
    for (const QVariant& e : *static_cast<const QVariantList*>(v.constData()))
      f(e);
    return;
  }
  if (v.typeId() == QMetaType::QStringList) {
    for (const QString& e : *static_cast<const QStringList*>(v.constData()))
      f(QVariant(e));
    return;
  }
  const QSequentialIterable iterable = v.value<QSequentialIterable>();
  for (const QVariant& e : iterable)
    f(e);
}

// A string gives its own characters and any other value its JSON source, so the number 12 becomes
// "12" and true becomes "true".
QString jsonText(const Json& j) {
  if (j.is_null()) return {};
  if (j.is_string()) return text::fromUtf8Exact(j.get_ref<const std::string&>());
  return text::fromUtf8Exact(j.dump());
}

// Reads one end of a range from whatever JSON type holds it: 7, 7.9 and the text " 7 " all give 7.
std::optional<qint64> readInteger(const Json& j) {
  constexpr auto maxValue = std::numeric_limits<qint64>::max();
  // This test must come before the next one, which also accepts unsigned numbers: a value above
  // the signed maximum would then wrap to a negative one. Here it is clamped to
  // 9223372036854775807.
  if (j.is_number_unsigned())
    return qint64(std::min<std::uint64_t>(j.get<std::uint64_t>(), maxValue));
  if (j.is_number_integer()) return j.get<std::int64_t>();
  if (j.is_number_float()) {
    // Rounds towards zero, so -2.9 gives -2; NaN and the infinities are turned away before any
    // comparison.
    const double d = std::trunc(j.get<double>());
    if (!std::isfinite(d)) return std::nullopt;
    // The bound is 2^63, because the qint64 maximum has no exact double. Both limits are tested
    // before the cast, as casting a double that is out of range is undefined behaviour.
    if (d >= 9.2233720368547758e18) return maxValue;
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
  }
  if (j.is_string()) return parseStoredDecimal(j.get_ref<const std::string&>());
  if (j.is_null()) return std::nullopt; // the empty text parses to nothing
  // Only bools and containers get this far, and text such as "true" or "[1]" does not parse, so
  // they give nothing.
  return parseStoredDecimal(j.dump());
}

// A range needs both ends: with only "start" present, or an end that is no number, the node has no
// range at all rather than half of one.
std::optional<ChatMarkdownSourceRange> readSourceRange(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto start = j.find("start");
  const auto end = j.find("end");
  if (start == j.end() || end == j.end()) return std::nullopt;
  const auto s = readInteger(*start);
  const auto e = readInteger(*end);
  if (!s || !e) return std::nullopt;
  return ChatMarkdownSourceRange{*s, *e};
}

} // namespace

// Rebuilds containers recursively and hands scalars back as they are. Map keys that share a text
// form collapse into one entry, and the last one visited wins.
QVariant jsonSafeValue(const QVariant& value) {
  switch (kindOf(value)) {
  case ValueKind::null:
    return {};
  case ValueKind::text:
  case ValueKind::integer:
  case ValueKind::unsignedInteger:
  case ValueKind::floating:
  case ValueKind::boolean:
    return value;
  case ValueKind::list: {
    QVariantList out;
    forEachElement(value, [&out](const QVariant& e) { out.append(jsonSafeValue(e)); });
    return out;
  }
  case ValueKind::map: {
    QVariantMap out;
    forEachEntry(value,
                 [&out](const QString& k, const QVariant& v) { out.insert(k, jsonSafeValue(v)); });
    return out;
  }
  case ValueKind::other:
    break;
  }
  return value.toString();
}

// The C++ type of each returned value picks the JSON number kind: signed, unsigned or floating.
// Folding two of these cases together would change what jsonToVariant() reads back.
Json variantToJson(const QVariant& value) {
  switch (kindOf(value)) {
  case ValueKind::null:
    return nullptr;
  case ValueKind::text:
    return static_cast<const QString*>(value.constData())->toStdString();
  case ValueKind::integer:
    return value.toLongLong();
  case ValueKind::unsignedInteger:
    return value.toULongLong();
  case ValueKind::floating:
    return value.toDouble();
  case ValueKind::boolean:
    return value.toBool();
  case ValueKind::list: {
    Json out = Json::array();
    forEachElement(value, [&out](const QVariant& e) { out.push_back(variantToJson(e)); });
    return out;
  }
  case ValueKind::map: {
    Json out = Json::object();
    forEachEntry(value, [&out](const QString& k, const QVariant& v) {
      // The lookup finds an existing key first, so keys with the same text form keep the place of
      // the first and the value of the last.
      out[k.toStdString()] = variantToJson(v);
    });
    return out;
  }
  case ValueKind::other:
    break;
  }
  return value.toString().toStdString();
}

// The numbers survive a round trip but their variant types may not: an unsigned int 7 is written
// as unsigned and comes back as a qint64.
QVariant jsonToVariant(const Json& json) {
  switch (json.type()) {
  case Json::value_t::string:
    return text::fromUtf8Exact(json.get_ref<const std::string&>());
  case Json::value_t::boolean:
    return json.get<bool>();
  case Json::value_t::number_integer:
    return qint64(json.get<std::int64_t>());
  case Json::value_t::number_unsigned: {
    const auto u = json.get<std::uint64_t>();
    // Prefers the signed type wherever it fits; 9223372036854775808 is the first value that stays
    // a quint64.
    return u <= std::uint64_t(std::numeric_limits<qint64>::max()) ? QVariant(qint64(u))
                                                                  : QVariant(quint64(u));
  }
  case Json::value_t::number_float:
    return json.get<double>();
  case Json::value_t::array: {
    QVariantList out;
    out.reserve(qsizetype(json.size()));
    for (const auto& e : json)
      out.append(jsonToVariant(e));
    return out;
  }
  case Json::value_t::object: {
    // QVariantMap sorts by key, so the order of the object's entries is not kept.
    QVariantMap out;
    for (const auto& [k, v] : json.items())
      out.insert(text::fromUtf8Exact(k), jsonToVariant(v));
    return out;
  }
  default:
    return {};
  }
}

namespace {

// One node's object around its already converted children.
Json nodeObject(const ChatMarkdownNode& node, Json children) {
  Json attrs = Json::object();
  for (const ChatMarkdownAttr& a : node.attrList())
    attrs[a.first.toStdString()] = variantToJson(a.second);
  // Starts as null so that the key is written even when the node has no range; the reason below
  // works the same way.
  Json range = nullptr;
  if (const auto& r = node.sourceRange()) range = Json{{"start", r->start}, {"end", r->end}};
  Json reason = nullptr;
  if (const auto& f = node.fallbackReason()) reason = f->toStdString();

  Json out = Json::object();
  // The object is a vector of pairs with a const key, which growing copies rather than moves:
  // without room for all six keys, every level would deep-copy its whole subtree.
  out.get_ref<Json::object_t&>().reserve(6);
  // The order of these assignments is the order of the keys in the output. appendNodeHead() and
  // appendNodeTail() spell out the same keys by hand, so a key added or moved here has to change
  // there too.
  out["type"] = nodeTypeName(node.type());
  out["children"] = std::move(children);
  out["attrs"] = std::move(attrs);
  out["source_range"] = std::move(range);
  out["normalized"] = node.isNormalized();
  out["fallback_reason"] = std::move(reason);
  return out;
}

// Returns the field, or a shared null when it is missing or `json` is no object, so callers can
// test the type without a check of their own. A missing field and a null one look the same. The
// reference points into `json` and lives no longer than it.
const Json& fieldOf(const Json& json, const char* key) {
  static const Json null;
  if (!json.is_object()) return null;
  const auto it = json.find(key);
  return it == json.end() ? null : *it;
}

// One node from its object and its already read children.
ChatMarkdownNode nodeOf(const Json& json, ChatMarkdownNode::Children children) {
  const Json& typeValue = fieldOf(json, "type");
  ChatMarkdownNodeType type = ChatMarkdownNodeType::unknown;
  // get_ref throws on a type mismatch, so a number or null in this field must not reach it.
  if (typeValue.is_string()) {
    type = nodeTypeFromName(typeValue.get_ref<const std::string&>())
               .value_or(ChatMarkdownNodeType::unknown);
  }
  // A document is built from its children alone: the other fields of its object are not read.
  if (type == ChatMarkdownNodeType::document) return ChatMarkdownDocument(std::move(children));

  QVariantMap attrs;
  if (const Json& map = fieldOf(json, "attrs"); map.is_object()) {
    for (const auto& [k, v] : map.items())
      attrs.insert(text::fromUtf8Exact(k), jsonToVariant(v));
  }
  // Only an explicit false clears the flag; a missing field, null or the number 0 reads as true.
  const Json& normalized = fieldOf(json, "normalized");
  const Json& reason = fieldOf(json, "fallback_reason");
  std::optional<QString> fallbackReason;
  // An empty string is still a reason, distinct from null, which means there is none.
  if (!reason.is_null()) fallbackReason = jsonText(reason);
  return ChatMarkdownNode(
      type, std::move(children), std::move(attrs), readSourceRange(fieldOf(json, "source_range")),
      !(normalized.is_boolean() && !normalized.get<bool>()), std::move(fallbackReason));
}

} // namespace

// Both walks keep their own stack: trees of quotes or lists nested many thousand deep must not
// exhaust the call stack.
Json ChatMarkdownDocumentCodec::nodeToJson(const ChatMarkdownNode& root) {
  // A node whose children are still being converted: `next` is the index of the child to visit
  // next, and `children` holds the finished ones in order.
  struct Frame {
    const ChatMarkdownNode* node;
    std::size_t next;
    Json children;
  };
  std::vector<Frame> stack;
  stack.push_back({&root, 0, Json::array()});
  while (true) {
    // Taken anew each round, because push_back may move the frames and pop_back ends this one.
    Frame& top = stack.back();
    if (top.next < top.node->children().size()) {
      const ChatMarkdownNode* child = &top.node->children()[top.next++];
      stack.push_back({child, 0, Json::array()});
      continue;
    }
    // All children are done here. The object is built before the pop, since it takes the array out
    // of the frame.
    Json out = nodeObject(*top.node, std::move(top.children));
    stack.pop_back();
    // The last frame is the root, whose object is the result; any other goes to its parent, now on
    // top. A quote with children a and b thus receives a, then b, and is then finished itself.
    if (stack.empty()) return out;
    stack.back().children.push_back(std::move(out));
  }
}

// Accepts any JSON value as root: one that is no object gives an unknown node without children.
ChatMarkdownNode ChatMarkdownDocumentCodec::nodeFromJson(const Json& root) {
  struct Frame {
    const Json* json;
    const Json* list; // the `children` array, or null
    std::size_t next;
    ChatMarkdownNode::Children children;
  };
  // The frame points into the tree under `root` and copies nothing, so that tree must stay
  // unchanged until the walk ends.
  const auto frameOf = [](const Json& json) {
    const Json& list = fieldOf(json, "children");
    Frame f{&json, list.is_array() ? &list : nullptr, 0, {}};
    if (f.list) f.children.reserve(f.list->size());
    return f;
  };
  std::vector<Frame> stack;
  stack.push_back(frameOf(root));
  while (true) {
    Frame& top = stack.back();
    if (top.list && top.next < top.list->size()) {
      const Json& element = (*top.list)[top.next++];
      // Elements that are no objects are skipped: [{}, 5, {}] gives two children, both of unknown
      // type.
      if (element.is_object()) stack.push_back(frameOf(element));
      continue;
    }
    ChatMarkdownNode node = nodeOf(*top.json, std::move(top.children));
    stack.pop_back();
    if (stack.empty()) return node;
    stack.back().children.push_back(std::move(node));
  }
}

ChatMarkdownDocument ChatMarkdownDocumentCodec::documentFromJson(const Json& json) {
  return ChatMarkdownDocument::of(nodeFromJson(json));
}

void appendJsonString(std::string_view text, std::string& out) {
  // The whole text is checked first because the loop below copies bytes without looking at their
  // encoding. The library's dump brings its own quotes, hence the early return.
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    // Rare (a lone surrogate's bytes): the library's own replacement, so the text stays the same.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Marks the first byte not yet copied. Plain bytes are appended in one go when an escape or the
  // end is reached: for a"b the quote at index 1 flushes "a", sets `run` to 2, and the last append
  // adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes from 0x80 up could be negative, fall below 0x20 and be escaped as
    // control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    // `c` is below 0x20 here, so the first two hex digits are zeros: 0x1f ends in 001f. The array
    // has no terminator, and its size is exactly the six characters to append.
    default: {
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escaped, sizeof escaped);
    }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

namespace {

template <class Integer> void appendInteger(Integer value, std::string& out) {
  // The longest 64-bit integers take 20 characters, sign included, so the conversion cannot run
  // out of room and `ec` needs no look.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void appendQString(const QString& text, std::string& out) {
  const QByteArray utf8 = text.toUtf8();
  appendJsonString(std::string_view(utf8.constData(), std::size_t(utf8.size())), out);
}

// variantToJson(value).dump(), written directly.
void appendVariantJson(const QVariant& value, std::string& out) {
  switch (kindOf(value)) {
  case ValueKind::null:
    out += "null";
    return;
  case ValueKind::text:
    appendQString(*static_cast<const QString*>(value.constData()), out);
    return;
  case ValueKind::integer:
    appendInteger(value.toLongLong(), out);
    return;
  case ValueKind::unsignedInteger:
    appendInteger(value.toULongLong(), out);
    return;
  case ValueKind::floating:
    // The library's shortest form ("1.0", "1e+20", null for NaN): a number stays as it was.
    out += Json(value.toDouble()).dump();
    return;
  case ValueKind::boolean:
    out += value.toBool() ? "true" : "false";
    return;
  case ValueKind::list: {
    out += '[';
    bool first = true;
    forEachElement(value, [&out, &first](const QVariant& e) {
      if (!first) out += ',';
      first = false;
      appendVariantJson(e, out);
    });
    out += ']';
    return;
  }
  case ValueKind::map:
    // The two types let through have unique string keys, so their entries can be written one after
    // the other without a search for duplicates.
    if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantHash) {
      // Keys of other types may share a text form, which the tree merges: let it.
      out += variantToJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    {
      out += '{';
      bool first = true;
      forEachEntry(value, [&out, &first](const QString& k, const QVariant& v) {
        if (!first) out += ',';
        first = false;
        appendQString(k, out);
        out += ':';
        appendVariantJson(v, out);
      });
      out += '}';
    }
    return;
  case ValueKind::other:
    break;
  }
  appendQString(value.toString(), out);
}

// Stops inside the open children array, so that the children can be written in place before
// appendNodeTail() closes it; the two calls must pair up for each node.
void appendNodeHead(const ChatMarkdownNode& node, std::string& out) {
  out += R"({"type":")";
  out += nodeTypeName(node.type()); // names need no escaping
  out += R"(","children":[)";
}

void appendNodeTail(const ChatMarkdownNode& node, std::string& out) {
  out += R"(],"attrs":{)";
  bool first = true;
  for (const ChatMarkdownAttr& a : node.attrList()) {
    if (!first) out += ',';
    first = false;
    appendQString(a.first, out);
    out += ':';
    appendVariantJson(a.second, out);
  }
  out += R"(},"source_range":)";
  if (const auto& r = node.sourceRange()) {
    out += R"({"start":)";
    appendInteger(r->start, out);
    out += R"(,"end":)";
    appendInteger(r->end, out);
    out += '}';
  } else {
    out += "null";
  }
  out += node.isNormalized() ? R"(,"normalized":true,"fallback_reason":)"
                             : R"(,"normalized":false,"fallback_reason":)";
  if (const auto& f = node.fallbackReason())
    appendQString(*f, out);
  else
    out += "null";
  out += '}';
}

} // namespace

void ChatMarkdownDocumentCodec::appendNodeJson(const ChatMarkdownNode& root, std::string& out) {
  // No partial result is held, unlike in nodeToJson(): what is finished already stands in `out`.
  struct Frame {
    const ChatMarkdownNode* node;
    std::size_t next;
  };
  std::vector<Frame> stack;
  appendNodeHead(root, out);
  stack.push_back({&root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.node->children().size()) {
      // Tested before `next` is advanced below, so the first child gets no comma. Two children
      // give: root head, head and tail of a, a comma, head and tail of b, root tail.
      if (top.next > 0) out += ',';
      const ChatMarkdownNode* child = &top.node->children()[top.next++];
      appendNodeHead(*child, out);
      stack.push_back({child, 0});
      continue;
    }
    appendNodeTail(*top.node, out);
    stack.pop_back();
  }
}

std::optional<qint64> parseStoredDecimal(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  // from_chars accepts a minus but no plus, so a plus is taken off by hand.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  // Only one sign may stand: "+5" is 5, while "+-5" would be read as -5 without this test.
  if (s.empty() || s.front() == '+' || (plus && s.front() == '-')) return std::nullopt;
  qint64 value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // `end` must reach the end of the text, or "12px" would pass as 12; a value beyond 64 bits is
  // reported through `ec`.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

} // namespace yorb::richtext
