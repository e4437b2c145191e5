/*
 * Runs the notification preferences service against a local development service and checks both
 * sides: the list the client holds and the requests the service recorded. init() starts the
 * service, signs a user in and hands the resulting HTTP binder and a user id callback to the
 * preferences object. Tests then script an answer with failNext or use the service's own data,
 * call load() or updatePref(), and read the outcome through keys(), puts() and the captured log. A
 * failed request shows up as an unchanged list and a log line, since load() itself still finishes.
 */
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/push/NotificationPrefsService.h"

#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::DevService;
using yorb::test::LogCapture;
using Json = nlohmann::json;

namespace {

// Builds a preference as it looks on the wire. The default channel matches the one the client
// fills in, so expected PUT bodies can be written without naming it.
Json pref(const char* key, bool enabled, Json channels = Json::array({"push"})) {
  return Json{{"event_key", key}, {"enabled", enabled}, {"channels", std::move(channels)}};
}

} // namespace

class NotificationPrefsServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<yorb::test::SignedInAuth> auth_;
  std::unique_ptr<NotificationPrefsService> prefs_;
  // Read through a callback at the time of use, so a test can sign the user out by changing it
  // after init().
  QString userId_;

  // The GET answers once with this list.
  void serveOnce(Json list) {
    // failNext serves here to script a success: status 200 with a complete body, limited to GET so
    // that a PUT does not use it up. A failing QVERIFY returns from this helper only; the calling
    // test would run on.
    QVERIFY(svc_->failNext("/notification-prefs",
                           Json{{"method", "GET"},
                                {"status", 200},
                                {"body", Json{{"code", 0}, {"msg", "ok"}, {"data", list}}}}));
  }
  QStringList keys() const {
    QStringList out;
    for (const NotificationPref& p : prefs_->prefs())
      out << p.eventKey;
    return out;
  }
  // The bodies of the recorded PUTs in recorded order. The GETs of load() share the path, so they
  // are filtered out by method.
  Json puts() const {
    Json out = Json::array();
    for (const Json& r : svc_->requests("/notification-prefs"))
      if (r.value("method", "") == "PUT") out.push_back(r.at("body"));
    return out;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<yorb::test::SignedInAuth>(*svc_, DevService::alice());
    QVERIFY(!auth_->gate.token.isEmpty());
    userId_ = DevService::alice().id;
    prefs_ = std::make_unique<NotificationPrefsService>();
    NotificationPrefsService::Session session;
    session.bindHttpClient = auth_->binder();
    // The lambda captures `this`, so the service asks for the field's present value and not for
    // the one at init().
    session.currentUserId = [this] { return userId_; };
    QVERIFY(yorb::test::finish(prefs_->init(std::move(session))));
  }
  // Takes things down in reverse order of construction: prefs_ uses the binder of auth_, and auth_
  // was built on *svc_.
  void cleanup() {
    prefs_.reset();
    auth_.reset();
    svc_.reset();
  }

  void readsAPreference_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("channels");
    QTest::newRow("no channels") << QByteArray("{\"event_key\":\"task_failed\",\"enabled\":true}")
                                 << "task_failed" << true << QStringList{"push"};
    QTest::newRow("empty channel list")
        << QByteArray("{\"event_key\":\"x\",\"enabled\":false,\"channels\":[]}") << "x" << false
        << QStringList{"push"};
    // " sms " is trimmed, "" is dropped and the number 7 is turned into the text "7".
    QTest::newRow("channels trimmed, blanks dropped")
        << QByteArray("{\"event_key\":\"x\",\"enabled\":true,\"channels\":[\" sms \",\"\",7]}")
        << "x" << true << QStringList{"sms", "7"};
    // The string "true" is not the boolean and reads as false; channels given as a plain string
    // instead of an array falls back to the default.
    QTest::newRow("enabled only for true")
        << QByteArray("{\"event_key\":\"x\",\"enabled\":\"true\",\"channels\":\"push\"}") << "x"
        << false << QStringList{"push"};
    QTest::newRow("no key") << QByteArray("{\"enabled\":1}") << "" << false << QStringList{"push"};
  }
  void readsAPreference() {
    QFETCH(QByteArray, json);
    const NotificationPref read = NotificationPref::fromJson(Json::parse(json.toStdString()));
    QTEST(read.eventKey, "key");
    QTEST(read.enabled, "enabled");
    QTEST(read.channels, "channels");
  }

  void callbackUrlDropsTrailingSlashes() {
    QCOMPARE(notificationCallbackUrl("http://h/v1//"),
             QStringLiteral("http://h/v1/notify-callback"));
    QCOMPARE(notificationCallbackUrl("http://h/v1"), QStringLiteral("http://h/v1/notify-callback"));
  }

  // Without a native side the start-up logs the failure once and goes on.
  void callbackWithoutNativeSideIsLogged() {
    LogCapture log;
    QVERIFY(yorb::test::finish(prefs_->setCallbackUrl()));
    QCOMPARE(log.count("[NotificationPrefsService][cacheCallbackConfig] "), 1);
  }

  // Unknown keys stay in the list, entries that are no objects are skipped, a preference without
  // channels goes back with "push"; one toggle is one PUT of exactly one preference, and the list
  // changes only once the service confirmed.
  void loadsAndSavesOnePreference() {
    // Four entries go in and three remain, because "junk" is no object; agent_question therefore
    // ends up at index 2, which the last check relies on.
    Json list = Json::array({pref("approval_requested", true), "junk", pref("future_event", true),
                             Json{{"event_key", "agent_question"}, {"enabled", true}}});
    serveOnce(list);
    QVERIFY(yorb::test::finish(prefs_->load()));
    QCOMPARE(keys(), (QStringList{"approval_requested", "future_event", "agent_question"}));
    QVERIFY(!prefs_->loading());

    // Created after load(), so the one signal counted below belongs to the update alone.
    QSignalSpy changed(prefs_.get(), &NotificationPrefsService::prefsChanged);
    const auto saved = yorb::test::finish(prefs_->updatePref("agent_question", false));
    // The outer optional tells whether the task finished, the inner bool whether the service
    // accepted the change.
    QVERIFY(saved && *saved);
    QCOMPARE(changed.size(), 1);
    const Json sent = puts();
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0], (Json{{"prefs", Json::array({pref("agent_question", false)})}}));
    QCOMPARE(prefs_->prefs().at(2).enabled, false);
  }

  // Asking for false still succeeds, but the PUT carries true and the entry stays enabled. The
  // check at index 0 relies on approval_requested coming first in the development service's list.
  void approvalIsAlwaysSentOn() {
    QVERIFY(yorb::test::finish(prefs_->load()));
    const auto saved = yorb::test::finish(prefs_->updatePref("approval_requested", false));
    QVERIFY(saved && *saved);
    QCOMPARE(puts().at(0).at("prefs").at(0).at("enabled"), Json(true));
    QVERIFY(prefs_->prefs().at(0).enabled);
  }

  void failuresKeepTheList_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::newRow("refused by the service") << 200 << 10003;
    QTest::newRow("server error") << 500 << 50001;
  }
  void failuresKeepTheList() {
    QFETCH(int, status);
    QFETCH(int, code);
    QVERIFY(yorb::test::finish(prefs_->load()));
    const QList<NotificationPref> before = prefs_->prefs();
    // A known, non-empty list is needed here; comparing two empty lists would prove nothing about
    // keeping it.
    QCOMPARE(before.size(), 7);

    // Capturing starts after the successful load, and each of the two failures below must add
    // exactly one line under its own method's tag.
    LogCapture log;
    QVERIFY(svc_->failNext("/notification-prefs", Json{{"status", status}, {"code", code}}));
    QVERIFY(yorb::test::finish(prefs_->load()));
    QCOMPARE(prefs_->prefs(), before);
    QVERIFY(!prefs_->loading());
    QCOMPARE(log.count("[NotificationPrefsService][load] "), 1);

    // Limited to PUT, so it is the save that fails; the earlier failure names no method and is
    // used up by the load.
    QVERIFY(svc_->failNext("/notification-prefs",
                           Json{{"method", "PUT"}, {"status", status}, {"code", code}}));
    const auto saved = yorb::test::finish(prefs_->updatePref("task_completed", false));
    QVERIFY(saved && !*saved);
    QCOMPARE(prefs_->prefs(), before);
    QCOMPARE(log.count("[NotificationPrefsService][updatePref] "), 1);
  }

  // A key missing from the loaded list gives false without any PUT, so the load has to come first
  // for the list to be known.
  void unknownEventSendsNothing() {
    QVERIFY(yorb::test::finish(prefs_->load()));
    const auto saved = yorb::test::finish(prefs_->updatePref("no_such_event", true));
    QVERIFY(saved && !*saved);
    QCOMPARE(puts().size(), std::size_t(0));
  }

  // Signed out, loading clears what an earlier user left and asks nothing.
  void signedOutClearsTheList() {
    QVERIFY(yorb::test::finish(prefs_->load()));
    QCOMPARE(prefs_->prefs().size(), 7);
    // An id made only of blanks counts as signed out.
    userId_ = QStringLiteral("  ");
    // Forgets the GET of the first load, so the zero below speaks for the second load alone.
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    QVERIFY(yorb::test::finish(prefs_->load()));
    QVERIFY(prefs_->prefs().isEmpty());
    QCOMPARE(svc_->requests("/notification-prefs").size(), std::size_t(0));
  }
};

YORB_TEST(NotificationPrefsServiceTest)
#include "NotificationPrefsServiceTest.moc"
