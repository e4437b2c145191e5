// The whole road of missed messages against the local service stand-in: the socket drops, bob's
// messages, an edit and a revoke reach alice's inbox while she is away, the client reconnects and
// authenticates, runs its post-auth steps, pulls from its cursor page by page, and ends with the
// store, the session list, the open session's window and the stored cursor in agreement.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::store::LocalDb;

namespace {

Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

} // namespace

class ImPullSyncDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  [[nodiscard]] bool waitUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // The service's next push into alice's inbox from bob; its message id.
  QString pushFromBob(const char* cmd, const Json& message) {
    const auto reply = svc_->request("POST", QStringLiteral("/_control/messages/push"),
                                     Json{{"user_id", "1001"}, {"cmd", cmd}, {"message", message}});
    const Json& data = reply.data();
    if (!data.is_object() || data.value("delivered", -1) != 0) return {};
    return QString::fromStdString(data.value("msg_id", std::string()));
  }
  // The commands alice's sockets sent, in order, from the `from`-th frame on.
  QStringList commandsSince(std::size_t from) const {
    QStringList out;
    const Json frames = svc_->receivedFrames();
    for (std::size_t i = from; i < frames.size(); ++i)
      out << QString::fromStdString(frames[i]["frame"].value("cmd", ""));
    return out;
  }
  QStringList pullsSince(std::size_t from) const {
    QStringList out;
    const Json frames = svc_->receivedFrames();
    for (std::size_t i = from; i < frames.size(); ++i)
      if (frames[i]["frame"].value("cmd", "") == "pull_sync")
        out << QString::fromStdString(frames[i]["frame"]["payload"].value("last_inbox_seq", ""));
    return out;
  }
  QStringList openWindow() const {
    QStringList out;
    for (const auto& m : im_->openMessages().items())
      out << m.msgId + u'=' + m.content;
    return out;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    // Each run from an empty store, whose cursor starts at the service's newest number.
    const auto switched = awaitTask(LocalDb::switchUser(QStringLiteral("1001")));
    const auto emptied = awaitTask(LocalDb::recreateSchema());
    QVERIFY(switched && switched->ok() && emptied && emptied->ok());
    awaitTask(LocalDb::switchUser(std::nullopt));
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    chat_.addSessionService();
    im_ = chat_.putChatService();
  }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
  }

  // Pages of four (the revoke comes pages after its message) or one page holding both: the
  // revoked message is neither stored nor shown either way.
  void messagesMissedWhileAwayArriveThroughPulledPages_data() {
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QList<int>>("pulledFrom"); // after the cursor
    QTest::newRow("three pages") << 4 << QList<int>{0, 4, 8};
    QTest::newRow("one page") << 20 << QList<int>{0};
  }
  void messagesMissedWhileAwayArriveThroughPulledPages() {
    QFETCH(int, pageSize);
    QFETCH(QList<int>, pulledFrom);
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    im_->reconnectIfConfigured();
    QVERIFY(waitUntil([this] { return im_->isAuthenticated(); }));
    QVERIFY(
        waitUntil([this] { return im_->findSession(QStringLiteral("s_alice_bob")).has_value(); }));
    // A fresh store starts at the service's newest number.
    const qint64 base = DevService::alice().latestInboxSeq;
    QVERIFY(waitUntil([&] { return im_->inboxSeqCursor() == base; }));
    // The open session's window listens to the store's changes.
    im_->state().messages.currentSessionId = QStringLiteral("s_alice_bob");
    im_->subscribeMessageChangeBus();
    QCOMPARE(svc_->request("POST", QStringLiteral("/_control/messages/pull"),
                           Json{{"page_size", pageSize},
                                {"unread_snapshot", {{"s_team", 4}, {"s_alice_bob", 2}}}})
                 .status,
             200);

    QCOMPARE(svc_->dropSockets(DevService::alice().id), 1);
    QVERIFY(waitUntil([this] { return !im_->isConnected(); }));
    const std::size_t framesBefore = svc_->receivedFrames().size();

    // While alice is away: four messages in each of two sessions, an edit and a revoke.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 60000;
    QStringList ids;
    for (int i = 0; i < 8; ++i) {
      const bool team = i % 2 == 1;
      const Json message{{"session_id", team ? "s_team" : "s_alice_bob"},
                         {"session_type", team ? 2 : 1},
                         {"sender_id", "1002"},
                         {"sender_type", 1},
                         {"msg_type", 1},
                         {"content", "missed " + std::to_string(i)},
                         {"created_at", t0 + i * 1000}};
      ids << pushFromBob("push_msg", message);
      QVERIFY(!ids.last().isEmpty());
    }
    QVERIFY(!pushFromBob("push_edit", Json{{"msg_id", ids[5].toStdString()},
                                           {"session_id", "s_team"},
                                           {"session_type", 2},
                                           {"sender_id", "1002"},
                                           {"sender_type", 1},
                                           {"content", "missed 5, edited"},
                                           {"created_at", t0 + 5000}})
                 .isEmpty());
    QVERIFY(!pushFromBob("push_revoke",
                         Json{{"msg_id", ids[2].toStdString()}, {"session_id", "s_alice_bob"}})
                 .isEmpty());

    // The reconnect is due after at most 1.7 s.
    clock_->advance(2000);
    QVERIFY(waitUntil([this] { return im_->isAuthenticated(); }));
    QVERIFY(waitUntil([&] { return im_->inboxSeqCursor() == base + 10; }));

    // Each page asked for from where the previous one ended.
    QStringList expectedPulls;
    for (const int after : pulledFrom)
      expectedPulls << QString::number(base + after);
    QVERIFY(waitUntil([&] { return pullsSince(framesBefore).size() == expectedPulls.size(); }));
    QCOMPARE(pullsSince(framesBefore), expectedPulls);
    // auth first, then the post-auth steps in their order: the application state, the pull from
    // the cursor, the friend sync and the open session's presence.
    const QStringList commands = commandsSince(framesBefore);
    const auto at = [&commands](const char* cmd) { return commands.indexOf(QLatin1String(cmd)); };
    QCOMPARE(at("auth"), 0);
    QVERIFY2(at("app_state_set") > 0 && at("app_state_set") < at("pull_sync") &&
                 at("pull_sync") < at("friend_sync") &&
                 at("friend_sync") < at("session_activity_list"),
             qPrintable(commands.join(u' ')));

    // The store holds every message but the revoked one, the edit applied.
    for (int i = 0; i < 8; ++i) {
      const Json row = storedMessage(ids[i]);
      if (i == 2) {
        QVERIFY(row.is_null());
        continue;
      }
      QCOMPARE(row.value("content", ""),
               i == 5 ? std::string("missed 5, edited") : "missed " + std::to_string(i));
      QCOMPARE(row.value("created_at", qint64(0)), t0 + i * 1000);
    }
    // The open window shows its session's messages in order, without the revoked one.
    const QStringList window{ids[0] + QStringLiteral("=missed 0"),
                             ids[4] + QStringLiteral("=missed 4"),
                             ids[6] + QStringLiteral("=missed 6")};
    QVERIFY(waitUntil([&] { return openWindow() == window; }));
    // The list: the snapshot's count for the closed session, none for the open one, and the
    // newest text of each.
    // The session can be listed (by the list's own sync) before the last page's snapshot lands.
    QVERIFY(waitUntil([this] {
      const auto listed = im_->findSession(QStringLiteral("s_team"));
      return listed && listed->unreadCount == 4;
    }));
    const auto team = im_->findSession(QStringLiteral("s_team"));
    QCOMPARE(team->lastMessage, QStringLiteral("missed 7"));
    QCOMPARE(team->type, QStringLiteral("group"));
    const auto open = im_->findSession(QStringLiteral("s_alice_bob"));
    QCOMPARE(open->unreadCount, qint64(0));
    QCOMPARE(open->lastMessage, QStringLiteral("missed 6"));
    // The cursor is stored for the next start.
    const auto prefs = yorb::core::Preferences::openFile(chat_.preferencesFile()).store;
    QVERIFY(prefs);
    QCOMPARE(prefs->getInt(QStringLiteral("inbox_seq_cursor_1001")), std::optional(base + 10));
  }
  // Messages that reached the inbox before the first sign-in on this computer: the sign-in names
  // the newest, so the empty store starts there and the session list alone counts them as unread,
  // once (pulling them as well counted each twice).
  void messagesFromBeforeTheFirstSignInCountOnce() {
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 60000;
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
      ids << pushFromBob("push_msg", Json{{"session_id", "s_alice_bob"},
                                          {"session_type", 1},
                                          {"sender_id", "1002"},
                                          {"sender_type", 1},
                                          {"msg_type", 1},
                                          {"content", "before " + std::to_string(i)},
                                          {"created_at", t0 + i * 1000}});
      QVERIFY(!ids.last().isEmpty());
    }
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    im_->reconnectIfConfigured();
    QVERIFY(waitUntil([this] { return im_->isAuthenticated(); }));
    const qint64 base = DevService::alice().latestInboxSeq;
    QVERIFY(waitUntil([&] { return !pullsSince(0).isEmpty(); }));
    QCOMPARE(pullsSince(0).first(), QString::number(base + 3));
    QCOMPARE(im_->inboxSeqCursor(), base + 3);
    QVERIFY(waitUntil([this] {
      const auto listed = im_->findSession(QStringLiteral("s_alice_bob"));
      return listed && listed->unreadCount == 3;
    }));
    for (const QString& id : ids)
      QVERIFY(storedMessage(id).is_null());
  }
};

YORB_TEST(ImPullSyncDevServiceTest)
#include "ImPullSyncDevServiceTest.moc"
