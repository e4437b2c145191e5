// "Mark as read" against the local service stand-in: the service's own count must clear also for
// sessions whose messages this device never opened, or the next list read brings it back.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImService;

namespace {

Json fromBob(const char* id, const char* session, qint64 at) {
  return Json{
      {"msg_id", id},  {"session_id", session}, {"sender_id", "1002"},     {"sender_type", 1},
      {"msg_type", 1}, {"content", "news"},     {"extra", Json::object()}, {"created_at", at}};
}

// Two threads with bob that alice never opened: one with messages at the service, one empty.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account.value("id", "") != "1001") continue;
    const auto thread = [](const char* id, qint64 unread, Json messages) {
      return Json{{"session_id", id},
                  {"title", id},
                  {"type", "private"},
                  {"peer_id", "1002"},
                  {"peer_type", 1},
                  {"peer_nickname", "bob"},
                  {"updated_at", 1766300000000},
                  {"unread_count", unread},
                  {"last_message", "news"},
                  {"messages", std::move(messages)}};
    };
    account["sessions"].push_back(
        thread("s_notes", 3,
               Json::array({fromBob("700001", "s_notes", 1766290000000),
                            fromBob("700002", "s_notes", 1766295000000),
                            fromBob("700009", "s_notes", 1766299000000)})));
    account["sessions"].push_back(thread("s_quiet", 1, Json::array()));
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class ImMarkReadDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  ImService* im_ = nullptr;
  yorb::im::SessionService* sessions_ = nullptr;

  // The service's unread count of the session as its list reads now; -1 when not listed.
  qint64 serviceUnread(const QString& sessionId) {
    const auto page = awaitTask(yorb::im::SessionApi(*sessions_).listSessions(40, 0));
    if (!page) return -1;
    for (const auto& s : page->items)
      if (s.sessionId == sessionId) return s.unread;
    return -1;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    sessions_ = chat_.addSessionService();
    im_ = chat_.putChatService();
    QVERIFY(chat_.signInAndConnect());
  }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
  }

  void markReadClearsTheServiceCountOfAnUnopenedSession() {
    QCOMPARE(serviceUnread(QStringLiteral("s_notes")), 3);
    im_->markSessionRead(QStringLiteral("s_quiet"));
    im_->markSessionRead(QStringLiteral("s_notes"));
    QTRY_COMPARE_WITH_TIMEOUT(svc_->receivedFrames(QStringLiteral("session_read")).size(),
                              size_t(1), 10000);
    QCOMPARE(svc_->receivedFrames(QStringLiteral("session_read")).at(0)["frame"]["payload"],
             Json({{"session_id", "s_notes"}, {"last_read_msg_id", "700009"}}));
    QTRY_VERIFY_WITH_TIMEOUT(im_->state().sessions.pendingReadStates.isEmpty(), 10000);
    QCOMPARE(serviceUnread(QStringLiteral("s_notes")), 0);
    // A session without any message has no id to report: none is made up.
    QTRY_COMPARE_WITH_TIMEOUT(svc_->requests(QStringLiteral("/messages/history")).size(), size_t(2),
                              10000);
    QCOMPARE(svc_->receivedFrames(QStringLiteral("session_read")).size(), size_t(1));
  }

  void openingASessionAsksTheServiceNothing() {
    // Leaving or opening reports what the device holds; only the explicit mark asks the service.
    im_->clearSessionUnread(QStringLiteral("s_notes"));
    QVERIFY(awaitDone(im_->reportSessionRead(QStringLiteral("s_notes"))));
    QCOMPARE(svc_->requests(QStringLiteral("/messages/history")).size(), size_t(0));
    QCOMPARE(svc_->receivedFrames(QStringLiteral("session_read")).size(), size_t(0));
  }
};

YORB_TEST(ImMarkReadDevServiceTest)
#include "ImMarkReadDevServiceTest.moc"
