/*
 * Keeps a text beside its repaired form and scans that form into segments.
 */
#include "richtext/ChatMarkdownNormalization.h"

#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownSegmentScanner.h"

namespace yorb::richtext {

ChatMarkdownNormalization::ChatMarkdownNormalization(QString originalText, QString normalizedText)
    : original_(std::move(originalText)), normalized_(std::move(normalizedText)) {
  // Scans the member, not the moved-from parameter, because the segments must point into the
  // buffer kept here.
  segments_ = ChatMarkdownSegmentScanner::shared().scan(normalized_);
}

ChatMarkdownNormalization ChatMarkdownNormalization::light(const QString& text) {
  return ChatMarkdownNormalization(text, ChatMarkdownNormalizer::normalizeLineEndings(text));
}

} // namespace yorb::richtext
