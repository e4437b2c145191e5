// Local removal of one message (every revoke goes through it) and the store reads by id.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/StreamingTextStore.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;
using yorb::store::LocalDb;

namespace {

// A wait without a result, a failed read and a row that is not there all come back as JSON null,
// so is_null() on its own does not tell them apart.
Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

} // namespace

class ImMessageRemovalTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;
  // Revokes heard on the change bus, in order of arrival, written as "session/message", for
  // example "s/2".
  QStringList revoked_;
  yorb::im::LocalMessageSubscription listening_;

  yorb::im::ImService& im() { return *h_->im; }

  // Session "s" with two stored messages, open and shown.
  void openSessionWithTwo() {
    // The stored preview already matches the newer message, "two" at kT0 + 10, so a different
    // preview later on must come from the removal.
    QVERIFY(storeSession(Json{{"session_id", "s"},
                              {"type", "private"},
                              {"updated_at", kT0 + 10},
                              {"last_message", "two"},
                              {"last_message_time", kT0 + 10}}));
    const std::vector<Json> rows = {message("1", "s", kT0, "one"),
                                    message("2", "s", kT0 + 10, "two")};
    QVERIFY(storeMessages(rows));
    // The session is in the store only until this load; findSession() in the tests reads the
    // merged in-memory list.
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    im().state().messages.currentSessionId = QStringLiteral("s");
    for (const Json& row : rows)
      im().upsertCurrentMessage(*MessageModel::fromMap(row));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // The tests reuse the ids "1" and "2" with different expectations, so each one starts on a
    // fresh database.
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    revoked_.clear();
    // The bus is reached through a static instance and the callback captures this test object, so
    // the subscription has to be cancelled in cleanup().
    listening_ = yorb::im::LocalMessageChangeBus::instance().listen(
        [this](const yorb::im::LocalMessageChange& change) {
          if (const auto* r = std::get_if<yorb::im::LocalMessageRevoked>(&change))
            revoked_ << r->sid + u'/' + r->msgId;
        });
  }
  void cleanup() {
    // Cancelled first, so that nothing announced while the harness goes down is still written to
    // revoked_. The harness is released before the database is switched away from the user.
    listening_.cancel();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void anEmptyIdRemovesNothing_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("message");
    // Blank counts as empty: here the message "2" exists but the session is a single space, and
    // the next row pairs a real session with a tab as message id.
    QTest::newRow("no session") << " "
                                << "2";
    QTest::newRow("no message") << "s"
                                << "\t";
  }
  void anEmptyIdRemovesNothing() {
    QFETCH(QString, session);
    QFETCH(QString, message);
    openSessionWithTwo();
    QVERIFY(awaitDone(
        im().deleteMessage(QStringLiteral("deleteMessage(test)"), message, true, session, 3)));
    QVERIFY(!storedMessage(QStringLiteral("2")).is_null());
    QCOMPARE(im().openMessages().size(), 2);
    QVERIFY(revoked_.isEmpty());
  }

  void removalTakesTheMessageEverywhere() {
    openSessionWithTwo();
    const QString id = QStringLiteral("2");
    // Message "2" is an ordinary stored message; it also gets the marks of a running stream here,
    // so that the removal has streaming state to end as well.
    im().state().messages.streamingMessageIds.insert(id);
    yorb::im::StreamingTextStore::appendText(id, QStringLiteral("streamed"));
    // Taken before the removal, so that isClosed() below asks this very live text and not one
    // looked up afterwards.
    const auto live = yorb::im::StreamingTextStore::liveText(id);
    im().trackStreamChunkSeq(3, id);

    // The id is padded with spaces: it must be trimmed before the store, the list and the stream
    // state are searched, and the bus hears the trimmed "2".
    QVERIFY(awaitDone(im().deleteMessage(QStringLiteral("deleteMessage(push_revoke)"),
                                         QStringLiteral(" 2 "), true, QStringLiteral("s"))));
    QVERIFY(storedMessage(id).is_null());
    QCOMPARE(im().openMessages().size(), 1);
    QVERIFY(!im().isMessageInView(id));
    QVERIFY(!im().state().messages.streamingMessageIds.contains(id));
    QVERIFY(live->isClosed());
    QCOMPARE(revoked_, QStringList({"s/2"}));
    QCOMPARE(im().state().messages.newestBound->msgId, QStringLiteral("1"));
    // The preview moves to the message before.
    QCOMPARE(im().findSession(QStringLiteral("s"))->lastMessage, QStringLiteral("one"));
    // The preview is kept twice, in the session list and in the store; both have to step back, or
    // the next load would show the removed text again.
    QCOMPARE(storedSession(QStringLiteral("s"))["last_message"], Json("one"));

    // Revoking the only message left empties the preview.
    QVERIFY(awaitDone(im().applyRevokedMessage(QStringLiteral("deleteMessage(chat_revoke_success)"),
                                               QStringLiteral("1"), QStringLiteral("s"))));
    QVERIFY(im().openMessages().isEmpty());
    QCOMPARE(im().findSession(QStringLiteral("s"))->lastMessage, QString());
    // The second entry shows that applyRevokedMessage() announces on the bus just as
    // deleteMessage() does, and that neither call announced twice.
    QCOMPARE(revoked_, QStringList({"s/2", "s/1"}));
  }

  void withoutPreviewRefreshThePreviewStays() {
    openSessionWithTwo();
    // A message of a session that is not open is removed from the store only.
    im().state().messages.currentSessionId = QStringLiteral("other");
    // The third argument, false, leaves out the preview refresh: the row goes and the bus is told,
    // yet the preview still reads "two".
    QVERIFY(awaitDone(im().deleteMessage(QStringLiteral("deleteMessage(pull_sync_revoke)"),
                                         QStringLiteral("2"), false, QStringLiteral("s"))));
    QVERIFY(storedMessage(QStringLiteral("2")).is_null());
    QCOMPARE(im().findSession(QStringLiteral("s"))->lastMessage, QStringLiteral("two"));
    QCOMPARE(revoked_, QStringList({"s/2"}));
  }

  void storeReadsById() {
    std::vector<Json> rows;
    // Ids 1 to 32 are 10 ms apart, and the last has type 4, a stream placeholder. A read of 30
    // therefore starts at id 3 and ends at 32, oldest first.
    for (int i = 1; i <= 32; ++i)
      rows.push_back(message(std::to_string(i), "r", kT0 + i * 10, "m", i == 32 ? 4 : 1));
    // At kT0 + 999 this is newer than every row of "r" (the last is at kT0 + 320), so it would
    // come out last if the read did not keep to its session.
    rows.push_back(message("other", "q", kT0 + 999, "elsewhere"));
    QVERIFY(storeMessages(rows));

    const auto recent = awaitTask(LocalDb::getRecentMessageRows(QStringLiteral("r")));
    QVERIFY(recent && recent->ok());
    QCOMPARE(recent->value().size(), std::size_t(30));
    QCOMPARE(recent->value().front()["msg_id"], Json("3"));
    QCOMPARE(recent->value().back()["msg_id"], Json("32")); // placeholders included

    QCOMPARE(storedMessage(QStringLiteral(" 5 "))["content"], Json("m"));
    QVERIFY(storedMessage(QStringLiteral("nope")).is_null());
    QVERIFY(storedMessage(QString()).is_null());
    // The value tells whether a row was deleted. Deleting the same id again is still ok(), but
    // with false.
    const auto removed = awaitTask(LocalDb::deleteMessageByMsgId(QStringLiteral("5")));
    QVERIFY(removed && removed->ok() && removed->value());
    const auto again = awaitTask(LocalDb::deleteMessageByMsgId(QStringLiteral("5")));
    QVERIFY(again && again->ok() && !again->value());
  }
};

YORB_TEST(ImMessageRemovalTest)
#include "ImMessageRemovalTest.moc"
