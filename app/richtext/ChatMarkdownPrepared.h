#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownSemantics.h"
#include "richtext/ChatMarkdownValidator.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // The same text as the UTF-8 bytes the render cache stores.
  QByteArray toPayloadUtf8() const;
  // Nothing for a payload that does not decode, is no object, has no normalised text or nests
  // deeper than a socket frame may (json::kMaxJsonTextDepth: reading it would recurse that deep;
  // the parser's trees stay far below). Safe on any thread.
  static ChatMarkdownPreparedPtr fromPayloadJson(const QString& payload);
  // The same reading over the stored UTF-8 bytes, without a detour through UTF-16: a payload is
  // about twelve times its text. Read in place when the bytes have the room paddedPayload gives
  // them, else copied once. Bytes the fast reader refuses (invalid UTF-8 among them) are read as
  // their QString was.
  static ChatMarkdownPreparedPtr fromPayloadUtf8(const QByteArray& utf8);
  // `utf8` with room after its end, so that fromPayloadUtf8 reads it where it is.
  static QByteArray paddedPayload(std::string_view utf8);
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
