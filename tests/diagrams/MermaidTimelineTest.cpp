/*
 * Parses whole timelines and compares the sections, periods and events that come out, or the error
 * when no period is left. The texts mix valid lines with ones that must be dropped or attached to
 * an earlier period.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidTimeline.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

using Period = ChatMermaidTimelinePeriod;
using Section = ChatMermaidTimelineSection;

class MermaidTimelineTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void timeline() {
    const auto r = MP::parse(u"timeline\n"
                             u": Orphan\n"
                             u"title History of social media\n"
                             u"2002 : LinkedIn\n"
                             u"section Empty\n"
                             u"section Growth\n"
                             u"2004 : Facebook : Google\n"
                             u": Twitter : : \n"
                             u"%% 2005 : YouTube\n"
                             u"2006\n"
                             u" : Spotify\n"
                             u": \n"
                             u"title\n"
                             u" : nobody\n"
                             u"section Late\n"
                             u": stray\n"
                             u"2010 :: Instagram:"_s);
    const ChatMermaidTimeline* t = r.as<ChatMermaidTimeline>();
    QVERIFY(t);
    QCOMPARE(t->title, u"History of social media"_s);
    // ": Orphan" and ": stray" have no open period to join, since a new section closes the
    // previous one, and so vanish. 2002 precedes the first section and lands in an unnamed one,
    // while "Empty" is dropped for having no periods. Blank pieces between colons add no event. A
    // bare "title" is read as a period of that name.
    const QList<Section> want = {
        {"", {Period{"2002", {"LinkedIn"}}}},
        {"Growth",
         {Period{"2004", {"Facebook", "Google", "Twitter"}}, Period{"2006", {"Spotify"}},
          Period{"title", {"nobody"}}}},
        {"Late", {Period{"2010", {"Instagram"}}}},
    };
    QCOMPARE(t->sections, want);
  }

  void indentedContinuations() {
    // A no-break space counts as indentation too, so the last line still continues 2001.
    const auto r = MP::parse(u"timeline\n2001\n  : x\n\u00A0: y"_s);
    QVERIFY(r.as<ChatMermaidTimeline>());
    QCOMPARE(r.as<ChatMermaidTimeline>()->sections[0].periods,
             QList<Period>({Period{"2001", {"x", "y"}}}));
  }

  void noPeriods_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("sections only") << "title T\nsection A\nsection B";
    // Continuation lines never create a period by themselves, so events alone are not enough.
    QTest::newRow("continuations only") << ": a\n: b";
    QTest::newRow("header only") << "%% nothing";
  }
  void noPeriods() {
    QFETCH(QString, body);
    const auto r = MP::parse(u"timeline\n"_s + body);
    QVERIFY(!r.ok());
    QCOMPARE(*r.error(), u"timeline has no periods"_s);
  }
};

YORB_TEST(MermaidTimelineTest)
#include "MermaidTimelineTest.moc"
