#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <QList>
#include <QtCore/qnamespace.h>

namespace yorb::richtext {

// One row of a table block as it is drawn: its cell nodes in order (whatever their type) and
// whether it belongs to the head.
struct MarkdownTableRow {
  QList<ChatMarkdownNode> cells;
  bool isHeader = false;
};

// The grid of a `table` node: the head's rows first, then the body rows in document order (a
// row standing directly under the table counts among them at its place), and the number of
// columns, the most cells of any row. Shorter rows are completed on the right when drawn.
struct MarkdownTableRows {
  QList<MarkdownTableRow> rows;
  int columnCount = 0;

  static MarkdownTableRows extractRows(const ChatMarkdownNode& table);
};

// A cell's "align" attribute as a horizontal alignment: "center", "right", else left (also for
// a missing cell).
Qt::Alignment markdownTableCellAlignment(const ChatMarkdownNode* cell);

} // namespace yorb::richtext
