// The agent setup page as a user meets it: a new agent-API agent with its full key (the warning,
// the credentials, the install type sheet, the task preview whose scroll key follows the type and
// the copied task), a waiting agent whose primary button checks the connection and, once online,
// opens the chat, a remote agent's ready card and buttons, the load-failed view, and the screens.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/AgentSetupController.h"
#include "agents/ui/AgentSetupPage.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// The widget of that object name on the overlay (a sheet or a dialog), or none.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

// alice owns k1 (an agent-API agent, offline) and r1 (a remote model agent).
QByteArray setupSeed() {
  // The stored k1 has a key hint but no key. A page opened by id therefore cannot show the full
  // key, while one opened with the agent from created() can.
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "k1"},
               {"agent_name", "Relay"},
               {"provider_type", 3},
               {"api_endpoint", "wss://agents.yorb.test/v1/agent-api"},
               {"api_key_hint", "...0000"}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

// An agent as it is handed to the page straight after creation. The full key is set for the
// agent-API type alone; for another type it stays empty.
agents::Agent created(const char* id, qint64 type) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QStringLiteral("Relay");
  a.providerType = type;
  a.apiEndpoint = QStringLiteral("wss://agents.yorb.test/v1/agent-api");
  if (type == agents::kAgentApiAgent) a.apiKey = QStringLiteral("yak_1766900000001");
  return a;
}

} // namespace

class AgentSetupPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::AgentSetupController> c_;
  std::unique_ptr<QWidget> window_;
  agents::AgentSetupPage* page_ = nullptr;
  // These four lists record what the controller asked of the app: copied texts, toast texts, chats
  // and closing results. The test object is shared by all its tests, so init() empties them.
  QStringList copied_;
  QStringList toasts_;
  QList<QVariantList> chats_;
  QList<QVariant> results_;

  // Makes a new controller whose ways out of the page end in the lists above. Each open() calls
  // this, so a callback that a test sets itself has to be set after open() and is lost with the
  // next one.
  void make() {
    c_ = std::make_unique<agents::AgentSetupController>(agents_.get());
    c_->copyTextToClipboard = [this](QString text) { copied_ << text; };
    c_->showToast = [this](QString text, bool) { toasts_ << text; };
    c_->closeWithResult = [this](QVariant result) { results_ << result; };
    // Records title, id and type in this order, which the chat check compares, and answers with a
    // session id at once, so no chat is created on the service.
    c_->ensurePrivateSession = [this](QString title, QString id,
                                      qint64 type) -> core::Task<std::optional<QString>> {
      chats_ << QVariantList{title, id, type};
      co_return QStringLiteral("s1");
    };
  }
  // Shows the page for the arguments and waits until neither the agent nor the guides are loading.
  // True means that loading has ended, not that it succeeded: an unknown id also gives true and
  // leaves the failed view.
  bool open(const QVariant& arguments, QSize size = QSize(1280, 800)) {
    // The page goes before the controller it shows.
    window_.reset();
    page_ = nullptr;
    make();
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    c_->onInit(arguments);
    page_ = new agents::AgentSetupPage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    QElapsedTimer timer;
    timer.start();
    // Both loads have to end within 10 seconds together. Events are handled in short slices so
    // that the limit is checked in between.
    while ((c_->loadingAgent.value() || c_->loadingGuides.value()) && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    page_->rebuildNow();
    return !c_->loadingAgent.value() && !c_->loadingGuides.value();
  }
  // Looks at all widgets of that name and returns one that is not hidden, so a hidden card counts
  // as absent. A control that is merely scrolled out of view still counts as visible to the page;
  // shown() is there to bring it in.
  template <class T = QWidget> T* onPage(const QString& name) const {
    QCoreApplication::processEvents();
    for (T* w : page_->findChildren<T*>(name))
      if (w->isVisibleTo(page_)) return w;
    return nullptr;
  }
  // The page's control scrolled into view, as a user scrolls to it before pressing it.
  QWidget* shown(const QString& name) const {
    QWidget* w = onPage(name);
    if (!w) return nullptr;
    // A control outside the scroll area is returned as it is; a scroll area cannot bring a widget
    // into view that it does not contain.
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("agent-setup-scroll"));
    if (scroll && scroll->isAncestorOf(w)) {
      QCoreApplication::processEvents();
      scroll->ensureWidgetVisible(w, 0, 40);
      QCoreApplication::processEvents();
    }
    return w;
  }

private Q_SLOTS:
  void init() {
    // Without translations the widgets show their keys, so the tests compare keys and do not
    // depend on a language.
    i18n::setTranslationTable({});
    copied_.clear();
    toasts_.clear();
    chats_.clear();
    results_.clear();
    env_ = std::make_unique<test::SignedInService>(setupSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  void cleanup() {
    // The window goes first because its page refers to the controller, then the controller before
    // the service it works with.
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  void newAgentApiAgentCopiesItsTask() {
    // The agent is passed as a whole and not by id, because its full key exists in this object and
    // not in the stored record.
    QVERIFY(open(QVariantMap{
        {QStringLiteral("agent"), QVariant::fromValue(created("k1", agents::kAgentApiAgent))}}));
    QVERIFY(onPage(QStringLiteral("agent-setup-status-card")));
    QVERIFY(onPage(QStringLiteral("agent-setup-credentials-card")));
    QCOMPARE(onPage<QLabel>(QStringLiteral("agent-setup-api-key-value"))->text(),
             QStringLiteral("yak_1766900000001"));
    QVERIFY(!onPage(QStringLiteral("agent-setup-ready-card")));
    QVERIFY(onPage(QStringLiteral("agent-setup-later")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-continue-config")));
    // The stand-in's default guide is claude.
    QVERIFY(onPage(QStringLiteral("agent-setup-task-scroll-claude")));

    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-guide-selector"))));
    QWidget* codex = nullptr;
    // The option is looked up again on every try and assigned in the condition, so the pointer
    // pressed below is the one that was found reachable. Being there is not enough while the sheet
    // is still opening.
    QTRY_VERIFY((codex = onOverlay(QStringLiteral("agent-setup-guide-option-codex"))) &&
                test::pointerReaches(codex));
    QVERIFY(test::clickAsUser(codex));
    QTRY_COMPARE(c_->selectedType.value(), QStringLiteral("codex"));
    QTRY_VERIFY(onPage(QStringLiteral("agent-setup-task-scroll-codex")));
    auto* preview = onPage<QLabel>(QStringLiteral("agent-setup-task-preview"));
    // The task is filled in with the full key and the agent's name, so the copied text can be used
    // without editing.
    QVERIFY(preview->text().contains(QStringLiteral("yak_1766900000001")));
    QVERIFY(preview->text().contains(QStringLiteral("Relay")));
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-copy-task"))));
    QCOMPARE(copied_, QStringList{preview->text()});
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_api_copied")});

    // Waiting for the connection: the primary button checks it and opens no chat.
    auto* primary = onPage<QPushButton>(QStringLiteral("agent-setup-primary-action"));
    QCOMPARE(primary->text(), QStringLiteral("ai_agent_setup_check_connection"));
    // The one request counted below is then the check itself and not part of the page's loading.
    env_->clearRequests();
    QVERIFY(test::clickAsUser(primary));
    QTRY_COMPARE(env_->requests(QStringLiteral("/agents/k1")).size(), 1u);
    // The check has to be over before the list of chats is looked at; a chat opened at its end
    // would otherwise be missed.
    QTRY_VERIFY(!c_->refreshing.value());
    QVERIFY(chats_.isEmpty());
    // The refresh did not carry the key: the task stays.
    QTRY_VERIFY(onPage(QStringLiteral("agent-setup-copy-task")));

    // Online after a refresh: the button opens the chat with the agent.
    agents::Agent online = created("k1", agents::kAgentApiAgent);
    // The state that a later refresh would bring: online, and without the key. It is applied to
    // the controller directly, so no connected agent is needed.
    online.apiKey.clear();
    online.online = true;
    c_->applyAgent(online);
    // Looks the button up on each call, since the page may have been rebuilt and the pointer taken
    // earlier may no longer be the button on show. A missing button reads as no match.
    const auto primaryReads = [this](const char* key) {
      auto* button = onPage<QPushButton>(QStringLiteral("agent-setup-primary-action"));
      return button && button->text() == QLatin1String(key);
    };
    QTRY_VERIFY(primaryReads("ai_agent_setup_start_chat"));
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-primary-action"))));
    QTRY_COMPARE(chats_.size(), 1);
    QCOMPARE(chats_.first(),
             (QVariantList{QStringLiteral("Relay"), QStringLiteral("k1"), agents::kAgentPeerType}));
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-later"))));
    QCOMPARE(results_.size(), 1);
  }

  // Read by id, the stored record has no key: the information notice, no task, no key copy.
  void withoutTheFullKeyNoTaskIsShown() {
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("k1")}}));
    auto* key = onPage<agents::CopyableValueRow>(QStringLiteral("agent-setup-api-key-row"));
    QVERIFY(key);
    // Eight bullets stand for the unknown part, followed by the stored hint: "••••••••...0000".
    // There is nothing whole to copy, so the button is disabled.
    QCOMPARE(key->shownText(), QString(8, QChar(0x2022)) + QStringLiteral("...0000"));
    QVERIFY(!key->copyButton()->isEnabled());
    // The install type can still be chosen. What is missing is the task, which would need the key.
    QVERIFY(onPage(QStringLiteral("agent-setup-guide-selector")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-task-preview")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-copy-task")));
  }

  void otherAgentsGetTheReadyCard() {
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("r1")}}));
    QVERIFY(onPage(QStringLiteral("agent-setup-success-card")));
    QVERIFY(onPage(QStringLiteral("agent-setup-ready-card")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-status-card")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-credentials-card")));
    QVERIFY(onPage(QStringLiteral("agent-setup-continue-config")));
    QVERIFY(onPage(QStringLiteral("agent-setup-done")));
    QCOMPARE(onPage<QPushButton>(QStringLiteral("agent-setup-primary-action"))->text(),
             QStringLiteral("ai_agent_setup_start_chat"));
  }

  void unknownAgentShowsTheFailedView() {
    // The load ends without an agent, so open() succeeds and the page offers another try instead
    // of a chat.
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("nope")}}));
    QVERIFY(onPage(QStringLiteral("agent-setup-load-failed")));
    QVERIFY(onPage<QPushButton>(QStringLiteral("agent-setup-retry"))->isEnabled());
    QVERIFY(!onPage(QStringLiteral("agent-setup-primary-action")));
  }

  // A deleted agent's page starts nothing: deleted from its configuration the page closes with
  // the editor's result; deleted elsewhere (it left the own-agents list) it says so and offers
  // only Done.
  void aDeletedAgentsPageOffersNoChat() {
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("r1")}}));
    // Stands in for the configuration page and reports at once that the agent was deleted there.
    // Set after open(), which made the controller.
    c_->openNamedRoute = [](QString, QVariant, QMap<QString, QString>) -> core::Task<QVariant> {
      co_return QVariant::fromValue(agents::AgentEditorResult::deleted);
    };
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-continue-config"))));
    QTRY_COMPARE(results_.size(), 1);
    QCOMPARE(results_.first().value<agents::AgentEditorResult>(),
             agents::AgentEditorResult::deleted);
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_deleted")});

    // The second half needs a page that is still open, and open() gives it a new controller
    // without the route set above.
    results_.clear();
    QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("r1")}}));
    // The list has to be loaded with r1 in it before the deletion. An agent that was not listed
    // yet cannot be seen to leave the list.
    core::Task<void> listing = agents_->refreshAgents();
    QTRY_VERIFY(agents_->loaded.value());
    // Loading the list alone must not count as a deletion: r1 is in it, so its buttons are still
    // there.
    QVERIFY(onPage(QStringLiteral("agent-setup-primary-action")));
    // A deletion that does not finish within 10 seconds gives no value and is treated as false,
    // which ends the test here.
    QVERIFY(test::awaitTask(agents_->deleteAgent(QStringLiteral("r1")), 10000).value_or(false));
    QTRY_VERIFY(onPage(QStringLiteral("agent-setup-agent-gone")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-primary-action")));
    QVERIFY(!onPage(QStringLiteral("agent-setup-continue-config")));
    // Called directly because the button is gone: the controller has to refuse the chat as well,
    // not just the page hide its button.
    core::Task<void> chat = c_->openChat();
    QCoreApplication::processEvents();
    QVERIFY(chats_.isEmpty());
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                              QStringLiteral("agent-setup-gone"), {1280, 800}, false)
                 .isEmpty());
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent-setup-done"))));
    QCOMPARE(results_.size(), 1);
  }

  // Two pages per look and size: k1 passed with its key, for the credentials and the task, and r1
  // read by id, for the ready card. open() closes the one before.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        QVERIFY(open(QVariantMap{{QStringLiteral("agent"),
                                  QVariant::fromValue(created("k1", agents::kAgentApiAgent))}},
                     size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-setup-api"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(open(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("r1")}}, size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-setup-ready"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
  }
};

YORB_TEST(AgentSetupPageTest)
#include "AgentSetupPageTest.moc"
