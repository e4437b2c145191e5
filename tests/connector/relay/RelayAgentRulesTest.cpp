// The rules of a local agent's relay switch and of the system page's connector panel: the
// connector version that switches the relay itself, the client types that need a model, the
// toast and result of every answer with and without the reissue flag, the uptime text and when
// an upgrade is offered or waited for.
#include "TestRegistry.h"

#include "connector/SystemPageRules.h"
#include "connector/relay/RelayAgentRules.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Kind = RelayOutcome::Kind;

// Makes the enum usable as a column type of the data tables; the macro has to stand outside any
// namespace and before its first use.
Q_DECLARE_METATYPE(yorb::connector::YorbRelayToggleResult)
Q_DECLARE_METATYPE(yorb::connector::YorbApplyRelayCredentialResult)

namespace {

// Maps plain keys to themselves, so that a toast shows which key was chosen, and gives the keys
// with placeholders a short form such as "enabled(@name)". The tests thus check the choice of text
// and what is filled in, not the wording of a translation.
void useKeyTexts() {
  i18n::TranslationTable table;
  for (const char* key : {"gateway_relay_connector_offline", "gateway_relay_reissue_offline",
                          "gateway_relay_ws_offline", "gateway_relay_credential_timeout",
                          "gateway_relay_toggle_cancelled", "gateway_relay_server_unsupported",
                          "gateway_relay_enable_apply_failed", "gateway_relay_reissue_apply_failed",
                          "gateway_relay_disable_failed", "gateway_relay_no_credential"})
    table.insert(QString::fromLatin1(key), QString::fromLatin1(key));
  table.insert(QStringLiteral("gateway_relay_enabled"), QStringLiteral("enabled(@name)"));
  table.insert(QStringLiteral("gateway_relay_enabled_with_model"),
               QStringLiteral("enabled(@name, @model)"));
  table.insert(QStringLiteral("gateway_relay_enabled_busy"), QStringLiteral("busy(@name)"));
  table.insert(QStringLiteral("gateway_relay_disabled_own_account"), QStringLiteral("own(@name)"));
  table.insert(QStringLiteral("gateway_relay_disabled_busy"), QStringLiteral("ownBusy(@name)"));
  table.insert(QStringLiteral("gateway_relay_enable_failed_detail"),
               QStringLiteral("enableFailed(@reason)"));
  table.insert(QStringLiteral("gateway_relay_reissue_failed_detail"),
               QStringLiteral("reissueFailed(@reason)"));
  // The table is shared by the whole process, so setting it replaces the texts used before.
  i18n::setTranslationTable(table);
}

// The agent name is fixed to "Coder", which is why it turns up in the expected toasts. Model and
// reason are empty unless a test passes them.
QString text(const RelayOutcome& o, const QString& model = {}, const QString& reason = {}) {
  return relayOutcomeText(o, QStringLiteral("Coder"), model, reason);
}

} // namespace

class RelayAgentRulesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so none depends on a table
  // left by another.
  void init() { useKeyTexts(); }

  void relayToggleFromVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("toggle");
    QTest::newRow("3.15.2") << "3.15.2" << false;
    QTest::newRow("unknown") << "" << false;
    QTest::newRow("3.16.0") << "3.16.0" << true;
    QTest::newRow("3.17.0") << "3.17.0" << true;
    // A pre-release ranks below its release, so 3.16.0-rc.1 does not reach the 3.16.0 that the
    // switch needs.
    QTest::newRow("pre-release of 3.16.0") << "3.16.0-rc.1" << false;
    // The version is found inside other text and behind a "v"; an empty text, as in the "unknown"
    // row, counts as too old.
    QTest::newRow("v-prefixed in text") << "connector v3.16.1" << true;
  }
  void relayToggleFromVersion() {
    QFETCH(QString, version);
    QFETCH(bool, toggle);
    QCOMPARE(connectorSupportsRelayToggle(version), toggle);
  }

  void clientTypesThatNeedAModel() {
    // The entry " Hermes " shows that blanks around the type and its letter case are ignored.
    for (const char* t : {"qwen", "opencode", "codewhale", "reasonix", "pi", " Hermes "})
      QVERIFY2(needsRelayModel(QString::fromLatin1(t)), t);
    // An unknown, empty type is treated like the types that need no model.
    for (const char* t : {"claude", "codex", "gemini", "kimi", ""})
      QVERIFY2(!needsRelayModel(QString::fromLatin1(t)), t);
  }

  // One row per answer of the connector's toggle and reissue flag.
  void toggleAnswers_data() {
    QTest::addColumn<YorbRelayToggleResult>("result");
    QTest::addColumn<bool>("reissue");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("toast");
    using R = YorbRelayToggleResult;
    const int ok = int(Kind::success), fail = int(Kind::fail), cred = int(Kind::useCredential);
    // toggleAnswers passes the model "qwen-max" and the reason "no key" for all rows, so a toast
    // without them shows that its text does not use them. The busy row, for one, leaves the model
    // out.
    QTest::newRow("ok") << R::ok << false << ok << "enabled(Coder, qwen-max)";
    QTest::newRow("ok, reissue") << R::ok << true << ok << "enabled(Coder, qwen-max)";
    QTest::newRow("busy") << R::okButBusy << false << ok << "busy(Coder)";
    // A missing key is neither success nor failure: it has a kind of its own and an empty toast,
    // whatever the reissue flag says.
    QTest::newRow("needs key") << R::needsKey << false << cred << "";
    QTest::newRow("needs key, reissue") << R::needsKey << true << cred << "";
    QTest::newRow("offline") << R::offline << false << fail << "gateway_relay_connector_offline";
    QTest::newRow("offline, reissue")
        << R::offline << true << fail << "gateway_relay_reissue_offline";
    QTest::newRow("ws offline") << R::wsOffline << true << fail << "gateway_relay_ws_offline";
    QTest::newRow("credential timeout")
        << R::credentialTimeout << false << fail << "gateway_relay_credential_timeout";
    // With the flag set, the timeout text becomes the reason inside the reissue message; without
    // it, as in the row above, the same text stands alone.
    QTest::newRow("credential timeout, reissue")
        << R::credentialTimeout << true << fail
        << "reissueFailed(gateway_relay_credential_timeout)";
    QTest::newRow("cancelled") << R::cancelled << false << fail << "gateway_relay_toggle_cancelled";
    QTest::newRow("unsupported server")
        << R::unsupportedServer << true << fail << "gateway_relay_server_unsupported";
    // Even during a reissue this answer keeps the enable wording, unlike the plain failure in the
    // last row, which switches to the reissue one.
    QTest::newRow("credential failed, reissue")
        << R::credentialFailed << true << fail << "enableFailed(no key)";
    QTest::newRow("failed") << R::failed << false << fail << "enableFailed(no key)";
    QTest::newRow("failed, reissue") << R::failed << true << fail << "reissueFailed(no key)";
  }
  void toggleAnswers() {
    QFETCH(YorbRelayToggleResult, result);
    QFETCH(bool, reissue);
    QFETCH(int, kind);
    QFETCH(QString, toast);
    // Two steps are checked: the answer and the flag give an outcome, and only then do name, model
    // and reason turn it into text. An error in the second step therefore leaves the kind right
    // and the toast wrong.
    const RelayOutcome o = relayToggleOutcome(result, reissue);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(text(o, QStringLiteral("qwen-max"), QStringLiteral("no key")), toast);
  }

  void credentialAnswers_data() {
    QTest::addColumn<YorbApplyRelayCredentialResult>("result");
    QTest::addColumn<bool>("reissue");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("toast");
    using R = YorbApplyRelayCredentialResult;
    // With no model given, the text without @model is chosen, so no empty place shows up behind
    // the name.
    QTest::newRow("ok without model") << R::ok << false << true << "enabled(Coder)";
    QTest::newRow("busy") << R::okButBusy << true << true << "busy(Coder)";
    QTest::newRow("offline") << R::offline << false << false << "gateway_relay_connector_offline";
    QTest::newRow("offline, reissue")
        << R::offline << true << false << "gateway_relay_reissue_offline";
    // Here a failure has a fixed text for enabling and another for reissuing, with no place for a
    // reason.
    QTest::newRow("failed") << R::failed << false << false << "gateway_relay_enable_apply_failed";
    QTest::newRow("failed, reissue")
        << R::failed << true << false << "gateway_relay_reissue_apply_failed";
  }
  void credentialAnswers() {
    QFETCH(YorbApplyRelayCredentialResult, result);
    QFETCH(bool, reissue);
    QFETCH(bool, success);
    QFETCH(QString, toast);
    const RelayOutcome o = relayCredentialOutcome(result, reissue);
    QCOMPARE(o.kind == Kind::success, success);
    QCOMPARE(text(o), toast);
  }

  void disableAnswers() {
    QCOMPARE(text(relayDisableOutcome(YorbRelayToggleResult::ok)), QStringLiteral("own(Coder)"));
    QCOMPARE(text(relayDisableOutcome(YorbRelayToggleResult::okButBusy)),
             QStringLiteral("ownBusy(Coder)"));
    QCOMPARE(text(relayDisableOutcome(YorbRelayToggleResult::offline)),
             QStringLiteral("gateway_relay_connector_offline"));
    // Answers without a text of their own share one failure message when the relay is switched
    // off, even needsKey, which is no failure when it is switched on.
    for (YorbRelayToggleResult other :
         {YorbRelayToggleResult::needsKey, YorbRelayToggleResult::wsOffline,
          YorbRelayToggleResult::failed}) {
      const RelayOutcome o = relayDisableOutcome(other);
      QVERIFY(o.kind == Kind::fail);
      QCOMPARE(text(o), QStringLiteral("gateway_relay_disable_failed"));
    }
  }

  // Without a reason from the connector the failure names the missing credential.
  void aFailureWithoutReason() {
    // A reason of blanks only counts as no reason. The text of gateway_relay_no_credential takes
    // its place and is then set into "enableFailed(@reason)".
    QCOMPARE(
        text(relayToggleOutcome(YorbRelayToggleResult::failed, false), {}, QStringLiteral("  ")),
        QStringLiteral("enableFailed(gateway_relay_no_credential)"));
  }

  void uptime_data() {
    // Seconds are shown only below one minute, and from one hour on the minutes appear even when
    // they are 0. 3725 s is 3600 + 120 + 5, so it reads "1h 2m" and the 5 s are dropped. A
    // negative time is shown as 0 s.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("59") << qint64(59) << "59s";
    QTest::newRow("60") << qint64(60) << "1m";
    QTest::newRow("3599") << qint64(3599) << "59m";
    QTest::newRow("3600") << qint64(3600) << "1h 0m";
    QTest::newRow("3725") << qint64(3725) << "1h 2m";
    QTest::newRow("negative") << qint64(-5) << "0s";
  }
  void uptime() {
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    QCOMPARE(formatUptime(seconds), shown);
  }

  void upgradeOffer_data() {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("offered");
    QTest::newRow("newer") << "3.17.0"
                           << "3.16.2" << true << true;
    QTest::newRow("same") << "3.17.0"
                          << "3.17.0" << true << false;
    // Without a known latest version there is nothing to offer, whatever is installed.
    QTest::newRow("no latest") << ""
                               << "3.16.2" << true << false;
    // The installed text "dev" cannot be compared, so here the running connector decides: it is
    // offered the upgrade, while the stopped one with an empty version in the next row is not.
    QTest::newRow("unparsable, running") << "3.17.0"
                                         << "dev" << true << true;
    QTest::newRow("unparsable, stopped") << "3.17.0"
                                         << "" << false << false;
    // When both versions can be read, their order decides, and a stopped connector gets the offer
    // too.
    QTest::newRow("release above its pre-release") << "3.17.0"
                                                   << "3.17.0-rc.2" << false << true;
  }
  void upgradeOffer() {
    QFETCH(QString, latest);
    QFETCH(QString, installed);
    QFETCH(bool, running);
    QFETCH(bool, offered);
    QCOMPARE(isUpgradeAvailable(latest, installed, running), offered);
  }

  void upgradeQueuedFifteenMinutes() {
    // A fixed start keeps the test independent of the clock, since the current time is passed in
    // as the last argument.
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0));
    const QString v = QStringLiteral("3.17.0");
    // The wait lasts 900 s, which is 15 minutes, with the end excluded: at 899 s it still holds,
    // at 900 s it is over.
    QVERIFY(isUpgradeQueued(v, v, at, at.addSecs(899)));
    QVERIFY(!isUpgradeQueued(v, v, at, at.addSecs(900)));
    // Without a start time the wait cannot run out, so it still holds after 5000 s as long as the
    // versions match.
    QVERIFY(isUpgradeQueued(v, v, std::nullopt, at.addSecs(5000)));
    // A newer latest version ends the wait at once; nothing queued, nothing waited for.
    QVERIFY(!isUpgradeQueued(v, QStringLiteral("3.18.0"), at, at.addSecs(1)));
    // One second is well inside the 15 minutes, so only the empty queued version can be the reason
    // for the answer.
    QVERIFY(!isUpgradeQueued(QString(), v, at, at.addSecs(1)));
  }
};

YORB_TEST(RelayAgentRulesTest)
#include "RelayAgentRulesTest.moc"
