// Deleted and revoked sessions: the marks and their preferences, the history-reset exchange after
// authentication and its pushed frames, revocation, and the common local removal.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::store::LocalDb;

namespace {

// The title is derived from the id, and the activity time is the same for each row.
Json row(const std::string& id, const std::string& type = "private") {
  return Json{{"session_id", id}, {"type", type}, {"title", id + " title"}, {"updated_at", kT0}};
}

} // namespace

class ImSessionLifecycleTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  // The listed ids, sorted.
  QStringList listed() {
    QStringList ids;
    for (const auto& s : im().sessionList().items())
      ids << s.sessionId;
    ids.sort();
    return ids;
  }
  // Gives three different results: null when the key is absent, a discarded value when the text is
  // not JSON, otherwise the parsed marks. The key is fixed to user 1001, whoever is signed in.
  Json storedMarks(const char* prefix) {
    const auto text = im().preferences()->getString(QString::fromLatin1(prefix) + "1001");
    if (!text) return nullptr;
    return Json::parse(text->toStdString(), nullptr, false);
  }
  // Two sessions with a message each, listed.
  void seedTwo() {
    QVERIFY(storeSession(row("s_a")));
    QVERIFY(storeSession(row("s_b", "group")));
    QVERIFY(storeMessages({message("101", "s_a", kT0, "a"), message("202", "s_b", kT0, "b")}));
    // Storing alone does not list anything; this load turns the two rows into list entries.
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QCOMPARE(listed().size(), 2);
  }
  void deliver(const char* cmd, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", 5}, {"payload", payload}});
    // Returns after the main lane has worked through the frame. What the handling starts beyond
    // that may end later, so some checks after a delivery retry.
    QVERIFY(h_->settleMainLane());
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    // The harness is not connected yet. Tests that need the socket connect themselves, which lets
    // others delete sessions offline.
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void offlineDeletionsAreAnnouncedAfterTheNextAuthentication() {
    seedTwo();
    QVERIFY(awaitDone(im().applySessionDeletion(QStringLiteral(" s_b "))));
    // Without moving the clock both deletions would get the same mark, and the comparison of markA
    // with markB would fail.
    h_->clock->advance(5);
    QVERIFY(awaitDone(im().applySessionDeletion(QStringLiteral("s_a"))));
    const qint64 markA = im().deletedSessionMarks().value(QStringLiteral("s_a"));
    const qint64 markB = im().deletedSessionMarks().value(QStringLiteral("s_b"));
    QVERIFY(markA > markB && markB > 0);
    // The marks are written to the preferences after the deletion itself returns, hence the retry.
    QTRY_COMPARE(storedMarks("deleted_sessions_"), (Json{{"s_a", markA}, {"s_b", markB}}));
    QVERIFY(listed().isEmpty());
    QVERIFY(storedSessionIds().isEmpty());
    QCOMPARE(storedMessageCount(QStringLiteral("s_b")), 0);
    // The receipt looked the newest message up before the deletion reached the store.
    QCOMPARE(im().state().sessions.pendingReadStates.value("s_b").lastReadMsgId,
             QStringLiteral("202"));

    QVERIFY(h_->connectAndAuthenticate());
    // Other frames are written during authentication as well, so only commands starting with
    // "session_history_" are compared. The query has to go out before the stored deletions are
    // announced.
    std::vector<std::string> order;
    for (const Json& f : h_->record().written) {
      const std::string cmd = f.value("cmd", "");
      if (cmd.rfind("session_history_", 0) == 0) order.push_back(cmd);
    }
    QCOMPARE(order, (std::vector<std::string>{"session_history_resets_query",
                                              "session_history_reset", "session_history_reset"}));
    const auto resets = h_->record().sent("session_history_reset");
    // s_a comes first although s_b was deleted earlier, so the announcements do not follow the
    // order of deletion.
    QCOMPARE(resets[0]["payload"], (Json{{"session_id", "s_a"}, {"deleted_at", markA}}));
    QCOMPARE(resets[1]["payload"], (Json{{"session_id", "s_b"}, {"deleted_at", markB}}));

    // While connected a deletion goes out at once.
    QVERIFY(storeSession(row("s_c")));
    // s_c is stored but not listed, and its deletion is announced all the same.
    QVERIFY(awaitDone(im().applySessionDeletion(QStringLiteral("s_c"))));
    QCOMPARE(h_->record().sent("session_history_reset").back()["payload"]["session_id"], "s_c");
  }

  void resetAnswersAndPushesApplyOnlyNewerMarks() {
    seedTwo();
    QVERIFY(storeSession(row("s_old")));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QVERIFY(h_->connectAndAuthenticate());
    // The mark is put straight into the state, so s_old stays listed and stored while already
    // marked. That makes it visible whether an equal mark removes it.
    im().state().sessions.deletedSessions.insert(QStringLiteral("s_old"), kT0 + 50);

    // One of the five entries may apply. The blank id, the mark of 0 and the plain text are
    // skipped, and kT0 + 50 is no newer than the known mark. The mark of s_b counts although it is
    // sent as text.
    deliver(
        "session_history_resets_query_ack",
        Json{{"resets", Json::array({Json{{"session_id", " "}, {"deleted_at", kT0}},
                                     Json{{"session_id", "s_a"}, {"deleted_at", 0}},
                                     Json{{"session_id", "s_old"}, {"deleted_at", kT0 + 50}},
                                     Json{{"session_id", "s_b"}, {"deleted_at", "1766300000999"}},
                                     "not a map"})}});
    QTRY_COMPARE(listed(), (QStringList{"s_a", "s_old"}));
    QCOMPARE(im().deletedSessionMarks().value("s_b"), 1766300000999);
    QVERIFY(!im().deletedSessionMarks().contains("s_a"));
    // s_old appears here although its mark was set in memory alone: saving writes the whole set of
    // marks, not just the new one.
    QTRY_COMPARE(storedMarks("deleted_sessions_"),
                 (Json{{"s_b", 1766300000999}, {"s_old", kT0 + 50}}));

    // A pushed reset with an equal mark removes again; an older one does nothing.
    deliver("session_history_reset_sync", Json{{"session_id", "s_old"}, {"deleted_at", kT0 + 49}});
    QCOMPARE(listed(), (QStringList{"s_a", "s_old"}));
    // Equal is enough for a pushed reset, unlike for the query's answer above, where the same mark
    // left s_old in the list.
    deliver("session_history_reset_sync", Json{{"session_id", "s_old"}, {"deleted_at", kT0 + 50}});
    QTRY_COMPARE(listed(), (QStringList{"s_a"}));
    QVERIFY(!storedSessionIds().contains("s_old"));
    // s_a has no mark yet, so any positive time applies to it.
    deliver("session_history_reset_sync", Json{{"session_id", "s_a"}, {"deleted_at", kT0 + 60}});
    QTRY_VERIFY(listed().isEmpty());
  }

  void resetAcknowledgements_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<bool>("markKept");
    QTest::addColumn<bool>("logged");
    QTest::newRow("success") << Json{{"session_id", "s_a"}, {"code", 0}} << true << false;
    QTest::newRow("no id") << Json{{"session_id", " "}, {"code", 4003}} << true << false;
    // The one case that drops the mark: a 4003 for a named session, here sent as text. The same
    // code with a blank id changes nothing, and another code is logged while the mark stays.
    QTest::newRow("no access") << Json{{"session_id", "s_a"}, {"code", "4003"}, {"msg", "gone"}}
                               << false << true;
    QTest::newRow("other") << Json{{"session_id", "s_a"}, {"code", 5000}} << true << true;
  }
  void resetAcknowledgements() {
    QFETCH(Json, payload);
    QFETCH(bool, markKept);
    QFETCH(bool, logged);
    QVERIFY(h_->connectAndAuthenticate());
    // s_a is neither stored nor listed in this test; the deletion still records its mark, which is
    // all the acknowledgement acts on.
    QVERIFY(awaitDone(im().applySessionDeletion(QStringLiteral("s_a"))));
    // Starts after the deletion, so only what the acknowledgement logs is counted.
    LogCapture log;
    deliver("session_history_reset_ack", payload);
    QCOMPARE(im().deletedSessionMarks().contains("s_a"), markKept);
    QCOMPARE(log.count(QStringLiteral("session_history_reset_ack failed sid=s_a code=")),
             logged ? 1 : 0);
    if (!markKept) {
      QVERIFY(log.count(QStringLiteral("code=4003 msg=gone")) == 1);
      // The last mark forgotten: the key is removed, not stored empty.
      QTRY_VERIFY(storedMarks("deleted_sessions_").is_null());
    }
  }

  void revokedSessionLeavesTheListButKeepsItsMessages() {
    seedTwo();
    QVERIFY(h_->connectAndAuthenticate());
    // The padded id must be trimmed to match s_b, and without a reason in the frame the removal is
    // recorded as "revoked".
    deliver("session_access_revoked", Json{{"session_id", " s_b "}});
    QTRY_COMPARE(listed(), (QStringList{"s_a"}));
    QCOMPARE(im().sessionRemovalReason("s_b"), QStringLiteral("revoked"));
    QCOMPARE(im().sessionRemovalRevisions().value("s_b"), 1);
    QVERIFY(!storedSessionIds().contains("s_b"));
    // This is the difference from a deletion, which takes the messages as well.
    QCOMPARE(storedMessageCount(QStringLiteral("s_b")), 1);
    QVERIFY(im().revokedSessionMarks().contains("s_b"));
    QTRY_VERIFY(storedMarks("revoked_sessions_").contains("s_b"));
    // The next reload does not list it again from its messages.
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QCOMPARE(listed(), (QStringList{"s_a"}));

    deliver("session_access_revoked", Json{{"session_id", "s_a"}, {"reason", " group_banned "}});
    QCOMPARE(im().sessionRemovalReason("s_a"), QStringLiteral("group_banned"));
  }

  void removingTheOpenSessionLeavesIt() {
    seedTwo();
    // Makes s_a the open session, so that its removal also has to clear the current id.
    im()._enterSessionImpl(QStringLiteral("s_a"));
    QCOMPARE(im().currentSessionId(), QStringLiteral("s_a"));
    QVERIFY(awaitDone(im().removeSessionLocally(QStringLiteral("s_a"), false)));
    QVERIFY(im().currentSessionId().isEmpty());
    QCOMPARE(listed(), (QStringList{"s_b"}));

    // A session that is not listed still loses its stored row and messages.
    QVERIFY(storeSession(row("s_hidden")));
    QVERIFY(storeMessages({message("303", "s_hidden", kT0, "h")}));
    QVERIFY(awaitDone(im().removeSessionLocally(QStringLiteral("s_hidden"), false)));
    QVERIFY(!storedSessionIds().contains("s_hidden"));
    QCOMPARE(storedMessageCount(QStringLiteral("s_hidden")), 0);
  }

  void marksFollowTheSignedInUser() {
    QVERIFY(awaitDone(im().applySessionDeletion(QStringLiteral("s_a"))));
    QTRY_VERIFY(!storedMarks("deleted_sessions_").is_null());
    // Clears the marks in memory but not the stored ones, as the last step of this test relies on.
    im().resetRuntimeState();
    QVERIFY(im().deletedSessionMarks().isEmpty());
    // The preference key contains the user id, so the second user must not see the marks of the
    // first.
    h_->auth->userId = QStringLiteral("1002");
    QVERIFY(awaitDone(im().loadDeletedSessions()));
    QVERIFY(im().deletedSessionMarks().isEmpty());
    im().resetRuntimeState();
    h_->auth->userId = QStringLiteral("1001");
    QVERIFY(awaitDone(im().loadDeletedSessions()));
    QVERIFY(im().deletedSessionMarks().contains("s_a"));
  }

  void unreadableStoredMarksAreLoggedAndIgnored() {
    // The revoked marks are not valid JSON and cost one log line. The deleted marks are valid JSON
    // with bad entries, which are dropped one by one.
    im().preferences()->setString(QStringLiteral("revoked_sessions_1001"), QStringLiteral("{oops"));
    im().preferences()->setString(QStringLiteral("deleted_sessions_1001"),
                                  QStringLiteral(R"({" s_x ":"7"," ":5,"s_y":0,"s_z":"no"})"));
    LogCapture log;
    QVERIFY(awaitDone(im().loadRevokedSessions()));
    QVERIFY(awaitDone(im().loadDeletedSessions()));
    QCOMPARE(log.count(QStringLiteral("Load revoked sessions failed: ")), 1);
    QVERIFY(im().revokedSessionMarks().isEmpty());
    // Only " s_x " survives, with its id trimmed and the text "7" read as 7. The blank id, the
    // mark of 0 and the text "no" are left out.
    QCOMPARE(im().deletedSessionMarks(), (QHash<QString, qint64>{{"s_x", 7}}));
  }
};

YORB_TEST(ImSessionLifecycleTest)
#include "ImSessionLifecycleTest.moc"
