// The mention text functions of the agent introduction and the checks of the edit form: shown by
// name and back, the spacing of an inserted mention, the name check, the id picker's filter and
// the image-cache URL list.
#include "TestRegistry.h"

#include "agents/AgentMentions.h"
#include "media/UserImageCacheManager.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::IdNameMap;
using agents::MentionMapping;

namespace {

// The id is read as Latin-1 and the other texts as UTF-8, so ids in the rows must stay plain
// ASCII. Omitted arguments become empty strings, which the picker treats as names not given.
contacts::Friend friendOf(const char* id, const char* nickname, const char* username = "",
                          const char* remark = "") {
  contacts::Friend f;
  f.userId = QString::fromLatin1(id);
  f.nickname = QString::fromUtf8(nickname);
  f.username = QString::fromUtf8(username);
  f.remarkName = QString::fromUtf8(remark);
  return f;
}

agents::Agent agentOf(const char* id, const char* name) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromUtf8(name);
  return a;
}

} // namespace

// Most slots come in pairs: the one ending in _data fills a table, and the slot of the same name
// then runs once per row. The slots share no state, so rows can be added or reordered freely.
class AgentMentionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void replaceMentionStopsAtBoundaries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("end") << "hi @u1"
                         << "hi @Ann";
    QTest::newRow("comma") << "hi @u1, you"
                           << "hi @Ann, you";
    QTest::newRow("longer id") << "@u10 and @u1x"
                               << "@u10 and @u1x";
    QTest::newRow("hyphen") << "@u1-"
                            << "@u1-";
    // U+3002 does not end a mention although the full-width comma below does, so the id stays as
    // it is. A letter, a digit or a hyphen after the id prevents the replacement in the same way.
    QTest::newRow("ideographic full stop")
        << QString::fromUtf8("@u1。") << QString::fromUtf8("@u1。");
    QTest::newRow("full-width comma")
        << QString::fromUtf8("@u1，好") << QString::fromUtf8("@Ann，好");
    // Only what follows the id matters here: text directly before the at sign does not stop the
    // replacement, and the full stop ends the id.
    QTest::newRow("no space before") << "mail@u1."
                                     << "mail@Ann.";
    QTest::newRow("twice") << "@u1 @u1"
                           << "@Ann @Ann";
    // The first at sign is followed by another one and not by the id, so it stays as text. The
    // second one starts the mention.
    QTest::newRow("double at") << "@@u1"
                               << "@@Ann";
  }
  void replaceMentionStopsAtBoundaries() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(agents::replaceMention(text, QStringLiteral("u1"), QStringLiteral("Ann")), expected);
  }

  // Longest id first; each replaced id recorded once; an id equal to its name records nothing.
  void mentionsShownByNameAndBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<IdNameMap>("names");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<MentionMapping>>("mappings");
    const IdNameMap annAndBot{{"u1", "Ann"}, {"u10", "Bot"}};
    // The mappings follow the order of replacement, not of the text: u10 has the longer id and
    // comes first, although @u1 stands earlier.
    QTest::newRow("round trip") << "hi @u1, and @u10," << annAndBot << "hi @Ann, and @Bot,"
                                << QList<MentionMapping>{{"u10", "Bot"}, {"u1", "Ann"}};
    // The x after @u1 is no boundary and u10 does not match either, so the text stays and no
    // mapping is recorded.
    QTest::newRow("unknown longer id") << "@u1x" << annAndBot << "@u1x" << QList<MentionMapping>{};
    QTest::newRow("end of text") << "ask @u1" << annAndBot << "ask @Ann"
                                 << QList<MentionMapping>{{"u1", "Ann"}};
    QTest::newRow("id equals name")
        << "@bob hi" << IdNameMap{{"bob", "bob"}} << "@bob hi" << QList<MentionMapping>{};
    // An entry with a blank id and an entry with a blank name are both skipped. Otherwise @u1
    // would lose its id and show nothing after the at sign.
    QTest::newRow("blank entries")
        << "@u1" << IdNameMap{{" ", "X"}, {"u1", "  "}} << "@u1" << QList<MentionMapping>{};
    QTest::newRow("no at") << "hello" << annAndBot << "hello" << QList<MentionMapping>{};
  }
  void mentionsShownByNameAndBack() {
    QFETCH(QString, stored);
    QFETCH(IdNameMap, names);
    QFETCH(QString, shown);
    QFETCH(QList<MentionMapping>, mappings);
    const agents::MentionsShownByName result = agents::mentionsToNames(stored, names);
    QCOMPARE(result.text, shown);
    QCOMPARE(result.mappings, mappings);
    // The way back: longest name first.
    QString back = result.text;
    // Sorted on a copy, because the mappings were compared in their own order above. Names of
    // equal length, such as Bot and Ann, keep that order since the sort is stable.
    QList<MentionMapping> pairs = result.mappings;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.name.size() > b.name.size(); });
    // The arguments are swapped against the first direction: the name is searched for and the id
    // is written. Taking long names first keeps a short name from claiming the start of a longer
    // one.
    for (const MentionMapping& m : pairs)
      back = agents::replaceMention(back, m.name, m.id);
    QCOMPARE(back, stored);
  }

  // The name is trimmed before the search, and a blank name matches nothing, not even a lone at
  // sign. In "@Annie @Ann!" the first hit fails at the boundary, so the search has to go on to the
  // second.
  void containsMentionAtBoundary() {
    QVERIFY(agents::containsMentionAtBoundary(QStringLiteral("hi @Ann"), QStringLiteral(" Ann ")));
    QVERIFY(
        agents::containsMentionAtBoundary(QStringLiteral("@Annie @Ann!"), QStringLiteral("Ann")));
    QVERIFY(!agents::containsMentionAtBoundary(QStringLiteral("@Annie"), QStringLiteral("Ann")));
    QVERIFY(!agents::containsMentionAtBoundary(QStringLiteral("@"), QStringLiteral("  ")));
    QVERIFY(!agents::containsMentionAtBoundary(QString(), QStringLiteral("Ann")));
  }

  // One space before unless a boundary precedes; one after unless a boundary follows.
  void insertedMentionSpacing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    // The caret lands behind the mention and behind the space added after it: "hello" is 5 long,
    // plus a space, "@Ann" and a space gives 11.
    QTest::newRow("at the end") << "hello" << 5 << 5 << "Ann"
                                << "hello @Ann " << 11;
    QTest::newRow("before a comma") << "hi, there" << 2 << 2 << "Ann"
                                    << "hi @Ann, there" << 7;
    // A start and end of -1 mean that there is no selection, and the mention goes to the end of
    // the text.
    QTest::newRow("no selection appends") << "hi" << -1 << -1 << "Ann"
                                          << "hi @Ann " << 8;
    // Positions 3 to 6 cover "you". A space already stands before them and "!" follows, so no
    // space is added and the caret is 3 + 4 = 7.
    QTest::newRow("selection replaced") << "hi you!" << 3 << 6 << "Ann"
                                        << "hi @Ann!" << 7;
    // The hyphen is no boundary, as in the replacement rows, so it gets a space in front. Without
    // it the inserted mention could not be found again.
    QTest::newRow("before a hyphen") << "x-" << 1 << 1 << "Ann"
                                     << "x @Ann -" << 7;
    QTest::newRow("before a digit") << "1" << 0 << 0 << "Ann"
                                    << "@Ann 1" << 5;
    QTest::newRow("before U+3002")
        << QString::fromUtf8("。") << 0 << 0 << "Ann" << QString::fromUtf8("@Ann 。") << 5;
    QTest::newRow("after a newline") << "a\n"
                                     << 2 << 2 << "Ann"
                                     << "a\n@Ann " << 7;
    QTest::newRow("empty name uses id") << "" << 0 << 0 << ""
                                        << "@u1 " << 4;
  }
  // The target's id is padded on purpose: the mapping must hold it trimmed. A target with a blank
  // id yields no insertion at all, whatever the name is.
  void insertedMentionSpacing() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    const auto inserted = agents::insertMentionText(
        text, start, end, agents::IdPickTarget{QStringLiteral(" u1 "), name});
    QVERIFY(inserted);
    QCOMPARE(inserted->text, expected);
    QCOMPARE(inserted->caret, caret);
    QCOMPARE(inserted->mapping.id, QStringLiteral("u1"));
    QVERIFY(!agents::insertMentionText(text, start, end,
                                       agents::IdPickTarget{QStringLiteral(" "), name}));
  }

  // An empty key means that the name is accepted. The blank row contains a tab and is still
  // reported as missing, so blankness is decided before control characters are looked for.
  void nameCheck_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    const QString emoji = QString::fromUtf8("😀");
    QTest::newRow("blank") << "  \t "
                           << "ai_agent_name_required";
    // The limit of 100 does not count UTF-16 units: this emoji takes two of them, so the accepted
    // name has a QString size of 200.
    QTest::newRow("100 emoji") << emoji.repeated(100) << "";
    QTest::newRow("101 emoji") << emoji.repeated(101) << "ai_agent_name_too_long";
    // The text is 102 characters long with its outer spaces and passes, so the length is taken
    // after trimming.
    QTest::newRow("100 letters padded") << u' ' + QString(100, u'a') + u' ' << "";
    QTest::newRow("tab inside") << "a\tb"
                                << "ai_agent_name_invalid_control_chars";
    QTest::newRow("delete char") << QStringLiteral("a\u007Fb")
                                 << "ai_agent_name_invalid_control_chars";
    // This name breaks two rules, as a tab remains inside it after trimming. The length is
    // reported because it is checked first.
    QTest::newRow("too long wins") << "\t" + QString(101, u'a') + "\tb"
                                   << "ai_agent_name_too_long";
  }
  void nameCheck() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(agents::validateAgentName(name).value_or(QString()), key);
  }

  void pickerFilterIgnoresCase() {
    const QList<contacts::Friend> friends{friendOf("u1", "Ann", "ann_k"),
                                          friendOf("u2", "", "", ""),
                                          friendOf("u3", "Carl", "", "Boss")};
    const QList<agents::Agent> agents{agentOf("a1", "Annotator"), agentOf("a2", ""),
                                      agentOf("a1", "Duplicate")};
    // A blank filter lets everything through, even the friend without any name. The second agent
    // with the id a1 is dropped as a repeat, which leaves 2 of 3.
    const auto all = agents::idPickerEntries(QStringLiteral("  "), friends, agents);
    QCOMPARE(all.friends.size(), 3);
    QCOMPARE(all.agents.size(), 2);
    const auto ann = agents::idPickerEntries(QStringLiteral("ANN"), friends, agents);
    QCOMPARE(ann.friends.size(), 1);
    QCOMPARE(ann.agents.size(), 1);
    QCOMPARE(
        agents::idPickerEntries(QStringLiteral("boss"), friends, agents).friends.first().userId,
        QStringLiteral("u3"));
    QVERIFY(agents::idPickerEntries(QStringLiteral("zzz"), friends, agents).isEmpty());
    // The remark wins over the nickname. With no names at all a friend's display name is empty,
    // while an agent falls back to its id.
    QCOMPARE(agents::friendDisplayName(friends[2]), QStringLiteral("Boss"));
    QCOMPARE(agents::friendDisplayName(friends[1]), QString());
    QCOMPARE(agents::agentDisplayName(agents[1]), QStringLiteral("a2"));
  }

  // Exact repeats only: a URL that differs in case is another URL.
  void trimmedUniqueKeepsOrder() {
    // Entries are trimmed first, blank ones are dropped, and the first of equal entries keeps its
    // place.
    QCOMPARE(chat::trimmedUnique({QStringLiteral(" http://a/1 "), QString(),
                                  QStringLiteral("http://a/1"), QStringLiteral("HTTP://A/1"),
                                  QStringLiteral("  ")}),
             (QStringList{QStringLiteral("http://a/1"), QStringLiteral("HTTP://A/1")}));
    // A blank first argument, or a list without a usable URL, gives an empty string back.
    QCOMPARE(chat::evictCachedImages(QStringLiteral("  "), {QStringLiteral("http://a/1")}),
             QString());
    QCOMPARE(chat::evictCachedImages(QStringLiteral("7"), {QStringLiteral(" ")}), QString());
  }
};

// The test class is declared in a .cpp file, so the moc output with its meta-object code has to be
// included here at the end.
YORB_TEST(AgentMentionsTest)
#include "AgentMentionsTest.moc"
