/*
 * Checks how text::elidedLines cuts a text into the entries a box draws, given a font, a width and
 * a limit on lines. The data-driven test uses a width that leaves only line ends to break the
 * text. The second test uses a narrow width, so wrapping joins in, and compares the cut result at
 * each limit with the uncut one.
 */
#include "TestRegistry.h"

#include "core/text/ElidedText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest/QtTest>

using namespace yorb;

// Text cut to a few lines for a box that draws one line per entry: the text's own line ends
// always break, and no entry holds one.
class ElidedTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void lineEndsBreak_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("newlines") << "one\ntwo\nthree" << 3 << QStringList{"one", "two", "three"};
    QTest::newRow("crlf and cr") << "one\r\ntwo\rthree" << 3 << QStringList{"one", "two", "three"};
    QTest::newRow("unicode separators")
        << QStringLiteral("one\u2028two\u2029three") << 3 << QStringList{"one", "two", "three"};
    // The third line would fit by itself; it carries the ellipsis because a fourth was dropped.
    QTest::newRow("more lines than room")
        << "one\ntwo\nthree\nfour" << 3 << QStringList{"one", "two", "three" + ellipsis};
    QTest::newRow("one line of room") << "one\ntwo" << 1 << QStringList{"one" + ellipsis};
    // Empty lines, and the one holding a single space, give no entry and use up no room: six
    // pieces come down to two.
    QTest::newRow("blank lines and a trailing end") << "\none\n\n \r\ntwo\n"
                                                    << 3 << QStringList{"one", "two"};
    QTest::newRow("an introduction of three lines")
        << "Sails small boats.\nLikes early ferries.\n\nAsk her about the pier." << 3
        << QStringList{"Sails small boats.", "Likes early ferries.", "Ask her about the pier."};
    QTest::newRow("no line end") << "just one line" << 3 << QStringList{"just one line"};
    QTest::newRow("only line ends") << "\n\r\n" << 3 << QStringList{};
    QTest::newRow("empty") << "" << 3 << QStringList{};
  }
  void lineEndsBreak() {
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    QCOMPARE(text::elidedLines(text, QGuiApplication::font(), 2000, maxLines), lines);
  }

  // Lines that wrap as well as end: each entry fits the width and holds no line end; the text
  // that does not fit ends the last entry in an ellipsis.
  void wrappedLinesFitAndHoldNoLineEnd() {
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("A first line that is long enough to wrap twice or more in "
                                        "a narrow box.\r\nA second one.\nA third\u2028and more.");
    const qreal width = metrics.horizontalAdvance(QStringLiteral("a narrow box of text"));
    // A limit of 50 leaves this text uncut, which the plain ending checked next confirms, so its
    // size is the full count for the loop.
    const QStringList all = text::elidedLines(text, font, width, 50);
    QCOMPARE(all.last(), QStringLiteral("and more."));
    QVERIFY(all.contains(QStringLiteral("A second one.")));
    for (int maxLines = 1; maxLines <= int(all.size()); ++maxLines) {
      const QStringList lines = text::elidedLines(text, font, width, maxLines);
      QVERIFY(!lines.isEmpty() && lines.size() <= maxLines);
      for (const QString& line : lines) {
        // Half a pixel of slack absorbs rounding in the fractional text widths.
        QVERIFY2(metrics.horizontalAdvance(line) <= width + 0.5, qPrintable(line));
        for (const QChar c : line)
          QVERIFY2(c != u'\n' && c != u'\r' && c != QChar::LineSeparator, qPrintable(line));
      }
      QCOMPARE(lines.size(), qsizetype(maxLines));
      // The ellipsis marks lost text only: at the full count the last entry ends plainly.
      QCOMPARE(lines.last().endsWith(QChar(0x2026)), maxLines < all.size());
    }
  }
};

YORB_TEST(ElidedTextTest)
#include "ElidedTextTest.moc"
