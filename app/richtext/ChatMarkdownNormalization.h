#pragma once

#include "richtext/ChatMarkdownSegment.h"

#include <QString>

#include <vector>

namespace yorb::richtext {

// A text as handed in, its repaired form and the segments of the repaired form. Immutable: the
// segments point into `normalizedText`, whose buffer every copy shares.
class ChatMarkdownNormalization {
public:
  ChatMarkdownNormalization() = default;
  // Scans `normalizedText`.
  ChatMarkdownNormalization(QString originalText, QString normalizedText);

  // Line endings normalised only (what a streaming reply is shown with).
  static ChatMarkdownNormalization light(const QString& text);

  const QString& originalText() const noexcept { return original_; }
  const QString& normalizedText() const noexcept { return normalized_; }
  const std::vector<ChatMarkdownSegment>& segments() const noexcept { return segments_; }

private:
  friend class ChatMarkdownNormalizer;
  // `segments` are the scan of `normalizedText` and point into its buffer, which a move keeps.
  ChatMarkdownNormalization(QString originalText, QString&& normalizedText,
                            std::vector<ChatMarkdownSegment>&& segments)
      : original_(std::move(originalText)), normalized_(std::move(normalizedText)),
        segments_(std::move(segments)) {}

  QString original_;
  QString normalized_;
  std::vector<ChatMarkdownSegment> segments_;
};

} // namespace yorb::richtext
