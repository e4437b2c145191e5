#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownSemantics.h"
#include "richtext/ChatMarkdownValidator.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace yorb::richtext {

class ChatMarkdownPrepared;
// Prepared values are shared by reference between the memory cache and every view showing one.
using ChatMarkdownPreparedPtr = std::shared_ptr<const ChatMarkdownPrepared>;

// A message text made ready for rendering: the repaired text, its node tree and features, the
// report of the repair, and whether it is rendered as Markdown at all. Immutable.
class ChatMarkdownPrepared {
public:
  ChatMarkdownPrepared(QString originalText, QString normalizedText, bool shouldUseMarkdown,
                       std::optional<ChatMarkdownDocument> document,
                       std::optional<ChatMarkdownSemantics> semantics,
                       std::optional<ChatMarkdownValidationReport> validation);

  // Shown as text: no tree, no features; a report only where the caller has one to keep.
  static ChatMarkdownPreparedPtr
  plain(QString originalText, QString normalizedText,
        std::optional<ChatMarkdownValidationReport> validation = std::nullopt);

  const QString& originalText() const noexcept { return originalText_; }
  const QString& normalizedText() const noexcept { return normalizedText_; }
  bool shouldUseMarkdown() const noexcept { return shouldUseMarkdown_; }
  const std::optional<ChatMarkdownDocument>& document() const noexcept { return document_; }
  const std::optional<ChatMarkdownSemantics>& semantics() const noexcept { return semantics_; }
  const std::optional<ChatMarkdownValidationReport>& validation() const noexcept {
    return validation_;
  }

  // The stored form (version 1): version, original_text, normalized_text, should_use_markdown,
  // document, semantics, in this order; the report is not stored.
  QString toPayloadJson() const;
  // Nothing for a payload that does not decode, is no object or has no normalised text. Safe on
  // any thread.
  static ChatMarkdownPreparedPtr fromPayloadJson(const QString& payload);
  // The same reading through a whole JSON tree: slower, but it takes what simdjson refuses
  // (integers past 64 bits, a byte order mark) the way the payload was always read.
  static ChatMarkdownPreparedPtr fromPayloadJsonTree(const std::string& payloadUtf8);

private:
  QString originalText_;
  QString normalizedText_;
  bool shouldUseMarkdown_ = false;
  std::optional<ChatMarkdownDocument> document_;
  std::optional<ChatMarkdownSemantics> semantics_;
  std::optional<ChatMarkdownValidationReport> validation_;
};

} // namespace yorb::richtext
