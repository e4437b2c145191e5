/*
 * Holds the outcome of preparing a message text and converts it to JSON text and back. Writing
 * goes through payloadText for both output types. Reading tries readPreparedPayload first and
 * falls back to fromPayloadJsonTree when that reader refuses the text, so the two must give the
 * same value for the same payload. The validation report is not written, so a value read back has
 * none.
 */
#include "richtext/ChatMarkdownPrepared.h"

#include "core/json/JsonReaders.h"
#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownPayloadReader.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

namespace yorb::richtext {

using Json = nlohmann::ordered_json;

namespace {

// The text form of a stored value: a string as it is, anything else as its JSON text.
QString textOf(const Json& j) {
  if (j.is_null()) return {};
  if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
  // With the `replace` handler, invalid UTF-8 inside the value becomes the replacement character
  // instead of making dump throw.
  return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

ChatMarkdownPrepared::ChatMarkdownPrepared(QString originalText, QString normalizedText,
                                           bool shouldUseMarkdown,
                                           std::optional<ChatMarkdownDocument> document,
                                           std::optional<ChatMarkdownSemantics> semantics,
                                           std::optional<ChatMarkdownValidationReport> validation)
    : originalText_(std::move(originalText)), normalizedText_(std::move(normalizedText)),
      shouldUseMarkdown_(shouldUseMarkdown), document_(std::move(document)),
      semantics_(std::move(semantics)), validation_(std::move(validation)) {}

ChatMarkdownPreparedPtr
ChatMarkdownPrepared::plain(QString originalText, QString normalizedText,
                            std::optional<ChatMarkdownValidationReport> validation) {
  return std::make_shared<const ChatMarkdownPrepared>(
      std::move(originalText), std::move(normalizedText), false, std::nullopt, std::nullopt,
      std::move(validation));
}

namespace {

// Written straight to text: the ordered tree cost more than the whole preparation did.
std::string payloadText(const QString& originalText, const QString& normalizedText,
                        bool useMarkdown, const std::optional<ChatMarkdownDocument>& document,
                        const std::optional<ChatMarkdownSemantics>& semantics) {
  std::string out;
  // Only a first guess to save regrowth: 1000 UTF-16 units reserve 12256 bytes, and the string
  // still grows if the document needs more.
  out.reserve(std::size_t(normalizedText.size()) * 12 + 256);
  // readPreparedPayload first tries a reader made for the form written here, so a change to the
  // keys, their order or the spacing has to be matched there.
  out += R"({"version":1,"original_text":)";
  appendJsonString(originalText.toStdString(), out);
  out += R"(,"normalized_text":)";
  appendJsonString(normalizedText.toStdString(), out);
  out += useMarkdown ? R"(,"should_use_markdown":true,"document":)"
                     : R"(,"should_use_markdown":false,"document":)";
  if (document)
    ChatMarkdownDocumentCodec::appendNodeJson(*document, out);
  else
    out += "null";
  out += R"(,"semantics":)";
  // Absent semantics are written as null and empty ones as an empty "features" list, so the two
  // stay distinct when read back.
  if (semantics) {
    out += R"({"features":[)";
    bool first = true;
    for (ChatMarkdownFeature f : *semantics) {
      if (!first) out += ',';
      first = false;
      out += '"';
      out += featureName(f); // names need no escaping
      out += '"';
    }
    out += "]}";
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

} // namespace

QString ChatMarkdownPrepared::toPayloadJson() const {
  return QString::fromStdString(
      payloadText(originalText_, normalizedText_, shouldUseMarkdown_, document_, semantics_));
}

QByteArray ChatMarkdownPrepared::toPayloadUtf8() const {
  // The same bytes as toPayloadJson, without the detour through UTF-16.
  return QByteArray::fromStdString(
      payloadText(originalText_, normalizedText_, shouldUseMarkdown_, document_, semantics_));
}

ChatMarkdownPreparedPtr ChatMarkdownPrepared::fromPayloadJson(const QString& payload) {
  QByteArray utf8 = payload.toUtf8();
  // Room after the text, so that it is read where it is rather than copied once more.
  const qsizetype size = utf8.size();
  // The size is taken before this so that the view leaves the zeros out: a 100-byte payload sits
  // in a 164-byte buffer and is read as 100 bytes.
  utf8.resize(size + qsizetype(kPayloadReadPadding), '\0');
  const std::string_view text(utf8.constData(), std::size_t(size));
  // An engaged optional is final even when it holds a null pointer: the payload gives no value.
  // Only an empty optional sends the text to the tree reader.
  if (std::optional<ChatMarkdownPreparedPtr> read = readPreparedPayload(text, true)) return *read;
  return fromPayloadJsonTree(std::string(text));
}

ChatMarkdownPreparedPtr ChatMarkdownPrepared::fromPayloadUtf8(const QByteArray& utf8) {
  const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
  // Bytes past the size and within the capacity are allocated, which is all simdjson needs.
  const bool padded = utf8.capacity() - utf8.size() >= qsizetype(kPayloadReadPadding);
  if (std::optional<ChatMarkdownPreparedPtr> read = readPreparedPayload(text, padded)) return *read;
  // Going through QString replaces malformed UTF-8, so a text refused for its raw bytes gets a
  // second try with simdjson before the tree reader.
  return fromPayloadJson(QString::fromUtf8(utf8));
}

QByteArray ChatMarkdownPrepared::paddedPayload(std::string_view utf8) {
  QByteArray out;
  // The extra room stays outside size(), so the text gains no bytes, yet fromPayloadUtf8 finds
  // enough capacity to have it read in place.
  out.reserve(qsizetype(utf8.size() + kPayloadReadPadding));
  out.append(utf8.data(), qsizetype(utf8.size()));
  return out;
}

ChatMarkdownPreparedPtr ChatMarkdownPrepared::fromPayloadJsonTree(const std::string& payload) {
  // Parsing into the ordered tree copies a value whenever its object grows, once per level.
  if (!json::jsonNestingWithin(payload)) return nullptr;
  try {
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // turns into null. The try block is for what the later steps may throw.
    const Json json = Json::parse(payload, nullptr, false);
    if (!json.is_object()) return nullptr;
    // Returns a pointer into `json`, or null for a missing key, so its results must not outlive
    // that tree.
    const auto field = [&json](const char* key) -> const Json* {
      const auto it = json.find(key);
      return it == json.end() ? nullptr : &*it;
    };
    const Json* normalized = field("normalized_text");
    const QString normalizedText = normalized ? textOf(*normalized) : QString();
    // The one field that a payload cannot do without: missing, null or empty, it makes the whole
    // payload void. A number is accepted in its text form, 5 as "5".
    if (normalizedText.isEmpty()) return nullptr;
    const Json* original = field("original_text");
    const QString originalText =
        original && !original->is_null() ? textOf(*original) : normalizedText;
    // Nothing but a JSON true sets the flag; 1 or the string "true" reads as false.
    const Json* flag = field("should_use_markdown");
    const bool useMarkdown = flag && flag->is_boolean() && flag->get<bool>();
    std::optional<ChatMarkdownDocument> document;
    // Anything but an object, the null written for a missing document included, leaves the
    // document unset without refusing the payload.
    if (const Json* d = field("document"); d && d->is_object())
      document = ChatMarkdownDocumentCodec::documentFromJson(*d);
    std::optional<ChatMarkdownSemantics> semantics;
    if (const Json* s = field("semantics"); s && s->is_object())
      semantics = ChatMarkdownSemantics::fromJson(*s);
    return std::make_shared<const ChatMarkdownPrepared>(originalText, normalizedText, useMarkdown,
                                                        std::move(document), std::move(semantics),
                                                        std::nullopt);
  } catch (const std::exception&) {
    return nullptr;
  }
}

} // namespace yorb::richtext
