#include "richtext/ChatMarkdownPrepared.h"

#include "richtext/ChatMarkdownDocumentCodec.h"

#include <nlohmann/json.hpp>

namespace yorb::richtext {

using Json = nlohmann::ordered_json;

namespace {

// The text form of a stored value: a string as it is, anything else as its JSON text.
QString textOf(const Json& j) {
  if (j.is_null()) return {};
  if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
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

QString ChatMarkdownPrepared::toPayloadJson() const {
  Json out = Json::object();
  out["version"] = 1;
  out["original_text"] = originalText_.toStdString();
  out["normalized_text"] = normalizedText_.toStdString();
  out["should_use_markdown"] = shouldUseMarkdown_;
  out["document"] = document_ ? ChatMarkdownDocumentCodec::nodeToJson(*document_) : Json();
  out["semantics"] = semantics_ ? semantics_->toJson() : Json();
  // A lone surrogate in a text has no UTF-8 form; it is stored as U+FFFD rather than failing.
  return QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

ChatMarkdownPreparedPtr ChatMarkdownPrepared::fromPayloadJson(const QString& payload) {
  try {
    const Json json = Json::parse(payload.toStdString(), nullptr, false);
    if (!json.is_object()) return nullptr;
    const auto field = [&json](const char* key) -> const Json* {
      const auto it = json.find(key);
      return it == json.end() ? nullptr : &*it;
    };
    const Json* normalized = field("normalized_text");
    const QString normalizedText = normalized ? textOf(*normalized) : QString();
    if (normalizedText.isEmpty()) return nullptr;
    const Json* original = field("original_text");
    const QString originalText =
        original && !original->is_null() ? textOf(*original) : normalizedText;
    const Json* flag = field("should_use_markdown");
    const bool useMarkdown = flag && flag->is_boolean() && flag->get<bool>();
    std::optional<ChatMarkdownDocument> document;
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
