#pragma once

#include "richtext/ChatMarkdownSegment.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace yorb::richtext {

// Cuts a text into fenced code, reference definitions, escapes, inline code, link and image
// destinations, HTML-like tags and the plain text between them, in one left-to-right pass. The
// segments cover the text completely, in order. It recognises far fewer constructs than the
// Markdown parser, on purpose: repairs touch only the plain text between them.
class ChatMarkdownSegmentScanner {
public:
  // The scanner holds no state; everybody shares this one.
  static const ChatMarkdownSegmentScanner& shared();

  // The segments' views point into `text`, so it must outlive them.
  std::vector<ChatMarkdownSegment> scan(QStringView text) const;
  std::vector<ChatMarkdownSegment> scan(const QString&& text) const = delete;
};

} // namespace yorb::richtext
