// The unread mention tracker: one search per session state, only the newest state's answer
// counts, reads clear without a search, failures retry, no user clears everything.
#include "ConversationListTestSupport.h"
#include "SessionTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "conversations/UnreadMentionTracker.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

#include <memory>
#include <vector>

using namespace yorb;
using conversations::UnreadMentionTracker;
using im::SessionModel;
using MentionSet = QSet<QString>;
using MentionOutcome = core::Outcome<MentionSet>;

namespace {

SessionModel session(const char* id, qint64 unread, qint64 lastMessageTime = 20,
                     qint64 updatedAt = 10) {
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.unreadCount = unread;
  s.lastMessageTime = lastMessageTime;
  s.updatedAt = updatedAt;
  return s;
}

// A resolver whose answers the test gives, one search at a time.
struct ScriptedSearches {
  struct Call {
    QMap<QString, qint64> counts;
    QString userId;
  };
  std::vector<Call> calls;
  test::PendingAnswers<MentionOutcome> answers;

  UnreadMentionTracker::Resolver resolver() {
    return [this](QMap<QString, qint64> counts, QString userId) {
      calls.push_back({std::move(counts), std::move(userId)});
      return answers.next();
    };
  }
  void answer(std::size_t index, MentionOutcome outcome) {
    answers.answer(index, std::move(outcome));
  }
};

} // namespace

class UnreadMentionTrackerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScriptedSearches> searches_;
  QString user_ = QStringLiteral("u");
  int changes_ = 0;
  std::unique_ptr<UnreadMentionTracker> tracker_;

private Q_SLOTS:
  void init() {
    searches_ = std::make_unique<ScriptedSearches>();
    user_ = QStringLiteral("u");
    changes_ = 0;
    tracker_ = std::make_unique<UnreadMentionTracker>(
        [this] { return user_; }, searches_->resolver(), [this] { ++changes_; });
  }
  void cleanup() {
    tracker_.reset();
    searches_.reset();
  }

  void signatureJoinsUserCountAndTimes() {
    QCOMPARE(UnreadMentionTracker::signatureOf(QStringLiteral("u"), session("s", 3, 20, 10)),
             QStringLiteral("u|3|20|10"));
  }

  // The same state twice searches once; the answer sets the flag and asks for a rebuild.
  void oneSearchPerState() {
    tracker_->update({session(" s1 ", 3)});
    tracker_->update({session("s1", 3)});
    QCOMPARE(searches_->calls.size(), std::size_t(1));
    QCOMPARE(searches_->calls[0].counts, (QMap<QString, qint64>{{QStringLiteral("s1"), 3}}));
    QCOMPARE(searches_->calls[0].userId, QStringLiteral("u"));
    searches_->answer(0, MentionOutcome::success({QStringLiteral("s1")}));
    QVERIFY(tracker_->hasMention(QStringLiteral(" s1 ")));
    QCOMPARE(changes_, 1);
    // Resolved: the same state again asks nothing.
    tracker_->update({session("s1", 3)});
    QCOMPARE(searches_->calls.size(), std::size_t(1));
  }

  // A new state while a search runs starts a second one; only the newer answer counts, in
  // whichever order they come.
  void onlyTheNewestStateCounts_data() {
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answer first") << true;
    QTest::newRow("newer answer first") << false;
  }
  void onlyTheNewestStateCounts() {
    QFETCH(bool, olderFirst);
    tracker_->update({session("s1", 3)});
    tracker_->update({session("s1", 4, 30)});
    QCOMPARE(searches_->calls.size(), std::size_t(2));
    const MentionOutcome older = MentionOutcome::success({QStringLiteral("s1")});
    const MentionOutcome newer = MentionOutcome::success({});
    if (olderFirst) {
      searches_->answer(0, older);
      QVERIFY(!tracker_->hasMention(QStringLiteral("s1")));
      searches_->answer(1, newer);
    } else {
      searches_->answer(1, newer);
      searches_->answer(0, older);
    }
    QVERIFY(!tracker_->hasMention(QStringLiteral("s1")));
  }

  // Marking the session read drops the flag at the next update without a search.
  void readClearsWithoutSearch() {
    tracker_->update({session("s1", 2)});
    searches_->answer(0, MentionOutcome::success({QStringLiteral("s1")}));
    QVERIFY(tracker_->hasMention(QStringLiteral("s1")));
    tracker_->update({session("s1", 0, 40)});
    QVERIFY(!tracker_->hasMention(QStringLiteral("s1")));
    tracker_->update({session("s2", 0), session("s1", 0, 40)});
    QCOMPARE(searches_->calls.size(), std::size_t(1));
  }

  // A failed search is logged and the next update searches the same state again, also for a
  // session that holds the flag of an older state.
  void failureRetriesOnNextUpdate_data() {
    QTest::addColumn<bool>("flaggedBefore");
    QTest::newRow("never resolved") << false;
    QTest::newRow("flag of an older state") << true;
  }
  void failureRetriesOnNextUpdate() {
    QFETCH(bool, flaggedBefore);
    std::size_t next = 0;
    if (flaggedBefore) {
      tracker_->update({session("s1", 1)});
      searches_->answer(next++, MentionOutcome::success({}));
    }
    test::LogCapture log;
    tracker_->update({session("s1", 2, 50)});
    searches_->answer(next++, MentionOutcome::failure(QStringLiteral("disk I/O error")));
    QCOMPARE(log.count(QStringLiteral("Resolve unread mentions failed: disk I/O error")), 1);
    QVERIFY(!tracker_->hasMention(QStringLiteral("s1")));
    tracker_->update({session("s1", 2, 50)});
    QCOMPARE(searches_->calls.size(), next + 1);
    searches_->answer(next, MentionOutcome::success({QStringLiteral("s1")}));
    QVERIFY(tracker_->hasMention(QStringLiteral("s1")));
  }

  // Without a user everything is dropped and nothing is searched; a session that leaves the
  // list is forgotten.
  void noUserOrGoneSessionForgets() {
    tracker_->update({session("s1", 1), session("s2", 1)});
    searches_->answer(0, MentionOutcome::success({QStringLiteral("s1"), QStringLiteral("s2")}));
    tracker_->update({session("s2", 1)});
    QVERIFY(!tracker_->hasMention(QStringLiteral("s1")));
    QVERIFY(tracker_->hasMention(QStringLiteral("s2")));
    user_ = QStringLiteral("  ");
    tracker_->update({session("s2", 1)});
    QVERIFY(!tracker_->hasMention(QStringLiteral("s2")));
    QCOMPARE(searches_->calls.size(), std::size_t(1));
  }
};

// Over the real store: only as many of the newest incoming messages as are unread are read.
class UnreadMentionStoreTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  static nlohmann::json mentioning(const std::string& id, qint64 createdAt,
                                   const nlohmann::json& mentioned) {
    nlohmann::json row = test::message(id, "s1", createdAt, "hi");
    row["extra"] = {{"mention_user_ids", mentioned}};
    return row;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(test::prepareLocalDb(home_)); }
  void cleanupTestCase() { test::awaitTask(store::LocalDb::switchUser(std::nullopt)); }

  void newerMentionTurnsFlagOn() {
    QVERIFY(test::freshUserDatabase(QStringLiteral("1001")));
    // An old mention lies beyond the three unread messages.
    QVERIFY(test::storeMessages({mentioning("1", 100, {"1001"}), mentioning("2", 200, {"7"}),
                                 test::message("3", "s1", 300, "a"),
                                 test::message("4", "s1", 400, "b")}));
    int changes = 0;
    UnreadMentionTracker tracker([] { return QStringLiteral("1001"); },
                                 [](QMap<QString, qint64> counts, QString userId) {
                                   return store::LocalDb::findSessionsWithUnreadMentions(
                                       std::move(counts), std::move(userId));
                                 },
                                 [&changes] { ++changes; });
    tracker.update({session("s1", 3, 400)});
    QTRY_COMPARE_WITH_TIMEOUT(changes, 1, 5000);
    QVERIFY(!tracker.hasMention(QStringLiteral("s1")));
    QVERIFY(test::storeMessages({mentioning("5", 500, {" 1001 "})}));
    tracker.update({session("s1", 4, 500)});
    QTRY_COMPARE_WITH_TIMEOUT(changes, 2, 5000);
    QVERIFY(tracker.hasMention(QStringLiteral("s1")));
  }
};

YORB_TEST(UnreadMentionTrackerTest)
YORB_TEST(UnreadMentionStoreTest)
#include "UnreadMentionTrackerTest.moc"
