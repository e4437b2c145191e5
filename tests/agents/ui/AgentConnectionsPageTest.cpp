// The connection security page as a user meets it: a row's ban button asks first and, confirmed,
// turns into the already-banned text while the ban list gains the address; the ban list's button
// lifts it again; a cancelled question bans nothing; a row without an address has neither; the
// unsupported text for another agent type; and the screens.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentConnectionsController.h"
#include "agents/AgentService.h"
#include "agents/ui/AgentConnectionsPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <ctime>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// Entries are searched in the overlay's order and hidden ones are skipped, so a dialog that has
// been hidden no longer matches. Null also means that no overlay host exists yet, so callers can
// poll with QTRY_VERIFY.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

// alice owns c1 (an agent-API agent: a banned range, three recent connections) and r1 (a remote
// model agent).
QByteArray connectionsSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{
              {"id", "c1"},
              {"agent_name", "Claude on the studio"},
              {"provider_type", 3},
              {"ip_rules", Json::array({Json{{"id", "range"},
                                             {"rule_type", "ban"},
                                             {"ip_cidr", "203.0.113.0/24"},
                                             {"remark", "The old office range"}}})},
              {"connection_logs", Json::array({Json{{"client_type", "claude"},
                                                    {"client_ip", "198.51.100.7"},
                                                    {"ip_location", "Berlin, Germany"},
                                                    {"connected_at", "2026-12-28T06:40:00Z"}},
                                               Json{{"client_type", "claude"},
                                                    {"client_ip", "203.0.113.41"},
                                                    {"ip_location", "Lisbon, Portugal"},
                                                    {"geo_changed", true},
                                                    {"connected_at", "2026-12-27T21:05:00Z"},
                                                    {"disconnected_at", "2026-12-27T23:50:00Z"}},
                                               Json{{"client_ip", ""},
                                                    {"connected_at", "2026-12-27T12:00:00Z"},
                                                    {"disconnected_at", "2026-12-27T12:01:30Z"}}})},
              {"connection_log_history", 6}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

// The page arguments hold just an id and a name, the same name for either agent, so the provider
// type (3 for c1, 1 for r1) has to come from the service's data.
QVariantMap target(const char* id) {
  return QVariantMap{{QStringLiteral("agent_id"), QString::fromLatin1(id)},
                     {QStringLiteral("agent_name"), QStringLiteral("Claude on the studio")}};
}

} // namespace

class AgentConnectionsPageTest : public QObject {
  Q_OBJECT
private:
  // Each member depends on those above it: the page refers to the controller, which was given the
  // agent service, which is bound to the local service. Teardown therefore runs from the window
  // upwards.
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::AgentConnectionsController> c_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_ as its parent, so it is set to null whenever the window goes and is never
  // deleted here.
  agents::AgentConnectionsPage* page_ = nullptr;
  QStringList toasts_;

  // Can be called repeatedly within one test: it replaces the window and controller but keeps the
  // agent service, the local service and the collected toasts.
  bool open(const QVariant& arguments, QSize size = QSize(1280, 800)) {
    // The old page holds a reference to the old controller, so it must be gone before c_ is
    // replaced.
    window_.reset();
    page_ = nullptr;
    c_ = std::make_unique<agents::AgentConnectionsController>(agents_.get());
    c_->showToast = [this](QString text, bool) { toasts_ << text; };
    c_->closeWithResult = [](QVariant) {};
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The result is kept and waited for only after the window is exposed, so the page is built
    // before loading is known to have ended.
    auto starting = c_->initialize(arguments);
    page_ = new agents::AgentConnectionsPage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    if (!test::finish(starting)) return false;
    // Brings the page up to the loaded state before returning, so callers can check widgets at
    // once instead of polling.
    page_->rebuildNow();
    return true;
  }
  // Pending events run first so that a queued update is seen. isVisibleTo ignores scrolling, so a
  // row outside the viewport is still found, while an explicitly hidden one is not.
  template <class T = QWidget> T* onPage(const QString& name) const {
    QCoreApplication::processEvents();
    for (T* w : page_->findChildren<T*>(name))
      if (w->isVisibleTo(page_)) return w;
    return nullptr;
  }
  // Like onPage, but scrolls the widget into view with a 40 pixel vertical margin, because a
  // user's click needs it on screen. The second event run lets the scroll take effect.
  QWidget* shown(const QString& name) const {
    QWidget* w = onPage(name);
    if (!w) return nullptr;
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("agent-conn-scroll"));
    QCoreApplication::processEvents();
    scroll->ensureWidgetVisible(w, 0, 40);
    QCoreApplication::processEvents();
    return w;
  }
  // Limits the search to one card, since names such as agent-conn-online do not carry a row
  // number. Null can mean a missing card as well as a missing child.
  QWidget* inCard(const QString& card, const QString& name) const {
    QWidget* box = onPage(card);
    return box ? box->findChild<QWidget*>(name) : nullptr;
  }

private Q_SLOTS:
  void initTestCase() {
    // The expected times below are written in Berlin time, so the zone must not depend on the
    // machine; tzset makes the C library read the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }
  void init() {
    // With an empty table, texts appear as their keys, which the comparisons below rely on.
    i18n::setTranslationTable({});
    toasts_.clear();
    // A fresh service for each test keeps bans made in one from showing up in another.
    env_ = std::make_unique<test::SignedInService>(connectionsSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  void banFromARowAndLiftIt() {
    QVERIFY(open(target("c1")));
    // The open connection, its place and its time in local time.
    QVERIFY(inCard(QStringLiteral("agent-conn-log-0"), QStringLiteral("agent-conn-online")));
    QVERIFY(inCard(QStringLiteral("agent-conn-log-1"), QStringLiteral("agent-conn-offline")));
    QVERIFY(inCard(QStringLiteral("agent-conn-log-1"), QStringLiteral("agent-conn-geo-changed")));
    // Berlin is one hour ahead of UTC in December: 21:05Z becomes 22:05, and 23:50Z becomes 00:50
    // on the next day.
    auto* time = inCard(QStringLiteral("agent-conn-log-1"), QStringLiteral("agent-conn-time"));
    QVERIFY(time->findChild<QLabel*>()->text() ==
            QStringLiteral("2026-12-27 22:05 → 2026-12-28 00:50"));
    // Inside the banned range, yet not banned itself; the row without an address offers nothing.
    QVERIFY(onPage(QStringLiteral("agent-conn-ban-1")));
    QVERIFY(!inCard(QStringLiteral("agent-conn-log-2"), QStringLiteral("agent-conn-ban-2")));
    QVERIFY(
        !inCard(QStringLiteral("agent-conn-log-2"), QStringLiteral("agent-conn-already-banned")));

    // Cancelled: nothing is sent.
    env_->clearRequests();
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-conn-ban-0"))));
    QWidget* cancel = nullptr;
    QTRY_VERIFY((cancel = onOverlay(QStringLiteral("cancelButton"))) &&
                test::pointerReaches(cancel));
    QVERIFY(test::clickAsUser(cancel));
    // The question has to be gone before the request check and before the next click on the row
    // beneath it.
    QTRY_VERIFY(!onOverlay(QStringLiteral("cancelButton")));
    QVERIFY(env_->requests(QStringLiteral("/agents/c1/ip-rules")).empty());

    // Confirmed: the row shows the address banned and the ban list holds it.
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-conn-ban-0"))));
    QWidget* confirm = nullptr;
    QTRY_VERIFY((confirm = onOverlay(QStringLiteral("confirmButton"))) &&
                test::pointerReaches(confirm));
    QCOMPARE(static_cast<QPushButton*>(confirm)->text(), QStringLiteral("ai_agent_conn_ban"));
    QVERIFY(test::clickAsUser(confirm));
    QTRY_VERIFY(
        inCard(QStringLiteral("agent-conn-log-0"), QStringLiteral("agent-conn-already-banned")));
    // Comparing the whole list also proves that the cancelled question showed no toast.
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_conn_ban_success")});
    // The seeded range plus the new ban; the new rule is expected last, and its id names the lift
    // button.
    QCOMPARE(c_->banRules().size(), 2);
    const QString ruleId = c_->banRules().last().id;

    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-conn-unban-") + ruleId)));
    QTRY_VERIFY(onPage(QStringLiteral("agent-conn-ban-0")));
    QCOMPARE(toasts_.last(), QStringLiteral("ai_agent_conn_unban_success"));
    // Only the new rule was lifted; the seeded range is still there.
    QCOMPARE(c_->banRules().size(), 1);
  }

  void otherAgentTypesAreUnsupported() {
    QVERIFY(open(target("r1")));
    QVERIFY(onPage(QStringLiteral("agent-conn-unsupported")));
    QVERIFY(!onPage(QStringLiteral("agent-conn-header")));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // Opened anew after the look is applied, so page and controller are built under it for
        // both widths.
        QVERIFY(open(target("c1"), size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-conn-security"), look),
                                  size, look.dark)
                     .isEmpty());
      }
    }
  }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
YORB_TEST(AgentConnectionsPageTest)
#include "AgentConnectionsPageTest.moc"
