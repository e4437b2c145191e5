#pragma once

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownSyntax.h"

#include <QString>
#include <QStringView>

namespace yorb::richtext {

namespace mdblock {
// A thematic break line: "^(?:(?:\*[ \t]*){3,}|(?:_[ \t]*){3,}|(?:-[ \t]*){3,})$".
bool isThematicBreak(QStringView line);
// The opening of an ATX heading, "^#{1,6}(?:[ \t]+|$)": its length (0 for none) and level.
qsizetype atxOpening(QStringView line, int* level);
// The length of a code fence's opening, "^`{3,}(?!.*`)|^~{3,}" (0 for none).
qsizetype fenceOpening(QStringView line);
// A setext heading's underline, "^(?:=+|-+)[ \t]*$".
bool isSetextUnderline(QStringView line);
// The length of a footnote definition's opening, "^\[\^([^\]\s]+)\]:" (0 for none); `label`
// receives the first group.
qsizetype footnoteDefinitionOpening(QStringView line, QStringView* label);
// An ATX heading's content without its closing sequence: "^[ \t]*#+[ \t]*$", then
// "[ \t]+#+[ \t]*$", replaced by nothing.
QStringView withoutClosingHashes(QStringView content);
} // namespace mdblock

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
