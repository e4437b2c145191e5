// Mentions in the composer of a group chat: where a typed "@" + name counts, when suggestions
// open and what they hold, how a picked or requested mention is inserted and spaced, and what
// the send makes of the recorded mentions (the wire text and the mention payload).
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/ChatMentionDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "im/sessions/SessionListModel.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Callers pass 1 as the type of a user and 2 as the type of an agent, so the Writer of the default
// group is made with 2.
Json member(const char* id, int type, const char* nickname) {
  return Json{{"member_id", id}, {"member_type", type}, {"nickname", nickname}};
}

// Keeps the order of the candidates, which the tests compare along with the ids. A candidate
// without "member_id" adds an empty string instead of being skipped, so the result is as long as
// the input.
QStringList idsOf(const QList<Json>& candidates) {
  QStringList out;
  for (const Json& c : candidates)
    out << QString::fromStdString(c.value("member_id", std::string()));
  return out;
}

} // namespace

// The tests follow a mention from the keyboard to the wire: typing opens the list in the composer
// state, a pick replaces the query and records an entry (id and name), and the recorded entries
// later turn the text into ids and the payload. Some tests call the free functions or the mention
// delegate directly to check one stage alone. Nothing is carried from one data row to the next,
// because the fixture is rebuilt around each.
class ChatMentionsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // A group of me (1), Ann (2), Ann Lee (3) and the agent Writer (a1).
  chat::ChatController& openGroup(QList<Json> members = {}) {
    // The signed-in user is set before the chat opens, so that anything reading it while opening
    // already finds id 1, the "me" that the tests expect to be left out.
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1");
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    // An empty list stands for the default group, so a test cannot ask for a chat without members
    // through this helper.
    if (members.isEmpty())
      members = {member("1", 1, "Me"), member("2", 1, "Ann"), member("3", 1, "Ann Lee"),
                 member("a1", 2, "Writer")};
    c.setMembers(members);
    return c;
  }
  // Both ends of the selection go to the same index, so nothing is selected and an insertion
  // replaces no text. Text and caret are set in one setValue, which means no listener sees the new
  // text with the caret still at its end.
  void typeWithCaret(const QString& text, int caret) {
    chat::TextEditingValue v = chat::caretAtEnd(text);
    v.selectionBase = v.selectionExtent = caret;
    f_->c->composerText().setValue(v);
  }
  chat::ChatComposerState& state() { return f_->c->composerState(); }

private Q_SLOTS:
  // QtTest calls this before each test function and each data row, so recorded entries, the typed
  // text and the member list start fresh every time.
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void containsMention_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mentioned");
    QTest::newRow("comma after") << "hi @Ann,"
                                 << "Ann" << true;
    QTest::newRow("end of text") << "hi @Ann"
                                 << "Ann" << true;
    // The name must end where the word ends: after "@Ann" comes another "a", so this text mentions
    // Anna and not Ann.
    QTest::newRow("longer word") << "hi @Anna"
                                 << "Ann" << false;
    // One counting occurrence is enough. The first "@Ann" is followed by "@", the second by a
    // space, so a search that gave up after a first failure could miss the second.
    QTest::newRow("second occurrence ends it") << "@Ann@Ann "
                                               << "Ann" << true;
    // The end of a name is not limited to spaces and ASCII punctuation; U+FF0C ends it as well.
    QTest::newRow("full-width comma") << "@Ann\uFF0Cok"
                                      << "Ann" << true;
    // The text does contain "@" followed by the name, yet a name made of blanks never counts as
    // mentioned.
    QTest::newRow("blank name") << "@ "
                                << " " << false;
  }
  void containsMention() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(bool, mentioned);
    QCOMPARE(chat::containsMention(text, name), mentioned);
  }

  void suggestionsOpenOnlyForAMentionBeingTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");
    // An "@" inside a word, as in a mail address, must not open the list. The dot row below is
    // refused in the same way, while an opening parenthesis is accepted, so being punctuation does
    // not decide it.
    QTest::newRow("a letter before the @") << "mail@ex" << false;
    QTest::newRow("a parenthesis before the @") << "(@an" << true;
    // A space ends the query. A name with a space, such as "Ann Lee", is therefore found by its
    // first word and completed by the pick.
    QTest::newRow("a space after the query") << "@an y" << false;
    QTest::newRow("a dot before the @") << "x.@an" << false;
    QTest::newRow("the @ alone") << "hi @" << true;
  }
  void suggestionsOpenOnlyForAMentionBeingTyped() {
    QFETCH(QString, text);
    QFETCH(bool, open);
    openGroup();
    f_->type(text);
    QCOMPARE(state().mentionsVisible(), open);
    // Visibility and anchor must agree: for "hi @" the list is open and the anchor is 0 or more,
    // for "mail@ex" the list is closed and the anchor negative.
    QCOMPARE(f_->c->mentionAnchor() >= 0, open);
  }

  void suggestionsHoldTheMatchingMembersButNeverMe() {
    openGroup();
    f_->type(QStringLiteral("@"));
    // Four members: everyone is offered, first; I am not.
    QCOMPARE(idsOf(state().mentionCandidates()), (QStringList{"__mention_all__", "2", "3", "a1"}));
    f_->type(QStringLiteral("@ann"));
    // The match ignores case ("ann" finds "Ann") and the hits keep the order of the member list.
    // Everyone is gone here, since "ann" does not match it.
    QCOMPARE(idsOf(state().mentionCandidates()), (QStringList{"2", "3"}));
    f_->type(QStringLiteral("@wri"));
    QCOMPARE(idsOf(state().mentionCandidates()), QStringList{"a1"});
    // A query that matches nobody closes the list, even though the "@" itself is in a place where
    // a mention may start.
    f_->type(QStringLiteral("@zzz"));
    QVERIFY(!state().mentionsVisible());
  }

  // Everyone is offered from three members on. A member count above zero decides; with a count of
  // 0 the number of loaded members is used instead.
  void mentionAllFromThreeMembers_data() {
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("memberCount");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("offered");
    QTest::newRow("three loaded, no count") << 3 << 0 << "" << true;
    QTest::newRow("two loaded, no count") << 2 << 0 << "" << false;
    QTest::newRow("two loaded, count 5") << 2 << 5 << "" << true;
    // The count wins in both directions: 2 loaded with count 5 offers everyone, while 3 loaded
    // with count 2 does not.
    QTest::newRow("three loaded, count 2") << 3 << 2 << "" << false;
    QTest::newRow("a") << 3 << 0 << "a" << true;
    // "l" and "ll" are not the beginning of "all" but occur inside it, so the query may match in
    // the middle. "alx" shares two letters with it and still fails.
    QTest::newRow("l") << 3 << 0 << "l" << true;
    QTest::newRow("ll") << 3 << 0 << "ll" << true;
    QTest::newRow("ALL in capitals") << 3 << 0 << "ALL" << true;
    // The query may also match the Chinese name, of which this is the first character; that name
    // is what a pick of everyone inserts.
    QTest::newRow("所") << 3 << 0 << "\u6240" << true;
    QTest::newRow("x") << 3 << 0 << "x" << false;
    QTest::newRow("alx") << 3 << 0 << "alx" << false;
  }
  void mentionAllFromThreeMembers() {
    QFETCH(int, loaded);
    QFETCH(int, memberCount);
    QFETCH(QString, query);
    QFETCH(bool, offered);
    QList<Json> members = {member("1", 1, "Me"), member("2", 1, "Bob"), member("3", 1, "Cy")};
    chat::ChatController& c = openGroup(members.mid(0, loaded));
    c.setMemberCount(memberCount);
    const QList<Json> candidates = c.mentions().suggestionsFor(query);
    // Emptiness is tested first because front() on an empty list is undefined; with "alx" no
    // candidate is left. Where everyone is offered, it has to be the first entry.
    QCOMPARE(!candidates.isEmpty() && idsOf(candidates).front() == u"__mention_all__", offered);
  }

  void pickReplacesTheQueryAndRecordsTheMention() {
    chat::ChatController& c = openGroup();
    f_->type(QStringLiteral("hi @an"));
    QVERIFY(state().mentionsVisible());
    // "an" matches both Ann and Ann Lee, and Ann stands first in the member list, so index 0 is
    // Ann.
    c.pickMentionSuggestion(state().mentionCandidates().at(0));
    QCOMPARE(c.composerText().text(), QStringLiteral("hi @Ann "));
    // The pick replaces "@an", which starts at index 3, by "@Ann" and a space. The text is then 8
    // characters long, and the caret stands behind the added space, ready for the next word.
    QCOMPARE(c.composerText().value().selectionExtent, 8);
    QVERIFY(!state().mentionsVisible());
    QCOMPARE(c.mentionAnchor(), -1);
    // The entry holds the bare name without the "@", next to the member id that the encoding later
    // puts in its place.
    QCOMPARE(c.mentionEntries(), (QList<chat::MentionEntry>{{"2", "Ann"}}));
    // Deleting the mention's text forgets the entry.
    f_->type(QStringLiteral("hi "));
    QVERIFY(c.mentionEntries().isEmpty());
  }

  void pickingEveryoneRecordsTheMentionAllEntry() {
    chat::ChatController& c = openGroup();
    f_->type(QStringLiteral("@"));
    // With only "@" typed everyone is the first candidate, so index 0 is the "__mention_all__"
    // entry and not a member.
    c.pickMentionSuggestion(state().mentionCandidates().at(0));
    QCOMPARE(c.composerText().text(), QStringLiteral("@\u6240\u6709\u4eba "));
    // The whole object is compared, so a payload for everyone alone must not have a
    // "mention_user_ids" key, not even with an empty list.
    QCOMPARE(c.mentionPayload(), std::optional<Json>(Json{{"mention_all", true}}));
    // Everyone stays as typed in the sent text.
    QCOMPARE(c.encodeMentions(c.composerText().text()), c.composerText().text());
  }

  void aPickAfterTheCaretMovedBeforeTheAtChangesNothing() {
    chat::ChatController& c = openGroup();
    f_->type(QStringLiteral("hi @an"));
    // The candidate is copied out while the list is open, because the later steps may change or
    // close the list.
    const Json ann = state().mentionCandidates().at(0);
    // The caret moves back over the "@" without a change of the text being heard by the list.
    chat::TextEditingValue v = c.composerText().value();
    // The "@" stands at index 3 and the caret goes to 1, between "h" and "i". There is then no
    // query between "@" and caret that a pick could replace.
    v.selectionBase = v.selectionExtent = 1;
    // The blocker holds back the signals of the composer text until the test function ends, so it
    // covers the pick too. The pick must look at the caret itself and cannot count on a list that
    // was closed in time.
    QSignalBlocker quiet(&c.composerText());
    c.composerText().setValue(v);
    c.pickMentionSuggestion(ann);
    QCOMPARE(c.composerText().text(), QStringLiteral("hi @an"));
    QVERIFY(c.mentionEntries().isEmpty());
  }

  void aPickDuringACompositionWaitsForIt() {
    chat::ChatController& c = openGroup();
    f_->type(QStringLiteral("@an"));
    const Json ann = state().mentionCandidates().at(0);
    chat::TextEditingValue v = c.composerText().value();
    // The range 1 to 3 covers "an", as if an input method were still composing it. Replacing text
    // under a running composition would disturb it, so the pick has to be held back.
    v.composingStart = 1;
    v.composingEnd = 3;
    c.composerText().setValue(v);
    c.pickMentionSuggestion(ann);
    QCOMPARE(c.composerText().text(), QStringLiteral("@an"));
    // -1 at both ends means that no composition is running. Only after this may the held pick
    // change the text, and by the end of the flush it has done so without being picked again.
    v.composingStart = v.composingEnd = -1;
    c.composerText().setValue(v);
    c.flushDeferredEdits();
    QCOMPARE(c.composerText().text(), QStringLiteral("@Ann "));
  }

  void insertionSpacing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");
    // A space is added on each side only where one is missing. Here both are, giving "x @Ann y",
    // and the caret at 7 stands behind the added space, directly before "y".
    QTest::newRow("between two letters") << "xy" << 1 << 1 << "x @Ann y" << 7;
    // A comma before the mention needs no space after it, and neither does the start of the text
    // in the next row. At the end of the text a space is still appended.
    QTest::newRow("after a comma at the end") << "hi," << 3 << 3 << "hi,@Ann " << 8;
    QTest::newRow("into an empty text") << "" << 0 << 0 << "@Ann " << 5;
    // No space goes before closing punctuation, and the one before the caret is reused. The caret
    // lands at 7, between the name and the question mark.
    QTest::newRow("before a question mark") << "ok ?" << 3 << 3 << "ok @Ann?" << 7;
    // "bc" from 2 up to but not including 4 is replaced, and the spaces around it are kept. The
    // caret at 6 stands right behind the name, before the old space; it moves past a space only
    // when the insertion added it.
    QTest::newRow("over a selection") << "a bc d" << 2 << 4 << "a @Ann d" << 6;
  }
  void insertionSpacing() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, result);
    QFETCH(int, caret);
    const chat::MentionInsertion ins = chat::insertMentionAt(text, start, end, "Ann");
    QCOMPARE(ins.text, result);
    QCOMPARE(ins.caret, caret);
  }

  void mentionMemberInsertsAtTheCaretButNeverMe() {
    chat::ChatController& c = openGroup();
    typeWithCaret(QStringLiteral("xy"), 1);
    // The id is trimmed and the empty name is looked up in the member list, so " 3 " gives Ann
    // Lee. The caret stands between the letters, so both spaces are added.
    c.mentionMember(false, QStringLiteral(" 3 "), QString(), 1);
    QCOMPARE(c.composerText().text(), QStringLiteral("x @Ann Lee y"));
    c.mentionMember(true, QStringLiteral("me"), QStringLiteral("Me"), 1);
    c.mentionMember(false, QStringLiteral("1"), QStringLiteral("Me"), 1);
    QCOMPARE(c.composerText().text(), QStringLiteral("x @Ann Lee y"));
    QCOMPARE(c.mentionEntries().size(), 1);
    // Neither id is in the group and neither has a name. With type 3 there is no target at all;
    // with the agent type 2 a name is made from the id.
    QVERIFY(!c.mentions().mentionTargetFor(false, "9", "", 3));
    QCOMPARE(c.mentions().mentionTargetFor(false, "a9", "", 2)->name, QStringLiteral("Agent a9"));
  }

  void encodingLongestNamesFirst() {
    chat::ChatController& c = openGroup();
    // The shorter name is recorded first on purpose. Replacing in that order would turn "@Ann Lee"
    // into "@2 Lee", so the encoding has to try the longer name first.
    c.mentions().addMentionEntry("2", "Ann");
    c.mentions().addMentionEntry("3", "Ann Lee");
    QCOMPARE(c.encodeMentions(QStringLiteral("@Ann Lee @Ann")), QStringLiteral("@3 @2"));
    // "@Anna" stays because the name does not end there. In "mail@Ann." the mention is encoded
    // despite the letter before it: that letter keeps the list from opening, but does not stop the
    // encoding.
    QCOMPARE(c.encodeMentions(QStringLiteral("@Anna and mail@Ann.")),
             QStringLiteral("@Anna and mail@2."));
    // The free function sorts by length as well and does not rely on the order it is given; the
    // ids are swapped against the check above, so the result reads "@2 @1".
    const QList<chat::MentionEntry> entries{{"1", "Ann"}, {"2", "Ann Lee"}};
    QCOMPARE(chat::encodeMentionEntries(QStringLiteral("@Ann Lee @Ann"), entries),
             QStringLiteral("@2 @1"));
  }

  void aSharedNameCountsOnlyThroughARecordedEntry() {
    chat::ChatController& c = openGroup({member("1", 1, "Me"), member("5", 1, "Sam"),
                                         member("6", 1, "Sam"), member("7", 1, "Kim")});
    // Kim is counted by name without an entry because only one member has it. Two members are
    // called Sam, so the name alone cannot tell 5 from 6 and neither is counted.
    QCOMPARE(c.mentions().mentionedMemberIds(QStringLiteral("@Sam @Kim")), QStringList{"7"});
    c.mentions().addMentionEntry("6", "Sam");
    // The entry settles which Sam is meant: 6 is now counted and 5 still is not.
    QCOMPARE(c.mentions().mentionedMemberIds(QStringLiteral("@Sam @Kim")), (QStringList{"6", "7"}));
  }

  void payload_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("payload");
    // Outside a group there is no payload, although the text names Ann and an entry for her is
    // recorded.
    QTest::newRow("private chat") << "private"
                                  << "@Ann hi" << false << "null";
    // An entry alone is not enough: Ann is recorded in this row too, but the text does not mention
    // her.
    QTest::newRow("nobody") << "group"
                            << "hi" << false << "null";
    QTest::newRow("a member") << "group"
                              << "@Ann hi" << false << "{\"mention_user_ids\":[\"2\"]}";
    QTest::newRow("everyone only") << "group"
                                   << "@\u6240\u6709\u4eba hi" << true << "{\"mention_all\":true}";
    QTest::newRow("everyone and a member") << "group"
                                           << "@\u6240\u6709\u4eba @Ann" << true
                                           << "{\"mention_all\":true,\"mention_user_ids\":[\"2\"]}";
  }
  void payload() {
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, all);
    QFETCH(QString, payload);
    chat::ChatController& c = openGroup();
    // The chat is opened as a group each time and only then switched, so the rows differ in the
    // session type and not in the members.
    if (type != u"group") c.bindableSessionType().setValue(type);
    c.mentions().addMentionEntry("2", "Ann");
    if (all) c.mentions().addMentionEntry("__mention_all__", "\u6240\u6709\u4eba");
    const std::optional<Json> got = c.mentions().mentionPayload(text);
    // The payload is compared as dumped text, so the order of the keys and the ids being strings
    // are checked too. An empty optional is written as "null".
    QCOMPARE(QString::fromStdString(got ? got->dump() : "null"), payload);
  }

  void theSendCarriesIdsAndThePayload() {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("group");
    f_->h.im->sessionList().append(s);
    chat::ChatController& c = openGroup();
    f_->h.clock->advance(0);
    QVERIFY(f_->h.connectAndAuthenticate());
    f_->type(QStringLiteral("hi @an"));
    c.pickMentionSuggestion(state().mentionCandidates().at(0));
    QCOMPARE(c.composerText().text(), QStringLiteral("hi @Ann "));
    QVERIFY(c.submitComposer());
    // Gathers the "send_msg" frames over all recorded connections, so a message is found whichever
    // connection carried it.
    const auto sends = [this] {
      std::vector<Json> out;
      for (const auto& record : f_->h.records)
        for (const Json& frame : record->sent("send_msg"))
          out.push_back(frame);
      return out;
    };
    // The frame leaves only after the event loop has run, so the test polls for up to two seconds
    // before it reads front().
    QTRY_COMPARE_WITH_TIMEOUT(int(sends().size()), 1, 2000);
    const Json payload = sends().front()["payload"];
    // The composer held "hi @Ann " with a space at the end; on the wire the name has become the id
    // and that space is gone.
    QCOMPARE(payload.value("content", ""), std::string("hi @2"));
    QVERIFY(payload.contains("extra"));
    // The ids go out as numbers here, while the delegate's own payload above has them as strings.
    QCOMPARE(payload["extra"]["mention_user_ids"], Json::parse("[2]"));
    // Submitting clears the recorded entries, so they do not leak into the next message.
    QVERIFY(c.mentionEntries().isEmpty());
  }

  void agentTarget_data() {
    QTest::addColumn<QStringList>("mentioned");
    QTest::addColumn<QString>("target");
    QTest::newRow("one known agent") << QStringList{"a1"} << "a1";
    // a2 is an agent of the group but is not among the known ids; the user "2" in the next row is
    // known but no agent member. A target has to be in both sets.
    QTest::newRow("an agent member nobody knows") << QStringList{"a2"} << "";
    QTest::newRow("a user") << QStringList{"2"} << "";
    // With two agents the choice would be ambiguous, so there is no target even though both are
    // known. A user mentioned beside the agent rules it out too.
    QTest::newRow("two agents") << QStringList{"a1", "a3"} << "";
    QTest::newRow("an agent and a user") << QStringList{"a1", "2"} << "";
    QTest::newRow("nobody") << QStringList{} << "";
  }
  void agentTarget() {
    QFETCH(QStringList, mentioned);
    QFETCH(QString, target);
    const QSet<QString> members{"a1", "a2", "a3"};
    const QSet<QString> known{"a1", "a3", "2"};
    QCOMPARE(chat::mentionedAgentTarget(mentioned, members, known), target);
  }
};

YORB_TEST(ChatMentionsTest)
#include "ChatMentionsTest.moc"
