/*
 * Checks the colour rules of a Kanban board and the layout of its columns, tiles and chips. The
 * colour functions are called directly, while the layout tests parse a small board, build a view
 * from it and read its columns. In the board texts an unindented line opens a column and an
 * indented one adds a card to it. Nothing is painted, so chip colours for a dark message are asked
 * for by passing the background.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidKanbanView.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidKanban> boardOf(const QString& body) {
  // The "kanban" line selects the kind of diagram, which the unchecked cast below relies on. A
  // null diagram stays null, so most callers test the board first.
  const ChatMermaidParseResult r = MermaidParser::parse(u"kanban\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidKanban>(r.diagram());
}

DiagramTextStyle style() {
  DiagramTextStyle s;
  s.fontSize = 13;
  return s;
}

} // namespace

class ChatMermaidKanbanViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void priorityColours_data() {
    QTest::addColumn<QString>("priority");
    QTest::addColumn<quint32>("color");
    QTest::newRow("very high") << u"very high"_s << 0xFFB91C1Cu;
    QTest::newRow("capitals") << u"VERY HIGH"_s << 0xFFB91C1Cu;
    QTest::newRow("mixed case") << u"Very High"_s << 0xFFB91C1Cu;
    QTest::newRow("high") << u"High"_s << 0xFFEA580Cu;
    QTest::newRow("low") << u"low"_s << 0xFF2563EBu;
    QTest::newRow("very low") << u"Very Low"_s << 0xFF6B7280u;
    // A word that isn't known gets this violet. The next row gets it as well: case is ignored in
    // the lookup, but a leading space is enough to miss "high".
    QTest::newRow("outside the table") << u"urgent"_s << 0xFF7C3AEDu;
    QTest::newRow("not trimmed") << u" high"_s << 0xFF7C3AEDu;
  }
  void priorityColours() {
    QFETCH(QString, priority);
    QFETCH(quint32, color);
    QCOMPARE(kanbanPriorityColor(priority), color);
  }

  // The plain luminance against 0.5, not the diagrams' dark test.
  void tileFill_data() {
    QTest::addColumn<quint32>("background");
    QTest::addColumn<quint32>("fill");
    QTest::newRow("white") << 0xFFFFFFFFu << 0xFFFFFFFFu;
    // The two greys sit on either side of the limit: with sRGB values made linear, CC has a
    // luminance of about 0.60 and BB about 0.497. Comparing the raw 187 / 255 = 0.73 would put BB
    // on the light side.
    QTest::newRow("light grey") << 0xFFCCCCCCu << 0xFFFFFFFFu;
    // Colours are ARGB, so 0x14FFFFFF is white at 20 / 255, about 8 % opacity, and lets the dark
    // background show through.
    QTest::newRow("mid grey at 0.5 or below") << 0xFFBBBBBBu << 0x14FFFFFFu;
    QTest::newRow("night") << 0xFF111827u << 0x14FFFFFFu;
  }
  void tileFill() {
    QFETCH(quint32, background);
    QFETCH(quint32, fill);
    QCOMPARE(kanbanTileFillColor(background), fill);
  }

  // Chips come in the order priority, assignee, ticket, each only when present; the priority
  // shows as written.
  void chips_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QList<quint32>>("colors");
    // The card lists ticket, assignee, priority, the reverse of the order expected, so chips that
    // merely followed the text would fail here.
    QTest::newRow("all three") << u"Fix @{ ticket: 42, assigned: ana, priority: 'Very High' }"_s
                               << QStringList{u"Very High"_s, u"@ana"_s, u"#42"_s}
                               << QList<quint32>{0xFFB91C1C, 0xFF374151, 0xFF1D4ED8};
    QTest::newRow("ticket only") << u"Fix @{ ticket: 7 }"_s << QStringList{u"#7"_s}
                                 << QList<quint32>{0xFF1D4ED8};
    QTest::newRow("none") << u"Fix"_s << QStringList{} << QList<quint32>{};
  }
  void chips() {
    QFETCH(QString, card);
    QFETCH(QStringList, chips);
    QFETCH(QList<quint32>, colors);
    const auto board = boardOf(u"Todo\n  "_s + card);
    QVERIFY(board);
    const ChatMermaidKanbanView view(board, style());
    const ChatMermaidKanbanView::Tile& tile = view.columns()[0].tiles[0];
    QStringList shown;
    QList<quint32> got;
    for (const auto& chip : tile.chips) {
      shown << chip.text.shownText();
      got << chip.textColor;
    }
    QCOMPARE(shown, chips);
    QCOMPARE(got, colors);
    // On a dark message the priority keeps its colour; the slate and blue chips are lightened.
    for (const auto& chip : tile.chips) {
      const quint32 dark = ChatMermaidKanbanView::chipColors(chip, 0xFF111827).first;
      const bool keeps = chip.kind == ChatMermaidKanbanView::ChipKind::priority;
      // Tests both directions: a priority chip whose colour changes fails, and so does another
      // chip whose colour stays.
      QCOMPARE(dark == chip.textColor, keeps);
      QCOMPARE(ChatMermaidKanbanView::chipColors(chip, 0xFFFFFFFF).first, chip.textColor);
    }
    // Without chips the tile ends under its title: no 5-pixel gap.
    const double below = tile.box.height() - 16 - tile.title.height();
    if (chips.isEmpty())
      QCOMPARE(below, 0.0);
    else
      QVERIFY(below > 5);
  }

  // Columns keep 168 and their colour by position; an empty one shows 0 and "—"; every tile is
  // followed by 6 inside its body.
  void columns() {
    QString body;
    // Every column gets two cards but the third, which stays empty for the placeholder checks.
    for (int i = 0; i < 9; ++i)
      body += u"C%1\n"_s.arg(i) + (i == 2 ? QString() : u"  card %1\n  second card\n"_s.arg(i));
    const auto board = boardOf(body);
    QVERIFY(board);
    const ChatMermaidKanbanView view(board, style(), 500.0);
    QCOMPARE(view.columns().size(), 9);
    // 24 + 1512 + 80 = 1616, far more than the 500 offered: columns are not squeezed to fit.
    QCOMPARE(view.size().width(), 12 * 2 + 9 * 168 + 8 * 10.0);
    for (const auto& c : view.columns())
      QCOMPARE(c.body.width(), 168.0);
    // The ninth column has the first one's colour again.
    QCOMPARE(view.columns()[8].color, view.columns()[0].color);
    QCOMPARE(view.columns()[0].color, 0xFF0F766Eu);
    const auto& empty = view.columns()[2];
    QCOMPARE(empty.count.shownText(), u"0"_s);
    QVERIFY(empty.placeholder);
    QCOMPARE(empty.placeholder->shownText(), u"—"_s);
    const auto& full = view.columns()[0];
    QVERIFY(!full.placeholder);
    QCOMPARE(full.count.shownText(), u"2"_s);
    // 13 in all: the 6 that follows each tile, then 7 more to the edge of the body.
    QCOMPARE(full.body.bottom() - full.tiles.back().box.bottom(), 6.0 + 6 + 1);
    QCOMPARE(full.tiles[1].box.top() - full.tiles[0].box.bottom(), 6.0);
    // A board narrower than the width offered takes all of it.
    QCOMPARE(ChatMermaidKanbanView(boardOf(u"A\n  a"_s), style(), 600.0).size().width(), 600.0);
  }

  // A long column title stops after two lines with "…"; card titles are never cut.
  void longTitles() {
    const QString words = u"a very long column title that goes on and on for many lines"_s;
    // The card title repeats the words twice, so it needs more than the two lines at which the
    // column title stops; a shared limit would show up in the checks on the tile.
    const auto board = boardOf(u"c["_s + words + u"]\n  "_s + words + u" "_s + words);
    QVERIFY(board);
    const ChatMermaidKanbanView view(board, style());
    const auto& c = view.columns()[0];
    QCOMPARE(c.title.lineCount(), 2);
    QVERIFY(c.title.shownText().endsWith(u"…"_s));
    QVERIFY(!c.tiles[0].title.truncated());
    QVERIFY(c.tiles[0].title.lineCount() > 2);
  }
};

YORB_TEST(ChatMermaidKanbanViewTest)
#include "ChatMermaidKanbanViewTest.moc"
