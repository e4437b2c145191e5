// Streamed agent replies: chunks growing a placeholder and its live text, the end of a stream
// (finished, failed, stopped, unknown, suppressed) stored and announced, the approval banner of a
// finished reply and the session-list preview while a reply streams.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "cards/InAppNotificationService.h"
#include "core/i18n/Translations.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/StreamingTextStore.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::LocalMessageChange;
using yorb::im::LocalMessagesInserted;
using yorb::im::MessageModel;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

namespace {

// No result, a failed read and a missing row all give JSON null, so is_null() is how the tests
// below see that nothing was stored.
Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

// Builds one streamed piece of a reply. The default session is the one init() stores, and the
// creation time lies just after that session's last update.
Json chunk(const std::string& id, const std::string& delta, qint64 seq,
           const std::string& session = "s") {
  return Json{{"msg_id", id},         {"session_id", session},   {"delta_content", delta},
              {"chunk_seq", seq},     {"sender_id", "a_writer"}, {"sender_type", 2},
              {"created_at", kT0 + 5}};
}

// The end of a reply; `sender_type` left out, as the service may.
Json finish(const std::string& id, const std::string& text, const std::string& session = "s") {
  return Json{{"msg_id", id},
              {"session_id", session},
              {"final_content", text},
              {"sender_id", "a_writer"},
              {"created_at", kT0 + 5}};
}

// An empty session leaves the key out altogether, which makes the handler find the session by
// other means.
Json failure(const std::string& id, const std::string& error, const std::string& session = "s") {
  Json f{{"msg_id", id}, {"error_msg", error}, {"sender_id", "a_writer"}, {"created_at", kT0 + 5}};
  if (!session.empty()) f["session_id"] = session;
  return f;
}

} // namespace

// Each test function and data row starts from a fresh user database, harness and announcement
// list. Frames go in through the stream handlers, and the outcome is read from four places: the
// open message list, the database, StreamingTextStore and inserted_.
class ImStreamRepliesTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;
  // Insert announcements heard on the message bus since init(), in order of arrival.
  std::vector<LocalMessagesInserted> inserted_;
  yorb::im::LocalMessageSubscription listening_;

  // Valid only between init() and cleanup(), while h_ holds a harness.
  yorb::im::ImService& im() { return *h_->im; }
  yorb::im::ImMessageState& st() { return im().state().messages; }
  // Makes the session the open one and lets the list follow the bus. Tests that skip this call
  // exercise a reply arriving in a session that is not open.
  void openSession(const QString& id) {
    st().currentSessionId = id;
    im().subscribeMessageChangeBus();
  }
  // Gives -1 for a message that is not in the open list. While a reply streams its placeholder has
  // type 4; the finished message has type 1.
  qint64 typeInList(const QString& id) {
    const qsizetype row = im().openMessages().indexOfMsgId(id);
    return row < 0 ? -1 : im().openMessages().at(row).msgType;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    yorb::i18n::setTranslationTable({});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    // The text store is static, so it is tied to this harness's clock; flushes then happen when a
    // test advances the time.
    StreamingTextStore::setScheduler(h_->clock);
    inserted_.clear();
    listening_ = yorb::im::LocalMessageChangeBus::instance().listen(
        [this](const LocalMessageChange& change) {
          // The change is a variant; alternatives other than an insert are ignored here.
          if (const auto* i = std::get_if<LocalMessagesInserted>(&change)) inserted_.push_back(*i);
        });
    QVERIFY(storeSession(Json{{"session_id", "s"}, {"type", "private"}, {"updated_at", kT0}}));
  }
  // The order matters: im() needs the harness, so the bus subscriptions are cancelled before it is
  // destroyed. The scheduler is then taken back because the static store would otherwise outlive
  // the harness with its clock, and the user database is left last.
  void cleanup() {
    listening_.cancel();
    im().cancelMessageChangeSubscription();
    h_.reset();
    StreamingTextStore::setScheduler(nullptr);
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // Only the first chunk touches the list model. Later chunks grow the text in StreamingTextStore,
  // so the list does not have to refresh for each piece of text.
  void theFirstChunkShowsThePlaceholderLaterOnesOnlyTheText() {
    openSession(QStringLiteral("s"));
    QSignalSpy changed(&im().openMessages(), &yorb::im::MessageListModel::changed);
    QSignalSpy rows(&im().openMessages(), &QAbstractItemModel::rowsInserted);
    im().handleStreamChunk(chunk("m1", "Hel", 1));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(typeInList(QStringLiteral("m1")), qint64(4));
    QVERIFY(st().streamingMessageIds.contains(QStringLiteral("m1")));
    // Snapshot after the first chunk, whose insertion may itself have reported changes.
    const int before = int(changed.size());
    im().handleStreamChunk(chunk("m1", "lo", 2));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(int(changed.size()), before);
    QCOMPARE(im().openMessages().size(), 1);
    // The joined text, Hel plus lo, can be read at once, while the live value that views follow
    // catches up only after a flush interval.
    QCOMPARE(StreamingTextStore::textOf(QStringLiteral("m1")), QStringLiteral("Hello"));
    h_->clock->advance(StreamingTextStore::kFlushMs);
    QCOMPARE(StreamingTextStore::liveText(QStringLiteral("m1"))->value(), QStringLiteral("Hello"));
  }

  void chunksThatChangeNothing_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("empty delta") << "empty";
    QTest::newRow("no message id") << "noid";
    QTest::newRow("already an ordinary message") << "final";
    QTest::newRow("stopped by the user") << "stopped";
  }
  // Starts from a valid frame and breaks one condition per row, so a failure points at the guard
  // concerned. Beyond the list, no streaming id, placeholder or text may be left behind.
  void chunksThatChangeNothing() {
    QFETCH(QString, why);
    openSession(QStringLiteral("s"));
    Json frame = chunk("m2", "text", 1);
    if (why == u"empty") frame["delta_content"] = "";
    if (why == u"noid") frame.erase("msg_id");
    if (why == u"stopped") st().stoppedStreamIds.insert(QStringLiteral("m2"));
    // Puts a finished message with the same id in the list: a late chunk must not turn it back
    // into a placeholder.
    if (why == u"final") {
      MessageModel stored;
      stored.msgId = QStringLiteral("m2");
      stored.sessionId = QStringLiteral("s");
      stored.content = QStringLiteral("done");
      stored.createdAt = kT0;
      im().upsertCurrentMessage(stored);
    }
    // Taken after the setup above, so the stored message of that row is part of what must stay
    // unchanged.
    const auto before = im().openMessages().items();
    im().handleStreamChunk(frame);
    QVERIFY(st().streamingMessageIds.isEmpty());
    QVERIFY(st().placeholderIndex.isEmpty());
    QCOMPARE(im().openMessages().items(), before);
    QCOMPARE(StreamingTextStore::textOf(QStringLiteral("m2")), QString());
  }

  void aFinishedReplyIsStoredWithTheStreamedTextAndReplacesThePlaceholder() {
    openSession(QStringLiteral("s"));
    const QString streamed = QString(500, u'y');
    im().handleStreamChunk(chunk("m3", streamed.toStdString(), 0));
    // Fetched before the finish so that the test keeps a handle and can check the final value and
    // the closing after the store has let go of the message.
    const auto live = StreamingTextStore::liveText(QStringLiteral("m3"));
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m3", ""))));
    const Json row = storedMessage(QStringLiteral("m3"));
    // The finish frame brought no text of its own, so the 500 streamed characters are what gets
    // stored.
    QCOMPARE(QString::fromStdString(row.value("content", "")), streamed);
    QCOMPARE(row.value("status", ""), std::string("success"));
    QCOMPARE(row.value("msg_type", 0), 1);
    // The finish frame has no sender_type, yet the row carries 2, as the chunk did.
    QCOMPARE(row.value("sender_type", 0), 2);
    QCOMPARE(inserted_.size(), std::size_t(1));
    QCOMPARE(inserted_.front().msgIds, QStringList{"m3"});
    // The placeholder is swapped for the stored message through the event loop, hence the wait.
    // The list must still hold one row afterwards, showing a replacement and not an addition.
    QTRY_COMPARE_WITH_TIMEOUT(typeInList(QStringLiteral("m3")), qint64(1), 5000);
    QCOMPARE(im().openMessages().size(), 1);
    QVERIFY(!st().streamingMessageIds.contains(QStringLiteral("m3")));
    QVERIFY(!st().placeholderIndex.contains(QStringLiteral("m3")));
    QCOMPARE(live->value(), streamed);
    QVERIFY(live->isClosed());
    QCOMPARE(storedSession("s").value("last_message", ""), streamed.toStdString());
  }

  void aStoppedReplyIsStoredButNotAnnounced() {
    im().handleStreamChunk(chunk("m4", "partial", 1));
    // Marked only after the chunk, because a chunk for a stopped id is ignored and the reply would
    // then be unknown when it finishes.
    st().stoppedStreamIds.insert(QStringLiteral("m4"));
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m4", "the whole reply"))));
    QCOMPARE(storedMessage(QStringLiteral("m4")).value("content", ""),
             std::string("the whole reply"));
    QVERIFY(inserted_.empty());
    // The stopped reply is remembered by session and kept with its full text, while its id leaves
    // the set of stopped streams, so that set does not grow with finished replies.
    QCOMPARE(st().stoppedStreamIdBySession.value(QStringLiteral("s")), QStringLiteral("m4"));
    QCOMPARE(st().stoppedStreamMessages.value(QStringLiteral("m4")).content,
             QStringLiteral("the whole reply"));
    QVERIFY(!st().stoppedStreamIds.contains(QStringLiteral("m4")));
  }

  // No chunk came before, so neither a finish nor an error may create a message. The live text
  // must still be closed, since something may already be following it.
  void theEndOfAnUnknownReplyOnlyReleasesItsText() {
    const auto live = StreamingTextStore::liveText(QStringLiteral("m5"));
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m5", "late"))));
    QVERIFY(storedMessage(QStringLiteral("m5")).is_null());
    QVERIFY(live->isClosed());
    QVERIFY(awaitDone(im().handleStreamError(failure("m5", "late", ""))));
    QVERIFY(storedMessage(QStringLiteral("m5")).is_null());
    QVERIFY(inserted_.empty());
  }

  void aFailedReplyKeepsWhatWasStreamed_data() {
    QTest::addColumn<QString>("streamed");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("stored");
    QTest::newRow("streamed text") << "half an answer"
                                   << "s"
                                   << "half an answer";
    // With no text to keep, the error message becomes the content; in the other rows the streamed
    // text wins over it.
    QTest::newRow("nothing streamed") << ""
                                      << "s"
                                      << "model unavailable";
    // The failure frame carries no session here, so it has to be taken from the reply in the open
    // list.
    QTest::newRow("no session, in the open list") << "half"
                                                  << ""
                                                  << "half";
  }
  void aFailedReplyKeepsWhatWasStreamed() {
    QFETCH(QString, streamed);
    QFETCH(QString, session);
    QFETCH(QString, stored);
    openSession(QStringLiteral("s"));
    if (!streamed.isEmpty()) {
      im().handleStreamChunk(chunk("m6", streamed.toStdString(), 1));
    } else {
      // No chunk introduces the reply in this row, so its id is marked as streaming by hand; the
      // end of an unknown reply would store nothing.
      st().streamingMessageIds.insert(QStringLiteral("m6"));
    }
    // The last chunk has not reached the live text yet: it is kept all the same.
    const auto live = StreamingTextStore::liveText(QStringLiteral("m6"));
    QVERIFY(awaitDone(
        im().handleStreamError(failure("m6", "model unavailable", session.toStdString()))));
    const Json row = storedMessage(QStringLiteral("m6"));
    QCOMPARE(QString::fromStdString(row.value("content", "")), stored);
    QCOMPARE(row.value("status", ""), std::string("error"));
    // The failure frame never has a sender_type, and in the row without chunks no other frame had
    // one either, so the handler fills in 2 itself.
    QCOMPARE(row.value("sender_type", 0), 2);
    QCOMPARE(row.value("session_id", ""), std::string("s"));
    QCOMPARE(inserted_.size(), std::size_t(1));
    QCOMPARE(live->value(), stored);
    QVERIFY(live->isClosed());
  }

  // A final text that is such a notice discards the whole reply: the placeholder leaves the list,
  // and the text streamed before it is not stored in its place.
  void anAgentNoticeAtTheEndIsDropped() {
    openSession(QStringLiteral("s"));
    im().handleStreamChunk(chunk("m7", "thinking", 1));
    QVERIFY(awaitDone(im().handleStreamFinish(
        finish("m7", "Elevated is not available right now (tools.elevated)"))));
    QVERIFY(storedMessage(QStringLiteral("m7")).is_null());
    QCOMPARE(typeInList(QStringLiteral("m7")), qint64(-1));
    QVERIFY(inserted_.empty());
  }

  void aFinishedApprovalCardRaisesTheBannerOnlyWhereDue() {
    auto* banners = h_->registry.put(new yorb::cards::InAppNotificationService);
    const std::string card = "yorb://card/exec_approval?approval_id=a1&approval_slug=s"
                             "&command=make+deploy&host=h&allowed_decisions=allow,deny";
    im().handleStreamChunk(chunk("m8", "...", 1));
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m8", card))));
    QVERIFY(banners->current());
    // The banner shows the command taken from the card link, with the plus sign decoded to a
    // space.
    QCOMPARE(banners->current()->body, QStringLiteral("make deploy"));
    // Clears the first banner, so that the empty check at the end proves that neither of the next
    // two replies raised one.
    banners->dismiss();

    // A failed reply raises none, nor does a finished one in the open session.
    im().handleStreamChunk(chunk("m9", card, 1));
    QVERIFY(awaitDone(im().handleStreamError(failure("m9", "boom"))));
    openSession(QStringLiteral("s"));
    im().handleStreamChunk(chunk("m10", "...", 1));
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m10", card))));
    QVERIFY(!banners->current());
  }

  // Follows the preview of a session that is not open through its three steps: delayed at first,
  // written at once when it reaches its limit, removed when the reply ends.
  void theSessionListPreviewFollowsTheReply() {
    const QString text = QString(150, u'z');
    im().handleStreamChunk(chunk("m11", text.left(30).toStdString(), 1, "t"));
    // The first 30 characters wait for the timer and show up once 180 ms have passed.
    QVERIFY(!im().streamPreviewTexts().contains(QStringLiteral("t")));
    h_->clock->advance(180);
    QCOMPARE(im().streamPreviewTexts().value(QStringLiteral("t")), text.left(30));
    // Reaching 120 characters writes the preview at once, a last time.
    im().handleStreamChunk(chunk("m11", text.mid(30).toStdString(), 2, "t"));
    // The second chunk brings the total to 30 + 120 = 150 characters, cut to 120. The clock has
    // not moved since, so this write did not wait for the timer.
    QCOMPARE(im().streamPreviewTexts().value(QStringLiteral("t")), text.left(120));
    const qint64 revision = st().streamPreviewRevision.value();
    QVERIFY(awaitDone(im().handleStreamFinish(finish("m11", text.toStdString(), "t"))));
    QVERIFY(!im().streamPreviewTexts().contains(QStringLiteral("t")));
    // Removing the preview counts as one change, so the session list is told once to drop it.
    QCOMPARE(st().streamPreviewRevision.value(), revision + 1);
    QVERIFY(st().streamPreviewEntries.isEmpty());
  }
};

YORB_TEST(ImStreamRepliesTest)
#include "ImStreamRepliesTest.moc"
