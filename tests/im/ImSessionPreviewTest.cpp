// Session previews and order follow the messages: touches, the preview refresh from the store,
// the deltas of a pulled page, and the session entry of a new message.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/json/JsonReaders.h"

#include <QSemaphore>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;
using yorb::store::LocalDb;

namespace {

// The default sender 1002 is someone other than the logged-in user 1001, so the message counts as
// coming from a peer.
MessageModel incoming(const char* session, qint64 createdAt, const QString& content,
                      qint64 type = 1, const char* sender = "1002") {
  MessageModel m;
  // The id is derived from the time, so two messages built with the same createdAt also share
  // their id.
  m.msgId = QStringLiteral("m%1").arg(createdAt);
  m.sessionId = QString::fromLatin1(session);
  m.senderId = QString::fromLatin1(sender);
  m.msgType = type;
  m.content = content;
  m.createdAt = createdAt;
  return m;
}

// Leaves out the peer fields, so a peer found later was set by the code under test. The order time
// and the preview time are separate arguments because some tests need them to differ.
Json sessionRow(const std::string& id, qint64 updatedAt, const std::string& preview,
                qint64 previewAt) {
  return Json{{"session_id", id},
              {"type", "private"},
              {"updated_at", updatedAt},
              {"last_message", preview},
              {"last_message_time", previewAt},
              {"unread_count", 0}};
}

// Changes the database behind the service's back: the live list keeps its old entries until
// something refreshes them. The lambda holds its own copy of the statement, since it runs on the
// database thread.
void execSql(const std::string& sql) {
  const auto out = awaitTask(LocalDb::withDatabase(
      QStringLiteral("exec(test)"), [sql](yorb::store::SqliteDatabase& db) { db.exec(sql); }));
  QVERIFY(out && out->ok());
}

// A message that consists of nothing but a card link. Such a message moves times but must not
// replace a session's preview.
const QString kCard = QStringLiteral("[Approve](yorb://card/exec_approval?d=1)");

} // namespace

// Most checks look at two places that have to agree: storedSession() reads the row in the
// database, entry() the session in the live list.
class ImSessionPreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }

  // For tasks that carry an Outcome: true only if the task gave a result and that result is a
  // success. A task that ends with an error therefore fails the check.
  bool done(yorb::core::Task<yorb::core::Outcome<void>> task) {
    const auto out = awaitTask(task);
    return out && out->ok();
  }
  // Brings the stored sessions into the live list. Tests that write rows straight to the store
  // call it before they rely on entry().
  bool reload() { return awaitDone(im().loadAndMergeSessions(false)); }
  // The optional is empty when the session is not in the list, which is how tests check that a
  // session has left it.
  std::optional<yorb::im::SessionModel> entry(const char* id) {
    return im().findSession(QString::fromLatin1(id));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // Messages of type 4 act as placeholders here, whether their content is "…" or empty. They may
  // move a session's times forward but never change its preview or its unread count.
  void placeholderTouchesOnlyMoveTimesForward() {
    // Unknown session: created with an empty preview and no unread count.
    QVERIFY(done(im().touchSession(incoming("t", kT0 + 5000, QStringLiteral("…"), 4), true)));
    // The content was "…" and the touch asked for an unread count, yet the new row has an empty
    // preview and a count of 0.
    QCOMPARE(storedSession(QStringLiteral("t"))["last_message"], Json(""));
    QCOMPARE(storedSession(QStringLiteral("t"))["unread_count"], Json(0));
    QCOMPARE(entry("t")->lastMessageTime, kT0 + 5000);
    QCOMPARE(entry("t")->unreadCount, 0);

    // The order time (9000) and the preview time (8000) differ on purpose, so that the next touch
    // can fall between them.
    QVERIFY(storeSession(sessionRow("k", kT0 + 9000, "keep", kT0 + 8000)));
    QVERIFY(reload());
    QVERIFY(done(im().touchSession(incoming("k", kT0 + 8500, QString(), 4), true)));
    // The touch at 8500 is newer than the last message time but older than the order time. Neither
    // value moves, so being newer than last_message_time alone is not enough.
    QCOMPARE(storedSession(QStringLiteral("k"))["updated_at"], Json(kT0 + 9000));
    QCOMPARE(entry("k")->lastMessageTime, kT0 + 8000);
    QVERIFY(done(im().touchSession(incoming("k", kT0 + 9500, QString(), 4), true)));
    // 9500 is past both times, so both are set to it, while the preview text stays as it was.
    const Json k = storedSession(QStringLiteral("k"));
    QCOMPARE(k["updated_at"], Json(kT0 + 9500));
    QCOMPARE(k["last_message_time"], Json(kT0 + 9500));
    QCOMPARE(k["last_message"], Json("keep"));
    QCOMPARE(entry("k")->activityTime(), kT0 + 9500);
    QCOMPARE(entry("k")->lastMessage, QStringLiteral("keep"));
    // The list is ordered by activity: k at 9500 stands above t at 5000.
    QCOMPARE(im().sessionList().at(0).sessionId, QStringLiteral("k"));
  }

  // The session starts with the preview "keep", so that word in the preview column means
  // unchanged. An empty peer means that none was set.
  void messageTouches_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("peer");
    QTest::newRow("ordinary") << "hello"
                              << "1002"
                              << "hello"
                              << "1002";
    QTest::newRow("a card link alone keeps the preview") << kCard << "1002"
                                                         << "keep"
                                                         << "1002";
    QTest::newRow("a card link inside text previews") << "see " + kCard << "1002"
                                                      << "see " + kCard << "1002";
    // 1001 is the logged-in user, who must not become the peer of their own conversation. The
    // unread count still rises, because it depends on the flag given to touchSession() and not on
    // the sender.
    QTest::newRow("own message sets no peer") << "mine"
                                              << "1001"
                                              << "mine"
                                              << "";
  }
  void messageTouches() {
    QFETCH(QString, content);
    QFETCH(QString, sender);
    QFETCH(QString, preview);
    QFETCH(QString, peer);
    // The row goes to the store only and is not loaded into the list. The entry checked at the end
    // has to come from the touch itself.
    QVERIFY(storeSession(sessionRow("s", kT0 + 100, "keep", kT0 + 100)));
    im().state().sessions.deletedSessions.insert(QStringLiteral("s"), 50);
    MessageModel m = incoming("s", kT0 + 7000, content);
    m.senderId = sender;
    QVERIFY(done(im().touchSession(m, true)));
    const Json s = storedSession(QStringLiteral("s"));
    QCOMPARE(QString::fromStdString(s["last_message"]), preview);
    // Holds for all the data rows, the lone card link included: the time moves even where the
    // preview does not.
    QCOMPARE(s["last_message_time"], Json(kT0 + 7000));
    // textForm() allows the comparison as text also for the row that expects no peer.
    QCOMPARE(yorb::json::textForm(s["peer_id"]), peer);
    QCOMPARE(s["unread_count"], Json(1));
    // A new message brings a deleted session back.
    QVERIFY(!im().state().sessions.deletedSessions.contains(QStringLiteral("s")));
    QCOMPARE(entry("s")->unreadCount, 1);
  }

  void sessionEntryOfAMessage() {
    // Seconds become ms; the open session counts nothing; a stored peer is kept.
    im().state().messages.currentSessionId = QStringLiteral("open");
    QVERIFY(
        done(im().updateSessionListEntry(QStringLiteral("open"), QStringLiteral("hi"), 1766300000,
                                         true, QStringLiteral("group"), QStringLiteral("p1"), 2)));
    // The time was given as 1766300000, in seconds, and is stored as 1766300000000. The unread
    // flag was true, but the session is the open one, so the count stays 0.
    Json open = storedSession(QStringLiteral("open"));
    QCOMPARE(open["updated_at"], Json(1766300000000));
    QCOMPARE(open["unread_count"], Json(0));
    QCOMPARE(open["type"], Json("group"));
    QVERIFY(done(im().updateSessionListEntry(QStringLiteral("open"), QString(), 5, true,
                                             QStringLiteral("group"), QStringLiteral("p2"), 1)));
    // The second update brings another peer, an empty preview and the time 5. The first peer and
    // the preview "hi" stay, but the time is taken as 5 seconds, 5000 ms, although that is far
    // older than the stored one.
    open = storedSession(QStringLiteral("open"));
    QCOMPARE(open["peer_id"], Json("p1"));
    QCOMPARE(open["last_message"], Json("hi"));
    QCOMPARE(open["last_message_time"], Json(5000)); // also backwards
    QCOMPARE(open["unread_count"], Json(0));
  }

  // Works on the store directly, without the service, so the live list plays no part here.
  void activityBumpOfTheStore() {
    QVERIFY(storeSession(sessionRow("b", kT0 + 1000, "x", kT0 + 1000)));
    QVERIFY(awaitTask(LocalDb::bumpSessionActivity(QStringLiteral("b"), 0)));
    // A time of 0 means no time and leaves the row as it was.
    QCOMPARE(storedSession(QStringLiteral("b"))["updated_at"], Json(kT0 + 1000));
    // A time in seconds is stored in ms.
    QVERIFY(awaitTask(LocalDb::bumpSessionActivity(QStringLiteral("b"), kT0 / 1000 + 2)));
    // kT0 / 1000 + 2 seconds equals kT0 + 2000 ms only while kT0 is a whole number of seconds, so
    // keep it one.
    QCOMPARE(storedSession(QStringLiteral("b"))["updated_at"], Json(kT0 + 2000));
    QCOMPARE(storedSession(QStringLiteral("b"))["last_message_time"], Json(kT0 + 2000));
  }

  void previewRefreshFollowsTheStore() {
    // The row and its two messages agree at the start, so later differences come from the refresh.
    QVERIFY(storeSession(sessionRow("r", kT0 + 2000, "two", kT0 + 2000)));
    QVERIFY(storeMessages(
        {message("1", "r", kT0 + 1000, "one"), message("2", "r", kT0 + 2000, "two")}));
    QVERIFY(reload());
    // A newer card link moves the time but does not preview; a placeholder does neither.
    QVERIFY(storeMessages({message("3", "r", kT0 + 3000, kCard.toStdString()),
                           message("4", "r", kT0 + 4000, "…", 4)}));
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"))));
    // The text and the time come from different messages. Message 2 is the newest with previewable
    // text, message 3 (the card link) gives the time 3000, and message 4 at 4000 is a placeholder
    // and counts for neither.
    QCOMPARE(entry("r")->lastMessage, QStringLiteral("two"));
    QCOMPARE(entry("r")->lastMessageTime, kT0 + 3000);
    QCOMPARE(storedSession(QStringLiteral("r"))["updated_at"], Json(kT0 + 3000));

    // An edit raises the order time to the edit's.
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"), kT0 + 9000)));
    // The second argument raises the order time from 3000 to 9000, although no stored message is
    // that new.
    QCOMPARE(entry("r")->updatedAt, kT0 + 9000);

    // Every message gone: the preview stays, unless asked to clear it.
    execSql("DELETE FROM messages");
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"))));
    QCOMPARE(entry("r")->lastMessage, QStringLiteral("two"));
    // Passes no edit time and sets the last argument, which allows clearing. The text and the time
    // are then emptied in the list, and the text in the store too.
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"), 0, true)));
    QCOMPARE(entry("r")->lastMessage, QString());
    QCOMPARE(entry("r")->lastMessageTime, 0);
    QCOMPARE(storedSession(QStringLiteral("r"))["last_message"], Json(""));

    // A deleted session is left alone; one with neither row nor messages leaves the list.
    im().state().sessions.deletedSessions.insert(QStringLiteral("r"), 1);
    // Now both the row and the messages are gone, but the list still holds its entry, since the
    // statement bypassed the service.
    execSql("DELETE FROM sessions");
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"))));
    // The mark in deletedSessions makes the refresh stop before it changes the list. Without the
    // mark the same call removes the entry, as the next steps show.
    QVERIFY(entry("r"));
    im().state().sessions.deletedSessions.clear();
    QVERIFY(done(im().refreshSessionPreview(QStringLiteral("r"))));
    QVERIFY(!entry("r"));
    // The refresh must not write a new, empty row for a session that no longer exists.
    QVERIFY(storedSession(QStringLiteral("r")).is_null());
  }

  // The user deletes the conversation while a refresh waits for the store: it stays deleted.
  void deletionDuringARefreshStands() {
    // Both a row and a message are stored, so a refresh that ignored the deletion would have
    // something to bring back.
    QVERIFY(storeSession(sessionRow("d", kT0 + 2000, "two", kT0 + 2000)));
    QVERIFY(storeMessages({message("1", "d", kT0 + 2000, "two")}));
    QVERIFY(reload());
    QVERIFY(entry("d"));
    // The database thread is held, so the refresh surely waits for the store (on a busy machine
    // its read could otherwise end before the refresh first waits, and nothing would overlap).
    auto gate = std::make_shared<QSemaphore>();
    // The semaphore starts with no permits, so this job blocks the database thread until
    // release(). The lambda shares ownership of it, which keeps it alive for as long as the job
    // may use it.
    const auto held = LocalDb::withDatabase(
        QStringLiteral("hold(test)"), [gate](yorb::store::SqliteDatabase&) { gate->acquire(); });
    const auto refresh = im().refreshSessionPreview(QStringLiteral("d"));
    // Proves the overlap that the test is about: the refresh has started and is still waiting
    // behind the held job.
    QVERIFY(!refresh.isFinished());
    // Started while the refresh is pending and after its read was requested. The refresh may
    // therefore still see the old row and must notice the deletion when it continues.
    const auto deletion = im().applySessionDeletion(QStringLiteral("d"));
    // Must come before any of the waits below: none of the three tasks can finish while the
    // database thread is held.
    gate->release();
    QVERIFY(awaitTask(held));
    QVERIFY(awaitDone(deletion));
    QVERIFY(done(refresh));
    QVERIFY(!entry("d"));
    QVERIFY(storedSession(QStringLiteral("d")).is_null());
  }

  void malformedStoredTimeFailsTheRefresh() {
    QVERIFY(storeSession(sessionRow("m", 1, "x", 1)));
    QVERIFY(storeMessages({message("1", "m", 1000, "one")}));
    // SQLite accepts text in an integer column, so such a value can really end up in a row. The
    // statement has no WHERE, but m is the only session stored here.
    execSql("UPDATE sessions SET updated_at = 'soon'");
    const auto out = awaitTask(im().refreshSessionPreview(QStringLiteral("m")));
    // The bad value has to come back as a failed outcome whose message names the table and the
    // column, and not be read as 0.
    QVERIFY(out && !out->ok());
    QCOMPARE(out->error().message, QStringLiteral("sessions.updated_at must be integer number"));
  }

  void pulledDeltasSetTimesAsGiven() {
    QVERIFY(storeSession(sessionRow("old", kT0 + 9000, "kept", kT0 + 9000)));
    QMap<QString, yorb::store::SessionDelta> deltas;
    // A delta lists preview, time, unread count, peer id and peer type, in that order. This one
    // has no preview, so the stored "kept" must survive, and its time is older than the stored
    // 9000.
    deltas.insert(QStringLiteral("old"), {QString(), kT0 + 5000, 2, QStringLiteral("p9"), 2});
    // This session has no row yet. Its type comes from the map passed next to the deltas, and its
    // peer type is given without a peer id.
    deltas.insert(QStringLiteral("new"), {QStringLiteral("hey"), kT0 + 6000, 3, QString(), 2});
    const auto applied = awaitTask(
        im().batchApplySessionDeltas(deltas, {{QStringLiteral("new"), QStringLiteral("group")}}));
    QVERIFY(applied && applied->ok());
    const Json old = storedSession(QStringLiteral("old"));
    QCOMPARE(old["updated_at"], Json(kT0 + 5000)); // set back to the batch's newest message
    QCOMPARE(old["last_message"], Json("kept"));
    QCOMPARE(old["unread_count"], Json(2));
    QCOMPARE(old["peer_id"], Json("p9"));
    QCOMPARE(old["peer_type"], Json(2));
    const Json fresh = storedSession(QStringLiteral("new"));
    QCOMPARE(fresh["type"], Json("group"));
    QCOMPARE(fresh["last_message"], Json("hey"));
    QCOMPARE(fresh["unread_count"], Json(3));
    QCOMPARE(fresh["peer_type"], Json(0)); // no peer, no peer type
  }
};

YORB_TEST(ImSessionPreviewTest)
#include "ImSessionPreviewTest.moc"
