// Pushed messages, edits and revokes, delivered over a scripted socket: the inbox cursor and its
// gaps, deleted sessions, texts completed from a stream, dropped agent notices, revokes, store
// failures that keep the cursor, malformed optional fields, presence and the approval banner.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "cards/InAppNotificationService.h"
#include "core/i18n/Translations.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/StreamingTextStore.h"
#include "store/SqliteDatabase.h"

#include <QSemaphore>
#include <QtTest/QtTest>

#include <algorithm>

using namespace yorb::test;
using yorb::cards::InAppNotificationService;
using yorb::im::LocalMessageChange;
using yorb::im::MessageModel;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

// Needed for the Json columns of the data-driven tests below, which hold the fields to overwrite
// in a message.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// The command is written with both %20 and + for blanks. It decodes to " rm -rf build " and the
// banner shows it trimmed, as "rm -rf build".
const char* const kApproval = "yorb://card/exec_approval?approval_id=a1&approval_slug=s"
                              "&command=%20rm+-rf+build%20&host=h&allowed_decisions=allow,deny";

// Null stands for a missing row and equally for a failed read. Once breakMessagesTable() has run
// it therefore proves nothing, which is why the tests look at rows only while the store works.
Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

// A message from bob in session "s", created after every deletion time the tests use.
Json pushed(const std::string& id, qint64 seq, const std::string& content = "hello") {
  // created_at is kT0 in whole seconds and must come back from the store as kT0 in milliseconds. A
  // session_type of 1 is the one the service knows as "private".
  return Json{
      {"msg_id", id},        {"session_id", "s"},        {"session_type", 1},
      {"sender_id", "1002"}, {"sender_type", 1},         {"msg_type", 1},
      {"content", content},  {"created_at", kT0 / 1000}, // in seconds, as the service may send it
      {"inbox_seq", seq}};
}

// Every later write to the messages table fails.
bool breakMessagesTable() {
  // The table goes away beneath the running service, so its next write fails as a real database
  // error would. Rows that a test needs beforehand must be stored before this is called.
  auto drop = [](yorb::store::SqliteDatabase& db) {
    db.exec("DROP TABLE messages");
    return true;
  };
  const auto out = awaitTask(LocalDb::withDatabase(QStringLiteral("drop(test)"), drop));
  return out && out->ok();
}

} // namespace

// Every test starts with user 1001 signed in, the cursor at 10 and session "s" stored. A push with
// inbox_seq 11 is then the next in line, and one with 12 leaves a gap.
class ImPushedMessagesTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;
  std::vector<LocalMessageChange> changes_;
  // Has to be cancelled in cleanup(), since its callback writes into changes_ of this object.
  yorb::im::LocalMessageSubscription listening_;

  yorb::im::ImService& im() { return *h_->im; }
  qint64 cursor() { return im().inboxSeqCursor(); }
  void setCursor(qint64 value) {
    im().state().inbox.inboxSeqCursor = value;
    im().state().inbox.inboxCursorLoaded = true;
  }
  // Through the socket: the pre-router, then the main lane to its end.
  bool deliver(const char* cmd, const Json& payload) {
    // The frame's own seq is 1 every time; what moves the cursor is the inbox_seq inside the
    // payload. A true result means the lane has come to rest, not that the message was accepted.
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", 1}, {"payload", payload}});
    return h_->settleMainLane();
  }
  // A handled push is acknowledged twice, once on arrival and once when handled. A count of 1
  // therefore means that it arrived but that its handling failed.
  int acksOf(const std::string& id) {
    int n = 0;
    for (const Json& f : h_->record().sent("push_ack"))
      n += f["payload"].value("msg_id", "") == id;
    return n;
  }
  // Holds every pull since the harness was made, so tests look for a certain starting number in it
  // and do not count entries.
  QStringList pullsSince() {
    QStringList out;
    for (const Json& f : h_->record().sent("pull_sync"))
      out << QString::fromStdString(f["payload"].value("last_inbox_seq", ""));
    return out;
  }
  // Counts events and not messages, as one event can carry several ids.
  int inserted() {
    return int(std::count_if(changes_.begin(), changes_.end(), [](const LocalMessageChange& c) {
      return std::holds_alternative<yorb::im::LocalMessagesInserted>(c);
    }));
  }
  // Matches exactly one alternative of the change variant, so an update is not counted as a
  // revoke.
  template <class Change> int changesOf() {
    return int(std::count_if(changes_.begin(), changes_.end(), [](const LocalMessageChange& c) {
      return std::holds_alternative<Change>(c);
    }));
  }
  // Leaves unread_count out on purpose of a clean start: the first push has to bring it to 1. The
  // summary is older than kT0, so a message at kT0 replaces it.
  void storeSessionS() {
    QVERIFY(storeSession(Json{{"session_id", "s"},
                              {"type", "private"},
                              {"updated_at", kT0 - 10},
                              {"last_message", "old"},
                              {"last_message_time", kT0 - 10}}));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // With an empty table a text shows as its key; the banner test compares its title with such a
    // key.
    yorb::i18n::setTranslationTable({});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    // Streams then run on the clock that the tests move by hand. The setting is static, so
    // cleanup() has to undo it.
    StreamingTextStore::setScheduler(h_->clock);
    QVERIFY(h_->connectAndAuthenticate());
    // No pong ever comes from the scripted socket: keep the silence check from closing it.
    h_->connection().lastPongAtMs = 0;
    setCursor(10);
    changes_.clear();
    // Subscribed only after signing in, so the event counts start at zero with the test's own
    // frames.
    listening_ = yorb::im::LocalMessageChangeBus::instance().listen(
        [this](const LocalMessageChange& change) { changes_.push_back(change); });
    storeSessionS();
  }
  void cleanup() {
    // Ends the callback before the harness is taken down, so that late events do not reach
    // changes_.
    listening_.cancel();
    h_.reset();
    StreamingTextStore::setScheduler(nullptr);
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void aGapAsksForAPullFromTheCursor_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("seq");
    QTest::addColumn<bool>("gap");
    // A gap needs a cursor above 0 and a number beyond the next one: 12 after 10 leaves out 11,
    // while 11 after 10 does not. With the cursor at 0 there is nothing to measure 12 against.
    QTest::newRow("one missed") << qint64(10) << qint64(12) << true;
    QTest::newRow("the next") << qint64(10) << qint64(11) << false;
    QTest::newRow("no cursor yet") << qint64(0) << qint64(12) << false;
  }
  void aGapAsksForAPullFromTheCursor() {
    QFETCH(qint64, start);
    QFETCH(qint64, seq);
    QFETCH(bool, gap);
    setCursor(start);
    LogCapture log;
    QVERIFY(deliver("push_msg", pushed("501", seq)));
    QCOMPARE(log.count("inbox_seq gap detected"), gap ? 1 : 0);
    if (gap) QCOMPARE(log.count("⚠️ inbox_seq gap detected: prev=10 incoming=12"), 1);
    // The cursor goes to 12 in spite of the gap, but the pull below must still ask from 10. Asked
    // from 12, the missing 11 would not be fetched.
    QCOMPARE(cursor(), seq);
    const Json row = storedMessage("501");
    QCOMPARE(row.value("content", ""), std::string("hello"));
    QCOMPARE(row.value("created_at", qint64(0)), kT0);
    QCOMPARE(acksOf("501"), 2);
    QCOMPARE(inserted(), 1);
    QCOMPARE(storedSession("s").value("last_message", ""), std::string("hello"));
    QCOMPARE(storedSession("s").value("unread_count", 0), 1);
    // Moves past the time for which pulls are held together, so a pull that the gap asked for
    // becomes due. It is sent asynchronously, hence the polling.
    h_->clock->advance(2000);
    if (gap)
      QTRY_VERIFY_WITH_TIMEOUT(pullsSince().contains(QStringLiteral("10")), 5000);
    else
      QVERIFY(!pullsSince().contains(QStringLiteral("10")));
  }

  void aMessageOfADeletedSession_data() {
    QTest::addColumn<qint64>("createdAt");
    QTest::addColumn<bool>("stored");
    // The deletion is noted at kT0, so a message one millisecond earlier belongs to what the user
    // deleted, and one a millisecond later is new.
    QTest::newRow("older than the deletion") << kT0 - 1 << false;
    QTest::newRow("newer than the deletion") << kT0 + 1 << true;
  }
  void aMessageOfADeletedSession() {
    QFETCH(qint64, createdAt);
    QFETCH(bool, stored);
    im().state().sessions.deletedSessions.insert(QStringLiteral("s"), kT0);
    Json message = pushed("502", 11);
    message["created_at"] = createdAt;
    QVERIFY(deliver("push_msg", message));
    // Dropping the message counts as having dealt with it: both acknowledgements go out and the
    // cursor moves, otherwise the next pull would bring it again.
    QCOMPARE(acksOf("502"), 2);
    QCOMPARE(cursor(), qint64(11));
    QCOMPARE(storedMessage("502").is_null(), !stored);
    // A newer message brings the session back and takes the deletion mark away; an older one must
    // leave the mark in place for others still to come.
    QCOMPARE(im().state().sessions.deletedSessions.contains(QStringLiteral("s")), !stored);
  }

  void anEmptyPushedTextKeepsWhatWasStreamed() {
    // The pushed content is empty, so the stored row has to take these 2000 characters, and the
    // live text has to show all of them by the time it closes.
    const QString streamed = QString(2000, u'x');
    im().state().messages.streamingMessageIds.insert(QStringLiteral("503"));
    StreamingTextStore::recordDelta(QStringLiteral("503"), streamed);
    const auto live = StreamingTextStore::liveText(QStringLiteral("503"));
    QVERIFY(deliver("push_msg", pushed("503", 11, "")));
    QCOMPARE(QString::fromStdString(storedMessage("503").value("content", "")), streamed);
    QCOMPARE(live->value(), streamed);
    QVERIFY(live->isClosed());
    QVERIFY(!im().state().messages.streamingMessageIds.contains(QStringLiteral("503")));
  }

  void agentNoticesAreDropped_data() {
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("dropped");
    // Leading blanks and capital letters must not prevent a match. Next to the opening phrase a
    // second one is needed, either the Fix-It Keys here or tools.elevated in the last row.
    const QString notice =
        QStringLiteral("  Elevated is NOT available right now. Set the Fix-It Keys first.");
    QTest::newRow("an agent's notice") << qint64(2) << notice << true;
    // The same words from sender type 1 are an ordinary message, so the text alone does not
    // decide.
    QTest::newRow("the same from a person") << qint64(1) << notice << false;
    QTest::newRow("an agent without the second phrase")
        << qint64(2) << QStringLiteral("elevated is not available right now") << false;
    QTest::newRow("the tools setting")
        << qint64(2) << QStringLiteral("elevated is not available right now: tools.elevated")
        << true;
  }
  void agentNoticesAreDropped() {
    QFETCH(qint64, senderType);
    QFETCH(QString, content);
    QFETCH(bool, dropped);
    im().state().messages.currentSessionId = QStringLiteral("s");
    // Puts the message into the open list before its text arrives, so the test can see that a
    // dropped notice also takes its entry off the screen.
    MessageModel shown;
    shown.msgId = QStringLiteral("504");
    shown.sessionId = QStringLiteral("s");
    shown.msgType = 4;
    shown.createdAt = kT0;
    im().upsertCurrentMessage(shown);
    Json message = pushed("504", 11, content.toStdString());
    message["sender_type"] = senderType;
    QVERIFY(deliver("push_msg", message));
    QCOMPARE(storedMessage("504").is_null(), dropped);
    QCOMPARE(im().isMessageInView(QStringLiteral("504")), !dropped);
    // A dropped notice is finished business for the service: it is acknowledged and passed by the
    // cursor like a stored message.
    QCOMPARE(acksOf("504"), 2);
    QCOMPARE(cursor(), qint64(11));
  }

  void anAlreadyRevokedPushDeletes_data() {
    QTest::addColumn<bool>("storeWorks");
    QTest::newRow("stored") << true;
    QTest::newRow("the store fails") << false;
  }
  void anAlreadyRevokedPushDeletes() {
    QFETCH(bool, storeWorks);
    QVERIFY(storeMessages({message("505", "s", kT0, "soon gone")}));
    if (!storeWorks) QVERIFY(breakMessagesTable());
    LogCapture log;
    Json revoked = pushed("505", 11);
    // The flag comes as the text "1" and must count as revoked just as a boolean would.
    revoked["is_revoked"] = "1";
    QVERIFY(deliver("push_msg", revoked));
    QCOMPARE(acksOf("505"), 2);
    QCOMPARE(inserted(), 0);
    // The revoke is announced even when the delete fails, so an open list drops the message at
    // once. The unmoved cursor is what gets the stored row deleted later.
    QCOMPARE(changesOf<yorb::im::LocalMessageRevoked>(), 1);
    if (storeWorks) {
      QVERIFY(storedMessage("505").is_null());
      QCOMPARE(cursor(), qint64(11));
    } else {
      // The revoke comes again with the next pull from the cursor.
      QCOMPARE(log.count("⚠️ DB error op=deleteMessage(push_msg_revoke)"), 1);
      QCOMPARE(cursor(), qint64(10));
    }
  }

  // Revoked here while its push is being stored (the store is busy): the message is not shown
  // again when the write ends, and the store keeps nothing of it.
  void aPushRevokedWhileItIsStoredStaysRemoved() {
    // Shared with the job in the store, which may still be waiting on it after a failed check has
    // ended the test.
    auto gate = std::make_shared<QSemaphore>();
    // On the normal path this releases a second time, which does no harm because just one job
    // acquires.
    const auto freeStore = qScopeGuard([gate] { gate->release(); }); // also when a check fails
    // Occupies the store until the gate opens, so neither the insert of the push nor the removal
    // can complete yet.
    auto held = LocalDb::withDatabase(QStringLiteral("hold(test)"),
                                      [gate](yorb::store::SqliteDatabase&) { gate->acquire(); });
    // Sent without deliver(), which would wait for the main lane while the lane waits for the
    // blocked store.
    h_->channel().deliver(Json{{"cmd", "push_msg"}, {"seq", 1}, {"payload", pushed("506", 11)}});
    // Started while the gate is still shut, so the removal is known before the write of the push
    // can end.
    auto removal = im().applyRevokedMessage(QStringLiteral("deleteMessage(test)"),
                                            QStringLiteral("506"), QStringLiteral("s"));
    gate->release();
    // All three have to finish before the checks: the holding job, the removal and the handling of
    // the push. Otherwise a late insert could go unnoticed.
    QVERIFY(awaitTask(held));
    QVERIFY(awaitDone(removal));
    QVERIFY(h_->settleMainLane());
    QCOMPARE(inserted(), 0);
    QVERIFY(storedMessage("506").is_null());
    // Acknowledged as every push is (on arrival and when handled): it is not delivered again.
    QCOMPARE(acksOf("506"), 2);
  }

  void aRevokeSetsTheUnreadCountOnlyForANewNumber() {
    QVERIFY(storeMessages({message("506", "s", kT0, "one")}));
    // Number 11 is above the cursor at 10, so the count of 3 in the payload is taken over.
    const Json revoke{
        {"inbox_seq", 11}, {"session_id", "s"}, {"msg_id", "506"}, {"session_unread_count", 3}};
    QVERIFY(deliver("push_revoke", revoke));
    QVERIFY(storedMessage("506").is_null());
    QCOMPARE(storedSession("s").value("unread_count", -1), 3);
    QCOMPARE(cursor(), qint64(11));

    // Replayed: deleted again, the count the user has since is kept.
    QVERIFY(storeMessages({message("506", "s", kT0, "one")}));
    // Differs from the 3 in the revoke, so that a replay which wrote its count again would show.
    QVERIFY(awaitDone(im().setUnreadCount(QStringLiteral("s"), 5)));
    // The number 11 is no longer above the cursor. The delete is repeated, which is harmless, but
    // the count in the payload is out of date by now and is not applied.
    QVERIFY(deliver("push_revoke", revoke));
    QVERIFY(storedMessage("506").is_null());
    QCOMPARE(storedSession("s").value("unread_count", -1), 5);
    // A count that is no number is left out, not taken as 0.
    Json unreadable = revoke;
    // A new number, so the count would be applied if it could be read. Only the unreadable value
    // keeps the 5 in place, and the cursor still moves on.
    unreadable["inbox_seq"] = 12;
    unreadable["session_unread_count"] = "lots";
    QVERIFY(deliver("push_revoke", unreadable));
    QCOMPARE(storedSession("s").value("unread_count", -1), 5);
    QCOMPARE(cursor(), qint64(12));
    // Revokes are not acknowledged, unlike pushed messages; the cursor alone records that they
    // were taken.
    QCOMPARE(h_->record().sent("push_ack").size(), std::size_t(0));
  }

  // The cursor moves past an edit, a revoke or a message only once the store took it; what the
  // store did not take comes again with the next pull from the cursor.
  void theCursorMovesOnlyPastWhatWasStored_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<qint64>("seq");
    QTest::addColumn<bool>("storeWorks");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QString>("gapLine");
    // An inbox_seq of 0 stands for no number: the edit is applied, but the cursor stays at 10 and
    // no gap is reported.
    QTest::newRow("edit without a number") << "push_edit" << qint64(0) << true << qint64(10) << "";
    QTest::newRow("edit after a gap") << "push_edit" << qint64(12) << true << qint64(12)
                                      << "⚠️ edit inbox_seq gap detected: prev=10 incoming=12";
    QTest::newRow("edit not stored") << "push_edit" << qint64(11) << false << qint64(10) << "";
    QTest::newRow("revoke after a gap")
        << "push_revoke" << qint64(12) << true << qint64(12)
        << "⚠️ revoke inbox_seq gap detected: prev=10 incoming=12";
    QTest::newRow("revoke not stored") << "push_revoke" << qint64(11) << false << qint64(10) << "";
    QTest::newRow("message not stored") << "push_msg" << qint64(11) << false << qint64(10) << "";
  }
  void theCursorMovesOnlyPastWhatWasStored() {
    QFETCH(QString, cmd);
    QFETCH(qint64, seq);
    QFETCH(bool, storeWorks);
    QFETCH(qint64, after);
    QFETCH(QString, gapLine);
    QVERIFY(storeMessages({message("507", "s", kT0, "before")}));
    // Comes after storeMessages(), whose write needs the table.
    if (!storeWorks) QVERIFY(breakMessagesTable());
    LogCapture log;
    Json payload = pushed("507", seq, "after");
    QVERIFY(deliver(cmd.toUtf8().constData(), payload));
    QCOMPARE(cursor(), after);
    // The short text matches the wording for messages, edits and revokes alike, so a gap line of
    // the wrong kind is caught as well.
    QCOMPARE(log.count("gap detected"), gapLine.isEmpty() ? 0 : 1);
    if (!gapLine.isEmpty()) QCOMPARE(log.count(gapLine), 1);
    if (storeWorks && cmd == u"push_edit")
      QCOMPARE(storedMessage("507").value("content", ""), std::string("after"));
    if (storeWorks && cmd == u"push_revoke") QVERIFY(storedMessage("507").is_null());
    // The open list hears of it either way.
    if (cmd == u"push_edit") QCOMPARE(changesOf<yorb::im::LocalMessageUpdated>(), 1);
    // This command has just the row with the broken store. The message is still shown and
    // acknowledged twice, so the acknowledgement does not promise that it was stored; recovery
    // rests on the cursor staying at 10.
    if (cmd == u"push_msg") {
      QCOMPARE(inserted(), 1);
      QCOMPARE(acksOf("507"), 2);
    }
  }

  void malformedOptionalFieldsAreIgnored_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<qint64>("cursorAfter");
    QTest::newRow("sender type") << Json{{"sender_type", "agent"}} << qint64(1) << qint64(11);
    QTest::newRow("message type") << Json{{"msg_type", Json::object()}} << qint64(1) << qint64(11);
    QTest::newRow("extra") << Json{{"extra", "{not json"}} << qint64(1) << qint64(11);
    // Without a readable number the message is stored like any other, but there is nothing to move
    // the cursor to, so it stays at 10.
    QTest::newRow("inbox number") << Json{{"inbox_seq", "eleven"}} << qint64(1) << qint64(10);
    QTest::newRow("session type") << Json{{"session_type", Json::array()}} << qint64(1)
                                  << qint64(11);
  }
  void malformedOptionalFieldsAreIgnored() {
    QFETCH(Json, fields);
    QFETCH(qint64, senderType);
    QFETCH(qint64, cursorAfter);
    Json message = pushed("508", 11);
    // Replaces one good field of the message at a time, so a failure points to that field.
    for (const auto& [key, value] : fields.items())
      message[key] = value;
    QVERIFY(deliver("push_msg", message));
    // Read back as the message list reads it: the field set aside reads as absent.
    const auto stored = MessageModel::fromMap(storedMessage("508"));
    QVERIFY2(stored.ok(), qPrintable(stored.error));
    QCOMPARE(stored->content, QStringLiteral("hello"));
    // An unreadable sender type reads as 1, the value for a person, and not as the agent that the
    // text named.
    QCOMPARE(stored->senderType, senderType);
    QCOMPARE(stored->msgType, qint64(1));
    QCOMPARE(cursor(), cursorAfter);
    QCOMPARE(acksOf("508"), 2);
    // With the array set aside as session type, the session keeps the type "private".
    QCOMPARE(im().state().sessions.knownSessionTypes.value(QStringLiteral("s")),
             QStringLiteral("private"));
  }

  void aPayloadThatIsNoObjectFailsTheFrame() {
    LogCapture log;
    // deliver() still returns true here: the failed frame is logged and the lane goes on to the
    // next one.
    QVERIFY(deliver("push_msg", Json::array({1, 2})));
    QCOMPARE(log.count("❌ Parse error: payload is array, not a map"), 1);
    QCOMPARE(cursor(), qint64(10));
    // A message the model cannot read: nothing stored, the cursor stays, no second ack.
    Json unreadable = pushed("509", 11);
    unreadable["created_at"] = "yesterday";
    QVERIFY(deliver("push_msg", unreadable));
    // The capture runs on from the first frame, so 2 means one error for each of the two frames.
    QCOMPARE(log.count("❌ Parse error: "), 2);
    QVERIFY(storedMessage("509").is_null());
    QCOMPARE(cursor(), qint64(10));
    // The one acknowledgement is sent on arrival, before the message is read. The second belongs
    // to the handling, which failed.
    QCOMPARE(acksOf("509"), 1);
  }

  // A message the model cannot read is still weighed against deleted sessions, revokes and
  // dropped notices first: those end the frame without failing it.
  void anUnreadableMessageIsWeighedBeforeItFails_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<bool>("sessionDeleted");
    QTest::newRow("already revoked") << Json{{"is_revoked", "true"}} << false;
    // The time cannot be compared with the deletion, and the message then counts as not newer: it
    // is dropped instead of bringing the session back.
    QTest::newRow("of a deleted session") << Json::object() << true;
    QTest::newRow("an agent's notice")
        << Json{{"sender_type", 2},
                {"content", "elevated is not available right now: tools.elevated"}}
        << false;
  }
  void anUnreadableMessageIsWeighedBeforeItFails() {
    QFETCH(Json, fields);
    QFETCH(bool, sessionDeleted);
    // Gives the revoked row something to delete; without it the check at the end would hold even
    // if nothing had been done.
    QVERIFY(storeMessages({message("512", "s", kT0, "before")}));
    if (sessionDeleted) im().state().sessions.deletedSessions.insert(QStringLiteral("s"), kT0);
    Json unreadable = pushed("512", 11);
    unreadable["created_at"] = "yesterday";
    // None of the rows sets created_at, so the unreadable time remains in each case.
    for (const auto& [key, value] : fields.items())
      unreadable[key] = value;
    LogCapture log;
    QVERIFY(deliver("push_msg", unreadable));
    // No parse error, a moved cursor and two acknowledgements together show that the message was
    // dealt with. Failing it would have left the cursor at 10 and brought it back with the next
    // pull.
    QCOMPARE(log.count("❌ Parse error: "), 0);
    QCOMPARE(cursor(), qint64(11));
    QCOMPARE(acksOf("512"), 2);
    QCOMPARE(inserted(), 0);
    if (fields.contains("is_revoked")) QVERIFY(storedMessage("512").is_null());
  }

  void theSenderStopsComposingWhenItsMessageArrives() {
    const auto activity = [](const char* actor, const char* ref) {
      return yorb::im::SessionActivity::fromMap(Json{{"session_id", "s"},
                                                     {"kind", "composing"},
                                                     {"active", true},
                                                     {"actor_id", actor},
                                                     {"actor_type", "Agent"},
                                                     {"ref_msg_id", ref},
                                                     {"updated_at", kT0}});
    };
    // A reference into the service's state, so the later checks see what the handler changed.
    auto& activities = im().state().sessions.sessionActivities;
    const auto setComposing = [&] {
      // Two agents compose in the same session, so that the test can tell removing the sender's
      // entry from clearing the whole session.
      activities = yorb::im::SessionActivities{
          {QStringLiteral("s"), {activity("a_writer", ""), activity("a_other", "")}}};
    };
    // A placeholder leaves composing entries and streams alone.
    setComposing();
    im().state().messages.streamingMessageIds.insert(QStringLiteral("510"));
    Json placeholder = pushed("510", 11, "");
    placeholder["sender_id"] = "a_writer";
    placeholder["sender_type"] = 2;
    placeholder["msg_type"] = 4;
    // Without the field the known type of the session must stay as it was, and not fall back to
    // some default.
    placeholder.erase("session_type");
    QVERIFY(deliver("push_msg", placeholder));
    QCOMPARE(activities.value().value(QStringLiteral("s")).size(), 2);
    QVERIFY(im().state().messages.streamingMessageIds.contains(QStringLiteral("510")));
    QCOMPARE(im().state().sessions.knownSessionTypes.value(QStringLiteral("s")),
             QStringLiteral("private"));

    // Has the same id as the placeholder, now with a real type and text. It needs the new number
    // 12, as 11 was used by the placeholder.
    Json done = placeholder;
    done["msg_type"] = 1;
    done["content"] = "done";
    done["inbox_seq"] = 12;
    // The type may come as text as well as the number that pushed() sends, and it replaces the
    // known "private".
    done["session_type"] = "group";
    QVERIFY(deliver("push_msg", done));
    const auto left = activities.value().value(QStringLiteral("s"));
    QCOMPARE(left.size(), 1);
    // The entry is matched by the sender's id: a_writer goes and a_other, still composing, stays.
    QCOMPARE(left.front().actorId, QStringLiteral("a_other"));
    QVERIFY(!im().state().messages.streamingMessageIds.contains(QStringLiteral("510")));
    QCOMPARE(im().state().sessions.knownSessionTypes.value(QStringLiteral("s")),
             QStringLiteral("group"));
  }

  void someoneElsesApprovalCardRaisesTheBanner_data() {
    QTest::addColumn<QString>("openSession");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<bool>("banner");
    // The banner depends on two things: the session must not be the open one, and the sender must
    // not be the user.
    QTest::newRow("an agent, session not open") << "other"
                                                << "a_writer" << qint64(2) << true;
    QTest::newRow("an agent, session open") << "s"
                                            << "a_writer" << qint64(2) << false;
    QTest::newRow("a person posted it") << "other"
                                        << "1002" << qint64(1) << true;
    // Sent with the user's id but the agent's sender type, so it is the id that decides and not
    // the type.
    QTest::newRow("the user's own") << "other"
                                    << "1001" << qint64(2) << false;
  }
  void someoneElsesApprovalCardRaisesTheBanner() {
    QFETCH(QString, openSession);
    QFETCH(QString, senderId);
    QFETCH(qint64, senderType);
    QFETCH(bool, banner);
    // Put into the registry before the push, where the handler can find it. The plain pointer is
    // used only while the harness lives.
    auto* banners = h_->registry.put(new InAppNotificationService);
    im().state().messages.currentSessionId = openSession;
    Json card = pushed("511", 11, kApproval);
    card["sender_id"] = senderId.toStdString();
    card["sender_type"] = senderType;
    QVERIFY(deliver("push_msg", card));
    // Compared in both directions, so the rows without a banner also prove that none was raised.
    QCOMPARE(banners->current().has_value(), banner);
    if (banner) {
      QCOMPARE(banners->current()->sessionId, QStringLiteral("s"));
      QCOMPARE(banners->current()->body, QStringLiteral("rm -rf build"));
      QCOMPARE(banners->current()->title, QStringLiteral("notification_approval_request"));
    }
  }
};

// The include of the .moc has to follow, as the Q_OBJECT class is defined in this source file.
YORB_TEST(ImPushedMessagesTest)
#include "ImPushedMessagesTest.moc"
