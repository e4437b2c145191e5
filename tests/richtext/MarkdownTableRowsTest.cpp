/*
 * Tests how a table node is flattened into a grid of rows, and how a cell's align attribute turns
 * into a Qt alignment. The trees are built by hand with the helpers below, so no Markdown is
 * parsed here. One helper boils a grid down to a string per row, which lets a single comparison
 * cover row order, head flag and cell count at once.
 */
#include "TestRegistry.h"

#include "richtext/MarkdownTableRows.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;
using namespace Qt::StringLiterals;
using T = ChatMarkdownNodeType;

namespace {

// An empty align leaves the attribute out altogether, so the default stands for a cell that names
// no alignment.
ChatMarkdownNode cell(const QString& text, const QString& align = {}) {
  QVariantMap attrs;
  if (!align.isEmpty()) attrs.insert(u"align"_s, align);
  return ChatMarkdownNode(T::tableCell, {ChatMarkdownNode::textNode(text)}, attrs);
}

// The texts are the prefix plus the column index: row(2, "h") holds h0 and h1, so the first cell
// tells which row it is. With 0 cells the row node has no children.
ChatMarkdownNode row(int cells, const QString& prefix) {
  ChatMarkdownNode::Children children;
  for (int i = 0; i < cells; ++i)
    children.push_back(cell(prefix + QString::number(i)));
  return ChatMarkdownNode(T::tableRow, std::move(children));
}

// The first cell's text of each row, with "*" for a head row.
QStringList shape(const MarkdownTableRows& grid) {
  // A head row of h0 and h1 reads "*h0/2". A row without cells reads "/0", since first() must not
  // be called on an empty list.
  QStringList out;
  for (const MarkdownTableRow& r : grid.rows)
    out << (r.isHeader ? u"*"_s : QString()) +
               (r.cells.isEmpty() ? QString()
                                  : r.cells.first().children().front().stringAttr(u"text"_s)) +
               u"/"_s + QString::number(r.cells.size());
  return out;
}

} // namespace

class MarkdownTableRowsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The head's rows first, the body rows in document order with a bare row at its place, other
  // children ignored, and as many columns as the longest row has cells.
  void rowsAndColumns() {
    // The head is the fourth child here, so "*h0" in front shows that it was moved ahead of the
    // rows. The widest row is a body row, so a column count taken from the head would give 2 and
    // not 4.
    const ChatMarkdownNode table(
        T::table,
        {ChatMarkdownNode(T::tableBody, {row(4, u"b"_s), row(3, u"c"_s)}), row(1, u"d"_s),
         ChatMarkdownNode(T::paragraph, {ChatMarkdownNode::textNode(u"x"_s)}),
         ChatMarkdownNode(T::tableHead, {row(2, u"h"_s), ChatMarkdownNode::textNode(u"stray"_s)}),
         ChatMarkdownNode(T::tableBody, {row(2, u"e"_s)})});
    const MarkdownTableRows grid = MarkdownTableRows::extractRows(table);
    QCOMPARE(grid.columnCount, 4);
    QCOMPARE(shape(grid), (QStringList{u"*h0/2"_s, u"b0/4"_s, u"c0/3"_s, u"d0/1"_s, u"e0/2"_s}));
  }

  void emptyTable() {
    QCOMPARE(MarkdownTableRows::extractRows(ChatMarkdownNode(T::table)).columnCount, 0);
    // A row without cells still counts as a row but adds no column.
    const MarkdownTableRows rowsOnly = MarkdownTableRows::extractRows(
        ChatMarkdownNode(T::table, {ChatMarkdownNode(T::tableBody, {row(0, u"x"_s)})}));
    QCOMPARE(rowsOnly.rows.size(), 1);
    QCOMPARE(rowsOnly.columnCount, 0);
  }

  void cellAlignment_data() {
    QTest::addColumn<QString>("align");
    QTest::addColumn<int>("expected");
    QTest::newRow("center") << u"center"_s << int(Qt::AlignHCenter);
    QTest::newRow("right") << u"right"_s << int(Qt::AlignRight);
    QTest::newRow("left") << u"left"_s << int(Qt::AlignLeft);
    QTest::newRow("other") << u"justify"_s << int(Qt::AlignLeft);
    // The match is on the exact lower-case word; anything else falls back to left.
    QTest::newRow("upper case is other") << u"CENTER"_s << int(Qt::AlignLeft);
    QTest::newRow("none") << QString() << int(Qt::AlignLeft);
  }
  void cellAlignment() {
    QFETCH(QString, align);
    QFETCH(int, expected);
    const ChatMarkdownNode c = cell(u"x"_s, align);
    QCOMPARE(int(markdownTableCellAlignment(&c)), expected);
  }

  void missingCellIsLeft() { QCOMPARE(markdownTableCellAlignment(nullptr), Qt::AlignLeft); }
};

YORB_TEST(MarkdownTableRowsTest)
#include "MarkdownTableRowsTest.moc"
