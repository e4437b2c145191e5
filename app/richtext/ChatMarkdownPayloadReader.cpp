#include "richtext/ChatMarkdownPayloadReader.h"

#include "core/json/JsonReaders.h"
#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownPayloadParts.h"
#include "richtext/ChatMarkdownWrittenPayloadReader.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace yorb::richtext {

using simdjson::dom::element;
using simdjson::dom::element_type;
using Json = nlohmann::ordered_json;

namespace {

// By value: a range-for over the result's own reference would outlive the result.
simdjson::dom::object objectOf(element e) {
  return e.get_object().value_unsafe();
}
simdjson::dom::array arrayOf(element e) {
  return e.get_array().value_unsafe();
}

// The tree of a value, for the few readings that take a value's JSON text: rare, and the text
// must be the one the tree reader gave.
Json treeOf(element e) {
  switch (e.type()) {
  case element_type::ARRAY: {
    Json out = Json::array();
    for (element v : arrayOf(e))
      out.push_back(treeOf(v));
    return out;
  }
  case element_type::OBJECT: {
    Json out = Json::object();
    for (const auto field : objectOf(e))
      out[std::string(field.key)] = treeOf(field.value); // a repeated key: the last one counts
    return out;
  }
  case element_type::INT64:
    return e.get_int64().value_unsafe();
  case element_type::UINT64:
    return e.get_uint64().value_unsafe();
  case element_type::DOUBLE:
    return e.get_double().value_unsafe();
  case element_type::STRING:
    return std::string(e.get_string().value_unsafe());
  case element_type::BOOL:
    return e.get_bool().value_unsafe();
  case element_type::NULL_VALUE:
    break;
  }
  return nullptr;
}

std::string dumpOf(element e) {
  return treeOf(e).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isNull(const element* e) {
  return !e || e->type() == element_type::NULL_VALUE;
}

// jsonToVariant of the codec.
QVariant variantOf(element e) {
  switch (e.type()) {
  case element_type::STRING:
    return payloadExactText(e.get_string().value_unsafe());
  case element_type::BOOL:
    return e.get_bool().value_unsafe();
  case element_type::INT64:
    return qint64(e.get_int64().value_unsafe());
  case element_type::UINT64: {
    // Only values past the largest signed one come as unsigned.
    const std::uint64_t u = e.get_uint64().value_unsafe();
    return u <= std::uint64_t(std::numeric_limits<qint64>::max()) ? QVariant(qint64(u))
                                                                  : QVariant(quint64(u));
  }
  case element_type::DOUBLE:
    return e.get_double().value_unsafe();
  case element_type::ARRAY: {
    QVariantList out;
    for (element v : arrayOf(e))
      out.append(variantOf(v));
    return out;
  }
  case element_type::OBJECT: {
    QVariantMap out;
    for (const auto field : objectOf(e))
      out.insert(payloadExactText(field.key), variantOf(field.value));
    return out;
  }
  case element_type::NULL_VALUE:
    break;
  }
  return {};
}

std::optional<qint64> readInteger(element e) {
  constexpr auto maxValue = std::numeric_limits<qint64>::max();
  switch (e.type()) {
  case element_type::INT64:
    return e.get_int64().value_unsafe();
  case element_type::UINT64:
    return qint64(std::min<std::uint64_t>(e.get_uint64().value_unsafe(), maxValue));
  case element_type::DOUBLE: {
    const double d = std::trunc(e.get_double().value_unsafe());
    if (!std::isfinite(d)) return std::nullopt;
    if (d >= 9.2233720368547758e18) return maxValue;
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
  }
  case element_type::STRING:
    return parseStoredDecimal(e.get_string().value_unsafe());
  default:
    // null, bools, lists and maps: their text is no decimal number.
    return std::nullopt;
  }
}

std::optional<ChatMarkdownSourceRange> readSourceRange(const element* e) {
  if (!e || e->type() != element_type::OBJECT) return std::nullopt;
  std::optional<element> start;
  std::optional<element> end;
  for (const auto field : objectOf(*e)) {
    if (field.key == "start")
      start = field.value;
    else if (field.key == "end")
      end = field.value;
  }
  if (!start || !end) return std::nullopt;
  const auto s = readInteger(*start);
  const auto en = readInteger(*end);
  if (!s || !en) return std::nullopt;
  return ChatMarkdownSourceRange{*s, *en};
}

// The fields of one node object; a repeated key leaves its last value.
struct NodeFields {
  std::optional<element> type;
  std::optional<element> children;
  std::optional<element> attrs;
  std::optional<element> sourceRange;
  std::optional<element> normalized;
  std::optional<element> fallbackReason;
};

NodeFields fieldsOf(element object) {
  NodeFields f;
  for (const auto field : objectOf(object)) {
    const std::string_view k = field.key;
    if (k == "type")
      f.type = field.value;
    else if (k == "children")
      f.children = field.value;
    else if (k == "attrs")
      f.attrs = field.value;
    else if (k == "source_range")
      f.sourceRange = field.value;
    else if (k == "normalized")
      f.normalized = field.value;
    else if (k == "fallback_reason")
      f.fallbackReason = field.value;
  }
  return f;
}

ChatMarkdownNode nodeOf(const NodeFields& f, ChatMarkdownNode::Children children) {
  ChatMarkdownNodeType type = ChatMarkdownNodeType::unknown;
  if (f.type && f.type->type() == element_type::STRING)
    type = nodeTypeFromName(f.type->get_string().value_unsafe())
               .value_or(ChatMarkdownNodeType::unknown);
  if (type == ChatMarkdownNodeType::document) return ChatMarkdownDocument(std::move(children));

  ChatMarkdownAttrList attrs;
  if (f.attrs && f.attrs->type() == element_type::OBJECT) {
    for (const auto field : objectOf(*f.attrs))
      putPayloadAttr(attrs, payloadAttrKey(field.key), variantOf(field.value));
  }
  const bool normalized = !(f.normalized && f.normalized->type() == element_type::BOOL &&
                            !f.normalized->get_bool().value_unsafe());
  std::optional<QString> fallbackReason;
  if (f.fallbackReason && !isNull(&*f.fallbackReason)) {
    fallbackReason = f.fallbackReason->type() == element_type::STRING
                         ? payloadExactText(f.fallbackReason->get_string().value_unsafe())
                         : payloadExactText(dumpOf(*f.fallbackReason));
  }
  return payloadNode(type, std::move(children), std::move(attrs), normalized,
                     readSourceRange(f.sourceRange ? &*f.sourceRange : nullptr),
                     std::move(fallbackReason));
}

// ChatMarkdownDocumentCodec::nodeFromJson over the parsed text, with a stack of its own as the
// codec has.
ChatMarkdownNode nodeFromElement(element root) {
  struct Frame {
    NodeFields fields;
    simdjson::dom::array::iterator next;
    simdjson::dom::array::iterator end;
    ChatMarkdownNode::Children children;
  };
  const auto frameOf = [](element object) {
    Frame f{fieldsOf(object), {}, {}, {}};
    if (f.fields.children && f.fields.children->type() == element_type::ARRAY) {
      const simdjson::dom::array list = arrayOf(*f.fields.children);
      f.next = list.begin();
      f.end = list.end();
      f.children.reserve(list.size());
    }
    return f;
  };
  std::vector<Frame> stack;
  stack.push_back(frameOf(root));
  while (true) {
    Frame& top = stack.back();
    if (top.next != top.end) {
      const element child = *top.next;
      ++top.next;
      if (child.type() == element_type::OBJECT) stack.push_back(frameOf(child));
      continue;
    }
    ChatMarkdownNode node = nodeOf(top.fields, std::move(top.children));
    stack.pop_back();
    if (stack.empty()) return node;
    stack.back().children.push_back(std::move(node));
  }
}

ChatMarkdownSemantics semanticsOf(element object) {
  std::optional<element> features;
  for (const auto field : objectOf(object))
    if (field.key == "features") features = field.value;
  ChatMarkdownSemantics s;
  if (!features || features->type() != element_type::ARRAY) return s;
  for (element e : arrayOf(*features)) {
    // Only a string can hold a feature's name; other values' text forms never do.
    if (e.type() != element_type::STRING) continue;
    if (const auto f = featureFromName(e.get_string().value_unsafe())) s = s.with(*f);
  }
  return s;
}

// The tree reader's textOf: a string as it is, anything else as its JSON text.
QString textOf(element e) {
  if (e.type() == element_type::NULL_VALUE) return {};
  if (e.type() == element_type::STRING) return payloadPlainText(e.get_string().value_unsafe());
  return payloadPlainText(dumpOf(e));
}

ChatMarkdownPreparedPtr preparedOf(element root) {
  if (root.type() != element_type::OBJECT) return nullptr;
  std::optional<element> original;
  std::optional<element> normalized;
  std::optional<element> flag;
  std::optional<element> document;
  std::optional<element> semantics;
  for (const auto field : objectOf(root)) {
    const std::string_view k = field.key;
    if (k == "original_text")
      original = field.value;
    else if (k == "normalized_text")
      normalized = field.value;
    else if (k == "should_use_markdown")
      flag = field.value;
    else if (k == "document")
      document = field.value;
    else if (k == "semantics")
      semantics = field.value;
  }
  const QString normalizedText = normalized ? textOf(*normalized) : QString();
  if (normalizedText.isEmpty()) return nullptr;
  const QString originalText =
      isNull(original ? &*original : nullptr) ? normalizedText : textOf(*original);
  const bool useMarkdown =
      flag && flag->type() == element_type::BOOL && flag->get_bool().value_unsafe();
  std::optional<ChatMarkdownDocument> doc;
  if (document && document->type() == element_type::OBJECT)
    doc = ChatMarkdownDocument::of(nodeFromElement(*document));
  std::optional<ChatMarkdownSemantics> features;
  if (semantics && semantics->type() == element_type::OBJECT) features = semanticsOf(*semantics);
  return std::make_shared<const ChatMarkdownPrepared>(
      originalText, normalizedText, useMarkdown, std::move(doc), std::move(features), std::nullopt);
}

// A parser per thread keeps its buffers for the next payload; one for a payload past this size
// is made for it alone, so that a thread does not hold the memory of its largest ever.
constexpr std::size_t kKeptParserBytes = 4 << 20;

} // namespace

static_assert(kPayloadReadPadding >= simdjson::SIMDJSON_PADDING);

std::optional<ChatMarkdownPreparedPtr> readPreparedPayload(std::string_view utf8, bool padded) {
  if (std::optional<ChatMarkdownPreparedPtr> written = readWrittenPayload(utf8)) return written;
  // Refused before it is read, as a socket frame is: converting and writing out a value recurse
  // once per level, and a damaged or tampered row must not exhaust the reading thread's stack. The
  // trees the parser makes nest far less deep.
  if (!json::jsonNestingWithin(utf8)) return ChatMarkdownPreparedPtr();
  thread_local simdjson::dom::parser kept;
  std::optional<simdjson::dom::parser> own;
  simdjson::dom::parser* parser = &kept;
  if (utf8.size() > kKeptParserBytes) parser = &own.emplace();
  element root;
  // The parser's default depth is far past the bound above.
  const simdjson::error_code error = parser->parse(utf8.data(), utf8.size(), !padded).get(root);
  if (error != simdjson::SUCCESS) return std::nullopt;
  try {
    return preparedOf(root);
  } catch (const std::exception&) {
    return ChatMarkdownPreparedPtr();
  }
}

} // namespace yorb::richtext
