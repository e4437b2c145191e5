/*
 * Checks what the agents tab controller answers without a running service: whether an agent is
 * online, which provider label it gets, how the view mode is stored and which editor results show
 * a toast. init() builds a registry holding only an IM service on a fake clock. The online test
 * puts presence entries and connection flags into that service before it asks the controller,
 * while the other tests work on the controller alone. With an empty translation table texts come
 * back as their keys, which is what the expected values contain.
 */
#include "FakeImScheduler.h"
#include "TestRegistry.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "im/ImState.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using agents::Agent;
using agents::AgentsTabController;

namespace {

Agent agent(qint64 type, const QString& id = QStringLiteral("a1"), bool online = false) {
  Agent a;
  a.id = id;
  a.providerType = type;
  a.online = online;
  return a;
}

} // namespace

// The tab's display answers and its view mode, without the service.
class AgentsTabControllerTest : public QObject {
  Q_OBJECT
private:
  std::shared_ptr<test::FakeImScheduler> clock_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Points to the service put into registry_, so it must not be used after cleanup() until init()
  // has set it again.
  im::ImService* im_ = nullptr;

private Q_SLOTS:
  void init() {
    // Clears any table set earlier, as the label and toast tests compare translation keys instead
    // of translated texts.
    i18n::setTranslationTable({});
    clock_ = std::make_shared<test::FakeImScheduler>();
    registry_ = std::make_unique<core::ServiceRegistry>();
    im::ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    im_ = registry_->put(new im::ImService(env));
  }
  void cleanup() { registry_.reset(); }

  void onlineState_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("recordOnline");
    // Positive values are milliseconds from now until the lease ends. A negative value only says
    // that it has passed; its size is not used.
    QTest::addColumn<qint64>("leaseFromNow"); // 0: no presence entry
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("online");
    QTest::newRow("not an API agent")
        << qint64(1) << "a1" << true << qint64(0) << "" << true << false;
    QTest::newRow("no entry: the record")
        << qint64(3) << "a1" << true << qint64(0) << "" << true << true;
    // The entry is stored under "a1" while the agent's id is a single space, so the entry does not
    // apply and the record decides.
    QTest::newRow("empty id: the record")
        << qint64(3) << " " << true << qint64(60000) << "online" << true << true;
    QTest::newRow("live lease") << qint64(3) << "a1" << false << qint64(60000) << "online" << true
                                << true;
    // Once an entry exists it outweighs the record: here the record says online, yet the passed
    // lease makes the agent offline. The "offline entry" row shows the same for the state.
    QTest::newRow("lease passed") << qint64(3) << "a1" << true << qint64(-1) << "online" << true
                                  << false;
    // The client's own connection comes first. Without it a lease that is still running and an
    // online record count for nothing.
    QTest::newRow("disconnected") << qint64(3) << "a1" << true << qint64(60000) << "online" << false
                                  << false;
    QTest::newRow("offline entry")
        << qint64(3) << "a1" << true << qint64(60000) << "offline" << true << false;
  }
  void onlineState() {
    QFETCH(qint64, type);
    QFETCH(QString, id);
    QFETCH(bool, recordOnline);
    QFETCH(qint64, leaseFromNow);
    QFETCH(QString, state);
    QFETCH(bool, connected);
    if (leaseFromNow != 0) {
      // A passed lease: the entry is stored while it runs, then the clock moves beyond it.
      const qint64 lease = clock_->nowMs() + (leaseFromNow > 0 ? leaseFromNow : 1000);
      im_->applyAgentStateSync(nlohmann::json{
          {"agent_id", "a1"},
          {"state", state.toStdString()},
          {"extra", {{"lease_until", lease}, {"connected", true}, {"connection_epoch", 1}}}});
      if (leaseFromNow < 0) clock_->advance(1001);
    }
    // The "connected" column sets only these two flags of the client. The "connected" inside the
    // entry's "extra" is true in every row that has an entry.
    im_->state().connection.isConnected = connected;
    im_->state().connection.isAuthenticated = connected;
    AgentsTabController tab(*registry_);
    QTEST(tab.isAgentOnline(agent(type, id, recordOnline)), "online");
  }

  void providerLabel_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("clientType");
    QTest::addColumn<QString>("modelProvider");
    QTest::addColumn<bool>("voiceShort");
    QTest::addColumn<QString>("label");
    // Known client types are matched after trimming and lowering the case, so " CLAUDE " finds the
    // key for claude. An unknown type is only trimmed and keeps its capitals, as "MyBot" shows.
    QTest::newRow("client type in capitals") << qint64(3) << " CLAUDE "
                                             << "" << false << "ai_agent_client_type_claude";
    QTest::newRow("kimi") << qint64(3) << "kimi"
                          << "" << false << "ai_agent_client_type_kimi";
    QTest::newRow("unknown client type") << qint64(3) << " MyBot "
                                         << "" << false << "MyBot";
    // Blanks are not the same as an empty client type: two spaces come back unchanged, while an
    // empty string gives the general agent API label.
    QTest::newRow("blank client type") << qint64(3) << "  "
                                       << "" << false << "  ";
    QTest::newRow("no client type") << qint64(3) << ""
                                    << "" << false << "ai_provider_agent_api";
    // The short form wins over the model provider. Without it, "acme" is shown as it is.
    QTest::newRow("voice, short") << qint64(4) << ""
                                  << "acme" << true << "ai_provider_voice_short";
    QTest::newRow("voice by category") << qint64(4) << ""
                                       << "acme" << false << "acme";
    // A local agent ignores the client type, the model provider and the short form, which is why
    // all three are filled in here.
    QTest::newRow("local") << qint64(2) << "claude"
                           << "acme" << true << "ai_provider_local";
    QTest::newRow("remote with a provider") << qint64(1) << ""
                                            << "OpenAI" << false << "OpenAI";
    QTest::newRow("remote without") << qint64(1) << ""
                                    << "" << false << "ai_provider_remote";
  }
  void providerLabel() {
    QFETCH(qint64, type);
    QFETCH(QString, clientType);
    QFETCH(QString, modelProvider);
    QFETCH(bool, voiceShort);
    Agent a = agent(type);
    a.agentClientType = clientType;
    a.modelProvider = modelProvider;
    AgentsTabController tab(*registry_);
    QTEST(tab.providerLabel(a, voiceShort), "label");
    // Empty input gives an empty label, so the general agent API text for a missing client type
    // comes from providerLabel() and not from this function.
    QCOMPARE(AgentsTabController::clientTypeLabel(QString()), QString());
  }

  // Nothing stored: by category; each toggle is written at once.
  void viewModeIsStored() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    // Called here and again at the end, so that nothing Preferences keeps between calls passes
    // from one test to another.
    core::Preferences::resetForTesting();
    AgentsTabController tab(*registry_);
    tab.preferences = [file] { return core::Preferences::openFile(file); };
    // A value that loading would not give, so the 0 below proves that loadViewMode() set the mode
    // although nothing is stored.
    tab.viewMode = 5;
    tab.loadViewMode();
    QCOMPARE(tab.viewMode.value(), 0);
    auto store = core::Preferences::openFile(file).store;
    tab.toggleViewMode();
    QCOMPARE(tab.viewMode.value(), 1);
    // Comparing with an optional tells a stored value from a missing one. That matters for the
    // second toggle, where a missing entry would otherwise look like 0.
    QCOMPARE(store->getInt(QStringLiteral("agents_view_mode")), std::optional<qint64>(1));
    tab.toggleViewMode();
    QCOMPARE(store->getInt(QStringLiteral("agents_view_mode")), std::optional<qint64>(0));
    // An unavailable store leaves the mode alone.
    tab.viewMode = 1;
    tab.preferences = [] { return core::Preferences::Opened{nullptr, QStringLiteral("none")}; };
    tab.loadViewMode();
    QCOMPARE(tab.viewMode.value(), 1);
    core::Preferences::resetForTesting();
  }

  // The editors' results show their message as a success toast; anything else shows nothing.
  void editorResults() {
    AgentsTabController tab(*registry_);
    QList<QVariantList> shown;
    // Replaces the display of toasts with a list, which also records whether a text was shown as
    // an error.
    tab.showToast = [&shown](QString text, bool isError) { shown.append({text, isError}); };
    tab.showEditorResult(QVariant::fromValue(agents::AgentEditorResult::deleted));
    // A variant holding a plain string, and the empty one after it, are not editor results, so the
    // list must end up with the single entry for the deletion.
    tab.showEditorResult(QVariant(QStringLiteral("saved")));
    tab.showEditorResult(QVariant());
    QCOMPARE(shown, (QList<QVariantList>{{QStringLiteral("ai_agent_deleted"), false}}));
  }
};

YORB_TEST(AgentsTabControllerTest)
#include "AgentsTabControllerTest.moc"
