/*
 * Checks kanban cards, items and whole boards. Fixed rows state what a card line gives, and a
 * random test compares the parser's matchers with slower reference versions built on regular
 * expressions. Both sides are turned into text by the show() overloads, so a missing result
 * compares like any other. The board tests then cover how indentation divides lines into columns
 * and cards.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidKanban.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using yorb::text::EcmaRegex;

namespace {

// An absent value prints as "-", so a card whose value really is "-" would look the same; keep
// that value out of the rows.
QString opt(const std::optional<QString>& s) {
  return s ? *s : u"-"_s;
}

// "title|assigned|ticket|priority", or "<none>".
QString show(const std::optional<ChatMermaidKanbanCard>& c) {
  if (!c) return u"<none>"_s;
  return QStringList{c->title, opt(c->assigned), opt(c->ticket), opt(c->priority)}.join(u'|');
}

QString show(const std::optional<MermaidKanbanItem>& item) {
  return item ? item->id + u'|' + item->title : u"<none>"_s;
}

// parseKanbanItem and the metadata cut of parseKanbanCard, with the regular expressions.
std::optional<MermaidKanbanItem> referenceItem(const QString& text) {
  // The id may hold no bracket, while the title runs to the closing bracket at the very end:
  // "a[b]c]" gives id "a" and title "b]c".
  static const EcmaRegex bracket(u"^([^\\[\\]]*?)\\s*\\[(.*)\\]$");
  const QString t = yorb::text::trimmed(text);
  if (t.isEmpty()) return std::nullopt;
  if (const auto m = bracket.match(t); m.hasMatch()) {
    const QString title = yorb::text::trimmed(m.captured(2));
    const QString id = yorb::text::trimmed(m.captured(1));
    // Without an id the title serves as one, so "[x]" gives x for both.
    return MermaidKanbanItem{id.isEmpty() ? title : id, title};
  }
  return MermaidKanbanItem{t, t};
}

std::optional<ChatMermaidKanbanCard> referenceCard(const QString& text) {
  // The match starts at the first "@{" that can reach a closing brace at the end of the line. "T
  // @{a} @{b}" is therefore cut after "T ", and the captured text is "a} @{b".
  static const EcmaRegex metadata(u"@\\{(.*)\\}\\s*$");
  QString t = yorb::text::trimmed(text);
  QHash<QString, QString> meta;
  if (const auto m = metadata.match(t); m.hasMatch()) {
    // The pairs are split by the parser's own function, so the random comparison tests where the
    // metadata is cut off, not how it is split. The rows of card_data cover the splitting.
    meta = MP::parseKanbanMetadata(m.captured(1));
    // The metadata has to go before the item is read: the bracket form must end in "]", which
    // "id7[Docs] @{ticket: 9}" does only after the cut.
    t = yorb::text::trimmed(t.first(m.capturedStart(0)));
  }
  const auto item = referenceItem(t);
  if (!item) return std::nullopt;
  auto value = [&](const QString& key) {
    return meta.contains(key) ? std::optional(meta.value(key)) : std::nullopt;
  };
  return ChatMermaidKanbanCard{item->title, value(u"assigned"_s), value(u"ticket"_s),
                               value(u"priority"_s)};
}

} // namespace

class MermaidKanbanTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void card_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("card");
    QTest::newRow("metadata") << "Fix login @{ assigned: 'ana', priority: 'High', ticket: T-1 }"
                              << "Fix login|ana|T-1|High";
    QTest::newRow("double quotes") << "Fix @{ assigned: \"bo\" }"
                                   << "Fix|bo|-|-";
    QTest::newRow("bracketed title") << "id7[Write docs]"
                                     << "Write docs|-|-|-";
    QTest::newRow("bracketed title and metadata") << "id7[ Write docs ] @{ticket: 9}"
                                                  << "Write docs|-|9|-";
    QTest::newRow("later key wins, keys are case-sensitive")
        << "T @{ assigned: a, Assigned: b, assigned: c }"
        << "T|c|-|-";
    // Commas split the metadata before quotes are looked at. The value left is 'a with its
    // unpaired quote, and the piece b' has no colon and is dropped.
    QTest::newRow("comma cuts a value") << "T @{ assigned: 'a, b' }"
                                        << "T|'a|-|-";
    // An empty key, an empty value and a missing colon each drop the piece. The first colon ends
    // the key, so "ticket:: 6" has the value ": 6".
    QTest::newRow("pieces without key or value") << "T @{ :x, priority:, ticket 5, ticket:: 6 }"
                                                 << "T|-|: 6|-";
    QTest::newRow("metadata not at the end") << "T @{ ticket: 1 } more"
                                             << "T @{ ticket: 1 } more|-|-|-";
    // Nothing is left once the metadata is cut off, and a line without a title gives no card.
    QTest::newRow("only metadata") << "@{ ticket: 1 }"
                                   << "<none>";
  }
  void card() {
    QFETCH(QString, line);
    QFETCH(QString, card);
    QCOMPARE(show(MP::parseKanbanCard(line)), card);
  }

  void matchersFollowRegularExpressions() {
    RandomLines lines(
        {u"a"_s, u" "_s, u"["_s, u"]"_s, u"@{"_s, u"}"_s, u":"_s, u","_s, u"\u2028"_s}, 10);
    int bracketed = 0;
    for (int i = 0; i < 20000; ++i) {
      const QString l = lines.next();
      const auto item = referenceItem(l);
      QCOMPARE(show(MP::parseKanbanItem(l)), show(item));
      QCOMPARE(show(MP::parseKanbanCard(l)), show(referenceCard(l)));
      // Only the bracket form can make the title differ from the trimmed line, so this counts the
      // lines that took that path.
      bracketed += item && item->title != yorb::text::trimmed(l);
    }
    QVERIFY2(bracketed > 500,
             qPrintable(QString::number(bracketed))); // the lines do reach the bracket form
  }

  void board() {
    QString error;
    const auto board = parseAs<ChatMermaidKanban>(
        u"kanban\n    todo[To do]\n      a[Task A]\n      %% note\n  done\n        b\nEmpty"_s,
        &error);
    QVERIFY2(board, qPrintable(error));
    // The first line sets the column level (4): lines at 4 or less, even at 0, are columns.
    QCOMPARE(board->columns.size(), 3);
    QCOMPARE(board->columns[0].title, u"To do"_s);
    QCOMPARE(board->columns[0].cards.size(), 1);
    QCOMPARE(board->columns[0].cards[0].title, u"Task A"_s);
    QCOMPARE(board->columns[1].title, u"done"_s);
    QCOMPARE(board->columns[1].cards.size(), 1);
    QCOMPARE(board->columns[1].cards[0].title, u"b"_s);
    QCOMPARE(board->columns[2].title, u"Empty"_s);
    QVERIFY(board->columns[2].cards.isEmpty());
  }

  void noColumns() {
    QCOMPARE(errorOf(u"kanban"_s), u"kanban has no columns"_s);
    QCOMPARE(errorOf(u"kanban\n  %% only a comment"_s), u"kanban has no columns"_s);
  }
};

YORB_TEST(MermaidKanbanTest)
#include "MermaidKanbanTest.moc"
