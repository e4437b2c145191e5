#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidTimelineView.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidTimeline> timelineOf(const QString& body) {
  const ChatMermaidParseResult r = MermaidParser::parse(u"timeline\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidTimeline>(r.diagram());
}

DiagramTextStyle style() {
  DiagramTextStyle s;
  s.fontSize = 13;
  return s;
}

} // namespace

class ChatMermaidTimelineViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every period but a section's last has a connector down to the bottom of its row.
  void connectors() {
    const auto t = timelineOf(u"section A\n1 : x\n2 : y\n3 : z\nsection B\n4 : w"_s);
    QVERIFY(t);
    const ChatMermaidTimelineView view(t, style(), 500.0);
    const auto& a = view.sections()[0].rows;
    QCOMPARE(a.size(), 3);
    for (int i = 0; i < 2; ++i) {
      QVERIFY(a[i].connector);
      QCOMPARE(a[i].connector->bottom(), a[i].row.bottom());
      QCOMPARE(a[i].connector->width(), 2.0);
      // The 8 of spacing above the next row stays open.
      QCOMPARE(a[i + 1].row.top() - a[i].connector->bottom(), 8.0);
    }
    QVERIFY(!a[2].connector);
    QVERIFY(!view.sections()[1].rows[0].connector);
  }

  // Without a title or a section name the rows start at once, 8 below the top.
  void noTitleNoHeader() {
    const ChatMermaidTimelineView plain(timelineOf(u"2001 : x"_s), style(), 500.0);
    QVERIFY(!plain.title());
    QVERIFY(!plain.sections()[0].header);
    QCOMPARE(plain.sections()[0].rows[0].row.top(), 8.0);
    const ChatMermaidTimelineView named(timelineOf(u"title T\nsection S\n2001 : x"_s), style(),
                                        500.0);
    QVERIFY(named.title());
    QVERIFY(named.sections()[0].header);
    QCOMPARE(named.sections()[0].rows[0].row.top(), named.sections()[0].header->bottom() + 8);
  }

  // A row is as high as its tallest part: three event boxes, or a label that wraps in its chip.
  void rowHeights() {
    const ChatMermaidTimelineView view(
        timelineOf(u"1 : a : b : c\nA period label long enough to wrap in its chip : x"_s), style(),
        500.0);
    const auto& rows = view.sections()[0].rows;
    const auto& events = rows[0].events;
    QCOMPARE(events.size(), 3);
    QCOMPARE(rows[0].row.height(), events.back().box.bottom() + 4 - rows[0].row.top());
    QCOMPARE(rows[0].chip.width(), 88.0);
    QVERIFY(rows[1].label.lineCount() > 1);
    QCOMPARE(rows[1].row.height(), rows[1].chip.height());
  }

  void sectionColours() {
    QString body;
    for (int i = 0; i < 9; ++i)
      body += u"section S%1\n%1 : e\n"_s.arg(i);
    const ChatMermaidTimelineView view(timelineOf(body), style());
    QCOMPARE(view.sections().size(), 9);
    QCOMPARE(view.sections()[8].color, view.sections()[0].color);
    QCOMPARE(view.sections()[1].color, 0xFF1D4ED8u);
  }
};

YORB_TEST(ChatMermaidTimelineViewTest)
#include "ChatMermaidTimelineViewTest.moc"
