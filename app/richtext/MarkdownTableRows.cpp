/*
 * Flattens a table node into rows for drawing and turns a cell's attribute into an alignment. Head
 * and body rows go through the same appendRow into one list, and the column count is taken from
 * that list at the end.
 */
#include "richtext/MarkdownTableRows.h"

#include <algorithm>

namespace yorb::richtext {

namespace {

using T = ChatMarkdownNodeType;

void appendRow(const ChatMarkdownNode& row, bool isHeader, QList<MarkdownTableRow>& out) {
  MarkdownTableRow r;
  r.isHeader = isHeader;
  r.cells.reserve(qsizetype(row.children().size()));
  for (const ChatMarkdownNode& cell : row.children())
    r.cells.append(cell);
  out.append(std::move(r));
}

// Children of the section that are not rows add nothing.
void appendRowsOf(const ChatMarkdownNode& section, bool isHeader, QList<MarkdownTableRow>& out) {
  for (const ChatMarkdownNode& row : section.children())
    if (row.type() == T::tableRow) appendRow(row, isHeader, out);
}

} // namespace

MarkdownTableRows MarkdownTableRows::extractRows(const ChatMarkdownNode& table) {
  MarkdownTableRows grid;
  // The head gets a pass of its own, so its rows come first even when a body precedes it among the
  // children.
  for (const ChatMarkdownNode& child : table.children())
    if (child.type() == T::tableHead) appendRowsOf(child, true, grid.rows);
  for (const ChatMarkdownNode& child : table.children()) {
    if (child.type() == T::tableBody) {
      appendRowsOf(child, false, grid.rows);
    } else if (child.type() == T::tableRow) {
      appendRow(child, false, grid.rows);
    }
  }
  // Rows of 2, 3 and 1 cells give 3; without rows it stays 0.
  for (const MarkdownTableRow& row : grid.rows)
    grid.columnCount = std::max(grid.columnCount, int(row.cells.size()));
  return grid;
}

Qt::Alignment markdownTableCellAlignment(const ChatMarkdownNode* cell) {
  if (!cell) return Qt::AlignLeft;
  const QString align = cell->stringAttr(QStringLiteral("align"));
  if (align == u"center") return Qt::AlignHCenter;
  if (align == u"right") return Qt::AlignRight;
  return Qt::AlignLeft;
}

} // namespace yorb::richtext
