// The scopes page as a user meets it: one row per offered scope (a repeat and a blank dropped)
// and the granted scope no longer offered last, rows ticked and unticked by a press, select all
// and save pressed, which sends the selection and closes with true; the unsupported text without
// a save bar for another agent type; and the screens.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentScopesController.h"
#include "agents/AgentService.h"
#include "agents/ui/AgentScopesPage.h"
#include "core/i18n/Translations.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// Replaces the agents of account 1001 in the default seed and leaves the other accounts alone. s1
// offers nine entries: " session.send " repeats the first one once trimmed and "" is blank, which
// leaves seven. It was also granted files.legacy_read, which is not offered, so the page is
// expected to show eight rows. r1 differs by its provider type and has no scopes.
QByteArray scopesSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "s1"},
               {"agent_name", "Claude on the studio"},
               {"provider_type", 3},
               {"available_scopes",
                Json::array({"session.send", "session.search", " session.send ", "",
                             "contact.search", "media.upload", "agent.task.query",
                             "conversation.audit.read", "calendar.read"})},
               {"scopes", Json::array({"session.send", "files.legacy_read"})}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

// Carries the id and a name but no provider type, so what makes r1 unsupported has to come from
// the loaded agent. The name is the same for both ids.
QVariantMap target(const char* id) {
  return QVariantMap{{QStringLiteral("agent_id"), QString::fromLatin1(id)},
                     {QStringLiteral("agent_name"), QStringLiteral("Claude on the studio")}};
}

} // namespace

class AgentScopesPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::AgentScopesController> c_;
  std::unique_ptr<QWidget> window_;
  agents::AgentScopesPage* page_ = nullptr;
  // What the controller closed the page with, in order. An empty list means that the page has not
  // asked to close.
  QList<QVariant> results_;

  // Shows the page for the arguments and returns true once loading has ended. The old window is
  // destroyed before its controller is replaced, because the page holds that controller by
  // reference. A window that is not exposed or a load that does not finish gives false.
  bool open(const QVariant& arguments, QSize size = QSize(1280, 800)) {
    window_.reset();
    page_ = nullptr;
    c_ = std::make_unique<agents::AgentScopesController>(agents_.get());
    c_->showToast = [](QString, bool) {};
    c_->closeWithResult = [this](QVariant result) { results_ << result; };
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The task is kept so that it can be waited for once the window is up. The page is built in
    // between and so may first see the controller while it loads.
    auto starting = c_->initialize(arguments);
    page_ = new agents::AgentScopesPage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    if (!test::finish(starting)) return false;
    // Brings the rows up to date at once, so a test can look for them right after open() returns.
    page_->rebuildNow();
    return true;
  }
  // Scrolls a row into view, since a press needs it on screen. Events are processed before, so the
  // layout has settled and the position is right, and again after, so the scroll has taken effect.
  // Null is passed through.
  QWidget* shown(QWidget* w) const {
    if (!w) return nullptr;
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("agent-scope-scroll"));
    QCoreApplication::processEvents();
    scroll->ensureWidgetVisible(w, 0, 40);
    QCoreApplication::processEvents();
    return w;
  }
  QWidget* named(const QString& name) const {
    QCoreApplication::processEvents();
    return page_->findChild<QWidget*>(name);
  }

private Q_SLOTS:
  void init() {
    // With an empty table the texts are their keys, which is what the comparisons below expect.
    i18n::setTranslationTable({});
    results_.clear();
    env_ = std::make_unique<test::SignedInService>(scopesSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  void cleanup() {
    // Torn down against the order of creation: page, controller, agent service, and last the
    // signed-in service it was bound to.
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  void tickSelectAllAndSave() {
    QVERIFY(open(target("s1")));
    QStringList rows;
    for (const auto* row : page_->findChildren<agents::ScopeCheckRow*>())
      rows << row->objectName().mid(int(qstrlen("agent-scope-")));
    QCOMPARE(rows, (QStringList{"session.send", "session.search", "contact.search", "media.upload",
                                "agent.task.query", "conversation.audit.read", "calendar.read",
                                "files.legacy_read"}));
    QVERIFY(page_->scopeRow(QStringLiteral("session.send"))->isChecked());
    // This scope has no text of its own and is shown by its raw name, while media.upload has a
    // translation key.
    QCOMPARE(page_->scopeRow(QStringLiteral("calendar.read"))->text(),
             QStringLiteral("calendar.read"));
    QCOMPARE(page_->scopeRow(QStringLiteral("media.upload"))->text(),
             QStringLiteral("ai_agent_scope_media_upload"));

    QVERIFY(test::clickAsUser(shown(page_->scopeRow(QStringLiteral("media.upload")))));
    QVERIFY(page_->scopeRow(QStringLiteral("media.upload"))->isChecked());
    QVERIFY(test::clickAsUser(shown(page_->scopeRow(QStringLiteral("session.send")))));
    QVERIFY(!page_->scopeRow(QStringLiteral("session.send"))->isChecked());
    // Starts as session.send and files.legacy_read. Ticking media.upload appends it and unticking
    // session.send removes that one, so the old grant now stands first.
    QCOMPARE(c_->selectedScopes.value(), (QStringList{"files.legacy_read", "media.upload"}));

    // Select all keeps only what is offered: the old grant's row goes.
    QVERIFY(test::clickAsUser(shown(named(QStringLiteral("agent-scope-select-all")))));
    QTRY_VERIFY(!page_->scopeRow(QStringLiteral("files.legacy_read")));
    QVERIFY(page_->scopeRow(QStringLiteral("calendar.read"))->isChecked());

    // Drops what was sent while loading, so that the first request found for this path below is
    // the save.
    env_->clearRequests();
    QVERIFY(test::pointerReaches(page_->saveButton()));
    QVERIFY(test::clickAsUser(page_->saveButton()));
    QTRY_COMPARE(results_, QList<QVariant>{QVariant(true)});
    const Json put = env_->requests(QStringLiteral("/agents/s1/scopes")).at(0);
    QCOMPARE(put["method"], Json("PUT"));
    // The seven offered scopes; files.legacy_read went with its row and is not sent back.
    QCOMPARE(put["body"]["scopes"].size(), 7u);
  }

  void otherAgentTypesAreUnsupported() {
    QVERIFY(open(target("r1")));
    QVERIFY(named(QStringLiteral("agent-scope-unsupported"))->isVisibleTo(page_));
    QVERIFY(!page_->saveButton()->isVisibleTo(page_));
  }

  // open() tears down the window of the round before, so nothing has to be closed between two
  // sizes.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        QVERIFY(open(target("s1"), size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-scopes"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
  }
};

YORB_TEST(AgentScopesPageTest)
#include "AgentScopesPageTest.moc"
