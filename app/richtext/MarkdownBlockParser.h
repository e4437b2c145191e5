#pragma once

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownSyntax.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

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

  // The top-level elements of `text`.
  MarkdownElement::Children parse(QStringView text) const;

  // A delimiter row of a pipe table ("|---|:-:|"), indented by at most three spaces.
  static bool isTableDelimiterRow(QStringView line);
  // The cells of a table row: outer pipes dropped, cells trimmed, "\|" kept for the inline phase.
  static std::vector<QStringView> tableCells(QStringView row);
  // The `table` element of a header row, a delimiter row and body rows, with cell contents left
  // as inline source; nothing when header and delimiter have different numbers of cells.
  static std::optional<MarkdownElement> pipeTable(QStringView header, QStringView delimiter,
                                                  const std::vector<QStringView>& rows);

private:
  const MarkdownExtensionSet& extensions_;
};

} // namespace yorb::richtext
