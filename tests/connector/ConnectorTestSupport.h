#pragma once

// What the connector tests share: a translation table that shows keys, and a controller wired to
// a stand-in connector, the fake runner and a clock that moves only with the fake timers.

#include "ConnectorStandIn.h"
#include "FakeProcessRunner.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"

#include "connector/local/ConnectorController.h"
#include "core/i18n/Translations.h"

#include <QHash>
#include <QStringList>
#include <QtTest/QtTest>

#include <memory>

Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(yorb::connector::ConnectorUpgradeOutcome)
Q_DECLARE_METATYPE(yorb::connector::YorbRelayToggleResult)

namespace nlohmann {
// How QCOMPARE shows a JSON value that differs.
inline char* toString(const json& value) {
  return qstrdup(value.dump().c_str());
}
} // namespace nlohmann

namespace yorb::test {

// Every text the connector shows, as "<key>" or "<key @param>", so tests see which text and
// which parameter were used.
inline void useConnectorKeyTexts() {
  i18n::TranslationTable table;
  for (const char* key : {"system_add_failed",
                          "system_auto_restart_failed",
                          "system_auto_restart_success",
                          "system_connection_failed",
                          "system_connector_not_installed",
                          "system_disk_full",
                          "system_install_brew_then_node",
                          "system_install_dependency",
                          "system_install_done_verifying",
                          "system_network_failed",
                          "system_node_no_brew",
                          "system_node_not_found",
                          "system_package_not_found",
                          "system_npm_unavailable",
                          "system_install_request_failed",
                          "system_curl_not_found",
                          "system_go_no_brew",
                          "system_go_not_found",
                          "system_install_brew_then_go",
                          "system_node_upgrade_hint",
                          "system_npm_install_hint",
                          "system_npm_not_found"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  table.insert(QStringLiteral("system_executing"), QStringLiteral("<system_executing @name>"));
  table.insert(QStringLiteral("system_install_timeout_seconds"),
               QStringLiteral("<system_install_timeout_seconds @seconds>"));
  table.insert(QStringLiteral("system_operation_failed"),
               QStringLiteral("<system_operation_failed @name>"));
  table.insert(QStringLiteral("system_permission_denied"),
               QStringLiteral("<system_permission_denied @cmd>"));
  table.insert(QStringLiteral("system_probe_failed"),
               QStringLiteral("<system_probe_failed @error>"));
  table.insert(QStringLiteral("system_node_too_old"),
               QStringLiteral("<system_node_too_old @version>"));
  table.insert(QStringLiteral("system_node_version_low"),
               QStringLiteral("<system_node_version_low @version>"));
  table.insert(QStringLiteral("system_upgrade_refused"),
               QStringLiteral("<system_upgrade_refused @status>"));
  i18n::setTranslationTable(table);
}

// A controller on a fresh stand-in connector, the fake runner and the fake clock.
struct ConnectorFixture {
  FakeTimerSource timers;
  std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>(timers);
  ConnectorStandIn standIn;
  QDateTime base = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
  std::unique_ptr<connector::ConnectorController> controller;

  explicit ConnectorFixture(const nlohmann::json& seed = nullptr) : standIn(seed) {
    useConnectorKeyTexts();
    connector::ConnectorController::Setup setup;
    setup.endpoints =
        connector::ConnectorEndpoints::onPorts(standIn.healthPort(), standIn.apiPort());
    setup.endpoints.npmRegistryBase = registryBase();
    setup.runner = runner;
    setup.timers = &timers;
    setup.clock = [this] { return base.addMSecs(timers.now()); };
    controller = std::make_unique<connector::ConnectorController>(std::move(setup));
  }

  QString registryBase() const {
    return QStringLiteral("http://127.0.0.1:%1/npm-registry/").arg(standIn.apiPort());
  }
  QDateTime now() const { return base.addMSecs(timers.now()); }
  bool ready() const { return standIn.isRunning(); }
  // The connector healthy in `state`, probed, with the latest version known. Call it through
  // QVERIFY: false once a step failed (the test failure is already recorded).
  bool bringUp(const nlohmann::json& state = nlohmann::json::object()) {
    [&] {
      QVERIFY(standIn.setState(state));
      QVERIFY(finish(controller->checkHealth()));
      QVERIFY(controller->running);
      QTRY_VERIFY_WITH_TIMEOUT(!controller->probing && !standIn.requests("/api/upgrade").empty(),
                               5000);
      QVERIFY(finish(controller->refreshLatestVersion()));
    }();
    return !QTest::currentTestFailed();
  }
};

} // namespace yorb::test
