// The audit report's data: the value readers, the provider label's name rules, the statistics
// with the cache hit rate, the sections in order, the target selector and the client catalog.
#include "TestRegistry.h"

#include "agentrun/AuditReportData.h"
#include "core/i18n/Translations.h"

#include <QFile>
#include <QtTest/QtTest>

using Json = nlohmann::json;
using namespace yorb::agentrun;

// The functions under test turn JSON values into labels, numbers and sections. They need no
// connection and no setup, so there is no init(). Where a test has a twin with the suffix _data,
// Qt Test runs it once for each row of that table.
class AuditReportDataTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void providerLabels_data() {
    QTest::addColumn<Json>("manifest");
    QTest::addColumn<QString>("label");
    // "acp" names a protocol and not a product, so the label is looked for in the client type
    // first. Case and the dash do not matter for the match.
    QTest::newRow("protocol with a client type")
        << Json{{"provider", "ACP"}, {"agent_client_type", "GitHub-Copilot"}} << "GitHub Copilot";
    // Without a client type the model id decides, and QwQ counts to the Qwen family.
    QTest::newRow("protocol with a model family")
        << Json{{"provider", "acp"}, {"model_id", "QwQ-32B"}} << "Qwen";
    QTest::newRow("protocol alone") << Json{{"provider", "acp"}} << "acp";
    QTest::newRow("last path piece") << Json{{"provider", "openai/codex"}} << "Codex";
    QTest::newRow("moonshot is kimi") << Json{{"provider", "MoonShot"}} << "Kimi";
    QTest::newRow("deepseek outside the catalog") << Json{{"provider", "deepseek"}} << "DeepSeek";
    // kiro-cli is the command of the catalog's kiro entry, yet it does not match it here, so the
    // provider's own text stays.
    QTest::newRow("dashes go before the lookup") << Json{{"provider", "kiro-cli"}} << "kiro-cli";
    // The first client key says "api", which names no client; the next key is read instead.
    QTest::newRow("an api client key is skipped")
        << Json{{"provider", "agent-api"}, {"agent_client_type", "api"}, {"clientType", "claude"}}
        << "Claude";
    // "mystery" is no protocol, so the client type beside it is not consulted.
    QTest::newRow("client keys only for a protocol")
        << Json{{"provider", "mystery"}, {"agent_client_type", "gemini"}} << "mystery";
    QTest::newRow("no provider") << Json{{"agent_client_type", "gemini"}} << "—";
    QTest::newRow("not an object") << Json::array() << "—";
  }
  void providerLabels() {
    QFETCH(Json, manifest);
    QFETCH(QString, label);
    QCOMPARE(auditProviderLabel(manifest), label);
  }

  void integers_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("expected"); // -1: none
    // The test maps a missing result to -1, so no row can use -1 as a real value.
    QTest::newRow("numeric text") << Json("42") << qint64(42);
    QTest::newRow("float truncated") << Json(42.9) << qint64(42);
    // Cut towards zero: -3.7 gives -3, not -4.
    QTest::newRow("negative float") << Json(-3.7) << qint64(-3);
    // A float loses its fraction, but text has to be a whole number to be read at all.
    QTest::newRow("text with a fraction") << Json("4.2") << qint64(-1);
    QTest::newRow("null") << Json() << qint64(-1);
    QTest::newRow("boolean") << Json(true) << qint64(-1);
    // Far outside the range of qint64, where a plain conversion would be undefined; the reader
    // gives no value.
    QTest::newRow("huge float") << Json(1e300) << qint64(-1);
  }
  void integers() {
    QFETCH(Json, value);
    QFETCH(qint64, expected);
    QCOMPARE(auditInt(value).value_or(-1), expected);
  }

  void formattedValues_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("seven digits") << Json(1234567) << "1,234,567";
    QTest::newRow("three digits") << Json(123) << "123";
    QTest::newRow("negative") << Json(-1234) << "-1,234";
    // The separators go into the integer part alone, and the fraction is not rounded.
    QTest::newRow("fraction left alone") << Json(1234.5678) << "1,234.5678";
    // Text is shown as it came, even when auditInt() could read it as a number.
    QTest::newRow("numeric text is text") << Json("1234567") << "1234567";
    QTest::newRow("none") << Json() << "—";
    QTest::newRow("empty text") << Json("") << "—";
    QTest::newRow("boolean") << Json(false) << "false";
  }
  void formattedValues() {
    QFETCH(Json, value);
    QFETCH(QString, text);
    QCOMPARE(formatAuditValue(value), text);
  }

  void valueReaders() {
    // The text is trimmed before it is judged, and the word "null" counts as empty.
    QVERIFY(!nonEmptyAuditText(Json(" null ")));
    QVERIFY(!nonEmptyAuditText(Json("  ")));
    QCOMPARE(nonEmptyAuditText(Json(7)).value_or(QString()), QStringLiteral("7"));
    QCOMPARE(auditMap(Json::array()), Json::object());
    // Entries that are no objects are dropped and the rest keep their order, so "b" moves from
    // index 3 to 1.
    const QList<Json> list = auditMapList(Json::array({Json{{"a", 1}}, 2, "x", Json{{"b", 2}}}));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1]["b"], Json(2));
    QVERIFY(auditMapList(Json::object()).isEmpty());
  }

  void hitRates_data() {
    QTest::addColumn<Json>("input");
    QTest::addColumn<QString>("rate"); // empty: none
    QTest::newRow("a quarter of an eighth") << Json{{"cacheRead", 25}, {"total", 200}} << "12.5%";
    // A total of zero gives no rate, as there is nothing to divide by.
    QTest::newRow("no input total") << Json{{"cacheRead", 30}, {"total", 0}} << QString();
    // 1 of 3 is 33.33...%, shown with one decimal.
    QTest::newRow("text numbers") << Json{{"cacheRead", "1"}, {"total", "3"}} << "33.3%";
    // 30 of 20 is shown as 150.0%; the rate is not capped.
    QTest::newRow("more read than total") << Json{{"cacheRead", 30}, {"total", 20}} << "150.0%";
    // A missing read count means an unknown rate, not 0%.
    QTest::newRow("no read") << Json{{"total", 20}} << QString();
  }
  void hitRates() {
    QFETCH(Json, input);
    QFETCH(QString, rate);
    const Json manifest{{"statistics", {{"total_usage", {{"input", input}}}}}};
    QCOMPARE(auditCacheHitRate(manifest).value_or(QString()), rate);
    const QList<AuditStatItem> items = auditStatItems(manifest);
    // The list keeps its seven items even without a rate; the sixth then shows the dash.
    QCOMPARE(items.size(), 7);
    QCOMPARE(items[5].labelKey, QStringLiteral("chat_audit_detail_stat_cache_hit_rate"));
    QCOMPARE(formatAuditValue(items[5].value), rate.isEmpty() ? QStringLiteral("—") : rate);
  }

  void theStatisticsFollowTheirPaths() {
    const Json manifest{{"statistics",
                         {{"llm_request_count", 3},
                          {"tool_call_count", "5"},
                          {"total_usage",
                           {{"input", {{"total", 1200}, {"cacheRead", 300}}},
                            {"output", {{"total", 45}}},
                            {"total_processed", 1245}}}}}};
    QStringList values;
    for (const AuditStatItem& item : auditStatItems(manifest))
      values << formatAuditValue(item.value);
    // 300 read from the cache of 1200 in total gives 25.0%. The tool call count came as text and
    // passes unchanged.
    QCOMPARE(values, QStringList({"3", "5", "1,200", "45", "300", "25.0%", "1,245"}));
    QStringList empty;
    // Statistics of the wrong type leave the seven rows in place, each with a dash.
    for (const AuditStatItem& item : auditStatItems(Json{{"statistics", "broken"}}))
      empty << formatAuditValue(item.value);
    QCOMPARE(empty, QStringList(7, QStringLiteral("—")));
  }

  void theSectionsComeInOrder() {
    using K = AuditReportSectionKind;
    // The turn is not the first span and its duration is text. The header must pick it by kind,
    // giving 1500 and not 5.
    const QList<Json> spans{Json{{"kind", "llm_request"}, {"duration_ms", 5}},
                            Json{{"kind", "turn"}, {"duration_ms", "1500"}}};
    const auto kinds = [](const QList<AuditReportSection>& sections) {
      QList<K> out;
      for (const auto& s : sections)
        out << s.kind;
      return out;
    };
    // The quality is an array where an object is expected and becomes an empty one, while its
    // section stays. "junk" is dropped from the references, which leaves one.
    const Json manifest{{"quality", Json::array()},
                        {"content_refs", {{{"content_id", "c1"}}, "junk"}},
                        {"audit_id", "au1"}};
    const QList<AuditReportSection> full = auditReportSections(manifest, spans);
    QCOMPARE(kinds(full), (QList<K>{K::Header, K::SectionTitle, K::StatisticsGrid, K::SectionTitle,
                                    K::TokenChart, K::SpanTimeline, K::CaptureNotice,
                                    K::QualitySection, K::ContentSection}));
    QCOMPARE(full[0].header.turnDurationMs.value_or(-1), qint64(1500));
    QCOMPARE(full[0].header.auditId, Json("au1"));
    QCOMPARE(full[7].quality, Json::object());
    QCOMPARE(full[8].contentRefs.size(), 1);
    // These braces make content_refs an object and not a list, so no references are found and the
    // content section is left out: 8 sections instead of 9.
    const QList<AuditReportSection> bare =
        auditReportSections(Json{{"content_refs", {{"content_id", "c1"}}}}, {});
    QCOMPARE(bare.size(), 8);
    QVERIFY(!bare[0].header.turnDurationMs);
  }

  void targetStates_data() {
    QTest::addColumn<Json>("state");
    QTest::addColumn<QString>("label");
    // A cancelled target shares the label of a failed one. The state is matched without regard to
    // case or outer spaces.
    QTest::newRow("cancelled") << Json("CANCELLED")
                               << yorb::i18n::tr(u"chat_audit_detail_target_state_failed");
    QTest::newRow("ready") << Json(" Ready ")
                           << yorb::i18n::tr(u"chat_audit_detail_target_state_ready");
    // A state without a translation is shown as the service sent it.
    QTest::newRow("unknown kept") << Json("queued") << "queued";
    QTest::newRow("none") << Json() << yorb::i18n::tr(u"chat_audit_detail_unknown");
  }
  void targetStates() {
    QFETCH(Json, state);
    QFETCH(QString, label);
    QCOMPARE(auditTargetStateLabel(state), label);
  }

  void theTargetSelectorListsEveryTarget() {
    // The second target has no id and no revision. It still gets a card, with "-" in the title and
    // revision 0.
    const AuditTargetSelector selector = auditTargetSelector(
        {Json{{"agent_id", "a1"}, {"state", "ready"}, {"revision", 2}}, Json{{"state", "queued"}}});
    QCOMPARE(selector.cards.size(), 2);
    QCOMPARE(selector.cards[0].title, QStringLiteral("Agent a1"));
    QCOMPARE(selector.cards[0].agentId, QStringLiteral("a1"));
    // The start of the subtitle is translated text, so the checks look at the parts that come from
    // the data.
    QVERIFY(selector.cards[0].subtitle.endsWith(QStringLiteral(": 2")));
    QCOMPARE(selector.cards[1].title, QStringLiteral("Agent -"));
    QVERIFY(selector.cards[1].subtitle.contains(QStringLiteral(": queued · ")));
    QVERIFY(selector.cards[1].subtitle.endsWith(QStringLiteral(": 0")));
  }

  void theCatalogHasItsFourteenClients() {
    const auto& catalog = agentClientCatalog();
    QCOMPARE(catalog.size(), 14);
    QCOMPARE(agentClientCatalogById().size(), 14);
    // Read from the source tree and not from the built resources, so the test needs the checkout
    // at YORB_SOURCE_DIR.
    QFile qrc(QStringLiteral(YORB_SOURCE_DIR "/app/assets/yorb_icons.qrc"));
    QVERIFY(qrc.open(QIODevice::ReadOnly));
    const QString resources = QString::fromUtf8(qrc.readAll());
    for (int i = 0; i < catalog.size(); ++i) {
      // `order` repeats the position in the list, so a client inserted in the middle means
      // renumbering those after it.
      QCOMPARE(catalog[i].order, i);
      // Every icon is a file of ours that the application's resources carry.
      const QString asset = catalog[i].iconAsset;
      QVERIFY2(QFile::exists(QStringLiteral(YORB_SOURCE_DIR "/app/") + asset), qPrintable(asset));
      // The .qrc lies in assets/ and names its files relative to that folder, so mid(7) cuts the
      // seven characters "assets/" from the path.
      QVERIFY2(
          resources.contains(QStringLiteral("<file>") + asset.mid(7) + QStringLiteral("</file>")),
          qPrintable(asset));
    }
    const auto kiro = lookupAgentClient(QStringLiteral(" KIRO "));
    QVERIFY(kiro);
    QCOMPARE(kiro->command, QStringLiteral("kiro-cli"));
    QCOMPARE(catalog[11].label, QStringLiteral("GitHub Copilot"));
    QCOMPARE(catalog[11].command, QStringLiteral("gh"));
    QVERIFY(catalog[11].tintedIcon && !catalog[0].tintedIcon);
    // The provider label knows DeepSeek although the catalog has no such client; the two lists are
    // separate.
    QVERIFY(!lookupAgentClient(QStringLiteral("deepseek")));
  }
};

YORB_TEST(AuditReportDataTest)
#include "AuditReportDataTest.moc"
