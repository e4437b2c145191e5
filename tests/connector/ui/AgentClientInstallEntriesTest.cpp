// The system tab's rows of clients the connector lacks: they follow the connector's probe, and a
// row pressed as a user opens the client's install dialog, which installs it through the
// connector, after which its row goes away.
#include "ConnectorTestSupport.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/ui/AgentClientInstallDialog.h"
#include "connector/ui/AgentClientInstallEntries.h"
#include "core/ui/SettingsSection.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

class AgentClientInstallEntriesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { test::applyScreenLook({}); }

  void aMissingClientInstallsFromItsRow() {
    const Json seed = {
        {"installed_clients",
         Json::array({{{"client_type", "claude"}, {"command", "claude"}, {"installed", true}},
                      {{"client_type", "gemini"}, {"command", "gemini"}, {"installed", false}}})}};
    test::ConnectorFixture f(seed);
    QVERIFY2(f.ready(), qPrintable(f.standIn.errorString()));
    f.runner->answerExit(QStringLiteral("node --version"), 0, QStringLiteral("v20.11.1\n"));
    f.runner->answerExit(QStringLiteral("npm --version"), 0, QStringLiteral("10.2.4\n"));
    std::unique_ptr<QWidget> window = test::overlayHostWindow({1280, 800});
    auto* entries = new AgentClientInstallEntries(f.controller.get(), window.get());
    window->layout()->addWidget(entries);
    // Nothing is known before the connector answers; its first healthy reply starts a probe.
    QVERIFY(!entries->findChild<core::SettingsTile*>());
    QVERIFY(test::finish(f.controller->checkHealth()));
    QTRY_VERIFY(
        entries->findChild<core::SettingsTile*>(QStringLiteral("agentClientInstall_gemini")));
    QCOMPARE(entries->findChildren<core::SettingsTile*>().size(), 1);
    auto* row =
        entries->findChild<core::SettingsTile*>(QStringLiteral("agentClientInstall_gemini"));
    QCOMPARE(row->title(), QStringLiteral("Gemini"));

    // The row is laid out once the event loop turns.
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
    QPushButton* start = nullptr;
    QTRY_VERIFY(
        (start = window->findChild<QPushButton*>(QStringLiteral("agentClientInstallStart"))));
    QTRY_VERIFY(test::pointerReaches(start));
    QVERIFY(test::clickAsUser(start));
    auto* view = window->findChild<AgentClientInstallView*>();
    QVERIFY(view);
    QTRY_COMPARE(view->flow().phase.value(), AgentClientInstallPhase::done);
    QCOMPARE(f.standIn.requests(QStringLiteral("/api/install")).size(), 1u);
    // The probe after the install finds it installed: the row goes.
    QTRY_VERIFY(!entries->findChild<core::SettingsTile*>());
  }
};

YORB_TEST(AgentClientInstallEntriesTest)
#include "AgentClientInstallEntriesTest.moc"
