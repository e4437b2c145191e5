#pragma once

#include "richtext/MarkdownSyntax.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

namespace yorb::richtext {

// The TeX environments that make a display-math block (case-sensitive).
const QStringList& latexBlockEnvironments();

// The quoted attributes of a media tag's attribute text, names lower-cased, a later attribute
// replacing an earlier one of the same name; unquoted values are not read.
std::vector<std::pair<QString, QString>> parseMediaTagAttributes(QStringView attributeText);

// `<audio ...>` / `<video ...>` blocks: the lines up to the closing tag or the first blank line.
class ChatAudioBlockSyntax final : public MarkdownBlockSyntax {
public:
  bool canParse(const MarkdownBlockCursor& cursor) const override;
  std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const override;
};
class ChatVideoBlockSyntax final : public MarkdownBlockSyntax {
public:
  bool canParse(const MarkdownBlockCursor& cursor) const override;
  std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const override;
};

// Display math between "$$" or "\[" and "\]", on one line or over several.
class ChatDisplayMathSyntax final : public MarkdownBlockSyntax {
public:
  bool canParse(const MarkdownBlockCursor& cursor) const override;
  std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const override;
};

// "\begin{align}" ... "\end{align}" and the other display environments, kept whole as TeX.
class ChatLatexEnvironmentSyntax final : public MarkdownBlockSyntax {
public:
  bool canParse(const MarkdownBlockCursor& cursor) const override;
  std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const override;
};

// A pipe table indented by four or more spaces: a table, not indented code.
class ChatIndentedTableSyntax final : public MarkdownBlockSyntax {
public:
  bool canParse(const MarkdownBlockCursor& cursor) const override;
  std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const override;
};

// "\[...\]", "\(...\)", "$$...$$" and "$...$" inside a paragraph.
class ChatInlineMathSyntax final : public MarkdownInlineSyntax {
public:
  QStringView startCharacters() const override { return u"\\$"; }
  qsizetype match(QStringView subject, qsizetype pos, MarkdownInlineSearches& searches,
                  MarkdownElement::Children& out) const override;
};

// An audio or video tag inside a paragraph.
class ChatAudioInlineSyntax final : public MarkdownInlineSyntax {
public:
  QStringView startCharacters() const override { return u"<"; }
  qsizetype match(QStringView subject, qsizetype pos, MarkdownInlineSearches& searches,
                  MarkdownElement::Children& out) const override;
};
class ChatVideoInlineSyntax final : public MarkdownInlineSyntax {
public:
  QStringView startCharacters() const override { return u"<"; }
  qsizetype match(QStringView subject, qsizetype pos, MarkdownInlineSearches& searches,
                  MarkdownElement::Children& out) const override;
};

// Bold made of a quotation, **"like this"**, followed directly by text: strong even where the
// flanking rules would not let it be.
class ChatQuotedStrongSyntax final : public MarkdownInlineSyntax {
public:
  QStringView startCharacters() const override { return u"*"; }
  qsizetype match(QStringView subject, qsizetype pos, MarkdownInlineSearches& searches,
                  MarkdownElement::Children& out) const override;
};

} // namespace yorb::richtext
