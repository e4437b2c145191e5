#pragma once

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownSyntax.h"

#include <QString>
#include <QStringView>

namespace yorb::richtext {

// The Markdown parser: a block phase (containers and leaf blocks, line by line, with the
// application's block syntaxes asked first wherever a block may start) followed by an inline
// phase over every leaf's content. Never fails and keeps all text: what forms no construct is
// paragraph text.
class MarkdownBlockParser {
public:
  // Quotes, lists and footnotes nest at most this deep; deeper markers are read as text.
  static constexpr int kMaxContainerDepth = 32;

  explicit MarkdownBlockParser(const MarkdownExtensionSet& extensions);

  // The top-level elements of `text`, their texts in `form`.
  MarkdownElement::Children parse(QStringView text,
                                  MarkdownTextForm form = MarkdownTextForm::html) const;
  // The same elements handed to `sink` in order, each as soon as its inlines are parsed.
  void parse(QStringView text, MarkdownTextForm form, MarkdownElementSink& sink) const;

private:
  const MarkdownExtensionSet& extensions_;
};

} // namespace yorb::richtext
