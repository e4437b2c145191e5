#pragma once

#include "richtext/MarkdownElement.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace yorb::richtext {

// GitHub pipe tables: the delimiter row, the cells of a row and the table element.
class MarkdownPipeTable {
public:
  // A delimiter row ("|---|:-:|"), indented by at most three spaces.
  static bool isDelimiterRow(QStringView line);
  // The cells of a row: outer pipes dropped, cells trimmed, "\|" kept for the inline phase.
  static std::vector<QStringView> cells(QStringView row);
  // The `table` element of a header row, a delimiter row and body rows, cell contents left as
  // inline source; nothing when header and delimiter have different numbers of cells.
  static std::optional<MarkdownElement> build(QStringView header, QStringView delimiter,
                                              const std::vector<QStringView>& rows);
};

} // namespace yorb::richtext
