// The rules of the audit detail page's views, headless: the header's formatters, status and
// quality classification, the span row's usage and duration texts, the token chart's layout, zoom,
// hit test and visible bars, the content sheet's pending ids and resolution, and the JSON lines.
// Texts are looked up in an empty table, so a translated text reads as its key.
#include "TestRegistry.h"

#include "agentrun/AuditReportData.h"
#include "agentrun/AuditViewRules.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using namespace yorb::agentrun;

namespace {

QStringList lineTexts(const QList<AuditJsonLine>& lines) {
  QStringList out;
  for (const AuditJsonLine& line : lines)
    out << line.text;
  return out;
}

// Gives the keys in iteration order. That is insertion order for ordered_json, whereas
// nlohmann::json would sort them by name, so only an OJson can show where a key was placed.
QStringList keysOf(const OJson& map) {
  QStringList out;
  for (auto it = map.begin(); it != map.end(); ++it)
    out << QString::fromStdString(it.key());
  return out;
}

// Every slot gets the same usage, which makes bar heights easy to predict: the larger of the two
// values is also the chart's maximum.
QList<AuditSpanUsage> usages(int n, qint64 input, qint64 output) {
  return QList<AuditSpanUsage>(n, AuditSpanUsage{input, output});
}

} // namespace

// The tests call the rule functions and AuditTokenChartModel directly with hand-written values.
// Spans come in as Json, whose keys are sorted by name, and leave resolveSpanContents() as OJson,
// whose key order is part of what is checked. The chart tests share one geometry: a width of 448
// less 24 for two margins of 12.
class AuditViewRulesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { yorb::i18n::setTranslationTable({}); }

  // The unit is picked from the raw value, before rounding. So 999999 stays in thousands and reads
  // 1000.0K, and M begins only at 1000000; the step from M to B works the same way.
  void tokenCounts_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1.0K";
    QTest::newRow("1500") << qint64(1500) << "1.5K";
    QTest::newRow("999999") << qint64(999999) << "1000.0K";
    QTest::newRow("1000000") << qint64(1000000) << "1.0M";
    QTest::newRow("999999999") << qint64(999999999) << "1000.0M";
    QTest::newRow("1000000000") << qint64(1000000000) << "1.0B";
  }
  void tokenCounts() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(formatTokenCount(value), text);
  }

  // Below 1000 the value is shown in whole milliseconds, from 1000 on in seconds with two
  // decimals. 48205 ms is 48.205 s, a half case that must go up to 48.21.
  void durations_data() {
    QTest::addColumn<Json>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << Json() << "—";
    QTest::newRow("999") << Json(999) << "999ms";
    QTest::newRow("1000") << Json(1000) << "1.00s";
    QTest::newRow("1500") << Json(1500) << "1.50s";
    QTest::newRow("rounded to the hundredth") << Json(48205) << "48.21s";
  }
  void durations() {
    QFETCH(Json, ms);
    QFETCH(QString, text);
    // auditInt() reads the Json first, so the row without a value also tests how a missing number
    // reaches the formatter.
    QCOMPARE(formatAuditDuration(auditInt(ms)), text);
  }

  // Up to 20 characters an id is shown whole. A longer one keeps its first ten and last six
  // characters around an ellipsis.
  void auditIds_data() {
    QTest::addColumn<Json>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << Json() << "—";
    QTest::newRow("20 whole") << Json("abcdefghij0123456789") << "abcdefghij0123456789";
    // The escape takes exactly four hex digits, 2026, so the text after the ellipsis is 56789X,
    // the last six characters of the id.
    QTest::newRow("21 shortened") << Json("abcdefghij0123456789X")
                                  << QStringLiteral("abcdefghij\u202656789X");
    // Ids for display are not trimmed, and "null" inside them has no special meaning, unlike the
    // content ids further down.
    QTest::newRow("blanks kept") << Json("  null  ") << "  null  ";
  }
  void auditIds() {
    QFETCH(Json, id);
    QFETCH(QString, text);
    QCOMPARE(shortenAuditId(id), text);
  }

  void clocks_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("utc two hours behind") << Json("2026-03-01T08:07:06Z") << "10:07:06";
    QTest::newRow("with milliseconds") << Json("2026-03-01T08:07:06.250Z") << "10:07:06";
    // 09:05:03 at +01:00 is 08:05:03 UTC, which the zone of the test turns into 10:05:03. The
    // offset in the text must be applied before the zone.
    QTest::newRow("an offset of its own") << Json("2026-03-01T09:05:03+01:00") << "10:05:03";
    QTest::newRow("no date-time") << Json("soon") << "chat_audit_detail_time_missing";
    // A number is not taken as a time stamp; only date-time text is read.
    QTest::newRow("a number") << Json(1766290100000) << "chat_audit_detail_time_missing";
    QTest::newRow("none") << Json() << "chat_audit_detail_time_missing";
  }
  void clocks() {
    QFETCH(Json, value);
    QFETCH(QString, text);
    // A fixed offset of two hours keeps the expected texts independent of the time zone of the
    // machine that runs the test.
    QCOMPARE(formatAuditClock(value, QTimeZone(2 * 3600)), text);
  }

  // Letter case does not matter for a known word, but blanks do. Whatever is not recognised falls
  // back to the running label with the tertiary tone, and so does a missing status. The spelling
  // decides: "cancelled" is recognised as failed, "canceled" is not.
  void statuses_data() {
    QTest::addColumn<Json>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("tone");
    // The tones travel as ints, which fit a plain test column and are printed as numbers when a
    // comparison fails.
    const int error = int(AuditStatusTone::error), primary = int(AuditStatusTone::primary),
              tertiary = int(AuditStatusTone::tertiary);
    QTest::newRow("Completed") << Json("Completed") << "chat_audit_detail_status_completed"
                               << primary;
    QTest::newRow("ok") << Json("ok") << "chat_audit_detail_status_completed" << primary;
    QTest::newRow("cancelled") << Json("cancelled") << "chat_audit_detail_status_failed" << error;
    QTest::newRow("canceled") << Json("canceled") << "chat_audit_detail_status_running" << tertiary;
    QTest::newRow("error") << Json("error") << "chat_audit_detail_status_running" << tertiary;
    QTest::newRow("partial") << Json("partial") << "chat_audit_detail_status_partial" << tertiary;
    QTest::newRow("untrimmed") << Json(" ok") << "chat_audit_detail_status_running" << tertiary;
    QTest::newRow("none") << Json() << "chat_audit_detail_status_running" << tertiary;
  }
  void statuses() {
    QFETCH(Json, status);
    QFETCH(QString, label);
    QFETCH(int, tone);
    const AuditStatusLook look = auditStatusLook(status);
    QCOMPARE(look.labelKey, label);
    QCOMPARE(int(look.tone), tone);
  }

  void quality() {
    // These are the accepted forms side by side: the boolean true and the words complete, true,
    // completed and captured, with "Complete" showing that case is ignored.
    Json all{{"input_complete", true},     {"output_complete", "Complete"},
             {"usage_complete", "true"},   {"tool_calls_complete", "completed"},
             {"subagents_complete", true}, {"raw_requests_complete", "captured"}};
    QVERIFY(auditQualityAllComplete(all));
    // The number 1 does not count as true, and a single incomplete field is enough to fail the
    // whole set.
    all["usage_complete"] = 1;
    QVERIFY(!auditQualityAllComplete(all));
    // A missing report counts as incomplete, because none of its fields can be confirmed.
    QVERIFY(!auditQualityAllComplete(Json()));
    QVERIFY(!isAuditQualityComplete(Json()));
    QVERIFY(!isAuditQualityComplete(Json(false)));
  }

  void spanTexts_data() {
    QTest::addColumn<Json>("span");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("usage");
    // A tool call of 0 ms whose start and end are equal was not really measured, so no figure is
    // shown. The times are compared by value across types: 5 equals "5".
    QTest::newRow("tool call without a measured time")
        << Json{{"kind", "tool_call"}, {"duration_ms", 0}, {"started_at", 5}, {"ended_at", "5"}}
        << "chat_audit_detail_duration_imprecise"
        << "";
    // Two absent times count as equal too, and a duration given as the text "0" is read as zero.
    QTest::newRow("tool call, both times absent")
        << Json{{"kind", "tool_call"}, {"duration_ms", "0"}}
        << "chat_audit_detail_duration_imprecise"
        << "";
    // The same zero on a model request is shown as a real figure; the imprecise text belongs to
    // tool calls.
    QTest::newRow("model request of 0 ms")
        << Json{{"kind", "llm_request"}, {"duration_ms", 0}} << "0ms"
        << "";
    // Without a duration the kind picks the text: a model request has its own wording, and the
    // next row shows the general one.
    QTest::newRow("model request without a time")
        << Json{{"kind", "llm_request"}} << "chat_audit_detail_llm_duration_unavailable"
        << "";
    QTest::newRow("other kind without a time")
        << Json{{"kind", "turn"}} << "chat_audit_detail_duration_missing"
        << "";
    QTest::newRow("input only") << Json{{"duration_ms", 350},
                                        {"usage", {{"input", {{"total", 1200}}}}}}
                                << "350ms"
                                << "1200 chat_audit_detail_timeline_input";
    // The totals appear as received, so 12000 is not shortened to 12.0K as formatTokenCount()
    // would do, and text and number are both accepted.
    QTest::newRow("both, as received")
        << Json{{"duration_ms", 1000},
                {"usage", {{"input", {{"total", "12000"}}}, {"output", {{"total", 40}}}}}}
        << "1.00s"
        << QStringLiteral("12000 chat_audit_detail_timeline_input \u2192 40 "
                          "chat_audit_detail_timeline_output");
    // A null total and a usage part that is not an object both count as absent, so the line is
    // empty and shows no zero.
    QTest::newRow("null totals and a broken usage")
        << Json{{"duration_ms", 1}, {"usage", {{"input", {{"total", nullptr}}}, {"output", 3}}}}
        << "1ms"
        << "";
  }
  void spanTexts() {
    QFETCH(Json, span);
    QFETCH(QString, duration);
    QFETCH(QString, usage);
    QCOMPARE(auditSpanDurationText(span), duration);
    QCOMPARE(auditSpanUsageLine(span), usage);
  }

  void chartFitsAndZoomsBetweenItsBounds() {
    AuditTokenChartModel chart;
    // 448 less 24 leaves 424. The content has margins of 12 on both sides, so 100 slots share 400
    // and each gets 4.
    chart.layout(448, 100); // a viewport of 424
    QCOMPARE(chart.viewport(), 424.0);
    QCOMPARE(chart.fitSlot(), 4.0);
    QCOMPARE(chart.slot(), 4.0);
    QCOMPARE(chart.contentWidth(), 424.0);
    // Zooming out from the fitted view ends fitAll, but the width cannot fall below the fitting
    // slot of 4.
    chart.zoom(1 / kAuditZoomStep, 0);
    QVERIFY(!chart.fitAll);
    QCOMPARE(chart.slotWidth, 4.0);
    // Twenty steps are more than enough to reach the upper bound, so the width ends at exactly 92.
    for (int i = 0; i < 20; ++i)
      chart.zoom(kAuditZoomStep, 0);
    QCOMPARE(chart.slotWidth, 92.0);
    QCOMPARE(chart.contentWidth(), 100 * 92.0 + 24);
    // fitAll takes precedence over slotWidth: the slot is 4 again although slotWidth was left at
    // 92.
    chart.fitAll = true;
    QCOMPARE(chart.slot(), 4.0);
  }

  void zoomKeepsTheCentredSlot() {
    AuditTokenChartModel chart;
    chart.layout(448, 100);
    chart.fitAll = false;
    chart.slotWidth = 20;
    // Slot 30 under the centre: offset + 212 - 12 = 600.
    const double anchor = chart.zoom(2.0, 400);
    // The anchor is worked out with the old width, 600 / 20 = 30, and scrollTargetFor() uses the
    // new one. So the target must be asked for after zoom().
    QCOMPARE(anchor, 30.0);
    QCOMPARE(chart.slotWidth, 40.0);
    // 1200 + 12 - 212 = 1000 puts slot 30 back under the centre.
    QCOMPARE(chart.scrollTargetFor(anchor, 10000), 30 * 40.0 + 12 - 212);
    // The target is held between 0 and the given maximum: 1000 is cut to 500, and anchor 0 would
    // give 12 - 212 = -200, which becomes 0.
    QCOMPARE(chart.scrollTargetFor(anchor, 500), 500.0);
    QCOMPARE(chart.scrollTargetFor(0, 500), 0.0);
  }

  // The slots start after the margin of 12 and are 4 wide, each including its left edge but not
  // its right. 399.9 / 4 rounds down to slot 99, while 400 / 4 is 100, one past the end.
  void tapsOpenOnlyTheirSlot_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("index");
    QTest::newRow("left margin") << 11.9 << -1;
    QTest::newRow("first slot") << 12.0 << 0;
    QTest::newRow("second slot") << 12.0 + 4 << 1;
    QTest::newRow("last slot") << 12.0 + 399.9 << 99;
    QTest::newRow("right of the last") << 12.0 + 400 << -1;
  }
  void tapsOpenOnlyTheirSlot() {
    QFETCH(double, x);
    QFETCH(int, index);
    AuditTokenChartModel chart;
    chart.layout(448, 100);
    QCOMPARE(chart.slotAt(x).value_or(-1), index);
  }

  void theOnlyShownSeriesStays() {
    AuditTokenChartModel chart;
    // Both series are shown at the start. A toggle returns whether it took effect, and it is
    // refused when it would hide the last series still shown.
    QVERIFY(chart.toggleOutput());
    QVERIFY(!chart.showOutput);
    QVERIFY(!chart.toggleInput());
    QVERIFY(chart.showInput);
    QVERIFY(chart.toggleOutput());
    QVERIFY(chart.toggleInput());
    QVERIFY(!chart.toggleOutput());
    QVERIFY(chart.showOutput && !chart.showInput);
  }

  void barsOfVisibleSlotsOnly() {
    AuditTokenChartModel chart;
    chart.layout(448, 10000);
    chart.fitAll = false;
    chart.slotWidth = 40;
    const QList<AuditSpanUsage> items = usages(10000, 100, 0);
    const double offset = 4000;
    const AuditSlotRange range = chart.visibleSlots(offset);
    QCOMPARE(range.first, 99); // floor(3988 / 40)
    QCOMPARE(range.last, 111); // ceil(4412 / 40)
    const QList<AuditChartBar> bars = chart.bars(items, kAuditChartHeight, offset);
    // Both ends of the range are included, so 13 slots give 26 bars out of 10000 spans. Each slot
    // adds its input bar first and its output bar second, which the indexes below rely on.
    QCOMPARE(bars.size(), 2 * (range.last - range.first + 1));
    for (const AuditChartBar& bar : bars)
      QVERIFY(bar.slot >= range.first && bar.slot <= range.last);
    // Output is 0: a 2-unit stub on the baseline (184 - 30).
    QVERIFY(bars[1].stub);
    QCOMPARE(bars[1].rect.bottom(), 154.0);
    QCOMPARE(bars[1].rect.height(), 2.0);
    // Input is the largest value: the whole plot height.
    QCOMPARE(bars[0].rect.height(), 140.0);
  }

  void oneSeriesIsCentredAtFullWidth() {
    AuditTokenChartModel chart;
    chart.layout(448, 2);
    chart.fitAll = false;
    chart.slotWidth = 40;
    QVERIFY(chart.toggleOutput());
    // Only two slots exist although the viewport has room for ten, so the visible range must be
    // cut to the data.
    const QList<AuditChartBar> bars = chart.bars(usages(2, 5, 5), kAuditChartHeight, 0);
    QCOMPARE(bars.size(), 2);
    QCOMPARE(chart.barWidth(), 14.0);
    // With the other series hidden the bar sits in the middle of its slot: margin 12 plus half of
    // 40, and one slot further for the second.
    QCOMPARE(bars[0].rect.center().x(), 12 + 20.0);
    QCOMPARE(bars[1].rect.center().x(), 12 + 60.0);
  }

  void allZeroChartIsScaledToOne() {
    AuditTokenChartModel chart;
    chart.layout(448, 3);
    const QList<AuditSpanUsage> zero = usages(3, 0, 0);
    // Zero usage still gives a list of entries, so presence has to be judged by the values and not
    // by the list's size.
    QVERIFY(!auditUsagePresent(zero));
    QCOMPARE(std::max<qint64>(chart.maxVisibleValue(zero), 1), qint64(1));
    // The scale is at least 1, so zero values are never divided by a zero maximum and are drawn as
    // stubs.
    for (const AuditChartBar& bar : chart.bars(zero, kAuditChartHeight, 0))
      QVERIFY(bar.stub);
    // A negative total is raised to 0 and numeric text is read as a number. One value above zero
    // is then enough for usage to be present.
    const QList<AuditSpanUsage> read = auditSpanUsages(
        {Json{{"usage", {{"input", {{"total", -5}}}, {"output", {{"total", "7"}}}}}},
         Json::object()});
    QCOMPARE(read[0].input, qint64(0));
    QCOMPARE(read[0].output, qint64(7));
    QVERIFY(auditUsagePresent(read));
  }

  void pendingContentIds() {
    const Json span{{"content_id", "top"},
                    {"request",
                     {{"messages",
                       {{{"content_id", "inline"}, {"content", "kept"}},
                        {{"content_id", " shared "}, {"content", nullptr}},
                        {{"content_id", "shared"}},
                        {{"content_id", "null"}},
                        {{"content_id", "   "}},
                        {{"content_id", 42}}}}}}};
    // An id is pending only while its object has no inline text, so "inline" is left out and "
    // shared " with null content stays. Ids are trimmed and listed once, "null" and blank ones are
    // skipped, and the number 42 becomes text. The order is that of the walk through the span.
    QCOMPARE(collectPendingContentIds(span), QStringList({"top", "shared", "42"}));
    QVERIFY(collectPendingContentIds(Json("text")).isEmpty());
  }

  void resolvedContentFollowsItsId() {
    const Json span{{"a_first", 1},
                    {"ref", {{"content", nullptr}, {"content_id", "c1"}, {"z", true}}},
                    {"kept", {{"content", "inline text"}, {"content_id", "c2"}, {"z", 1}}},
                    {"twice", {{{"content_id", "c1"}}, {{"content_id", "c1"}}}},
                    {"blank", {{"content", "stays"}, {"content_id", "null"}}}};
    // With nothing loaded, null content stays null and a reference without a content key does not
    // gain one.
    const OJson before = resolveSpanContents(span, {});
    QVERIFY(before["ref"]["content"].is_null());
    // The sorted source has content before content_id. The result moves content directly behind
    // its id and leaves z after them.
    QCOMPARE(keysOf(before["ref"]), QStringList({"content_id", "content", "z"}));
    QCOMPARE(keysOf(before["kept"]), QStringList({"content_id", "content", "z"}));
    QVERIFY(!before["twice"][0].contains("content"));

    // c2 is not an id that collectPendingContentIds() would name, since its text is inline; it is
    // given here to show which of the two wins. c1 occurs three times and is filled in everywhere.
    const OJson after = resolveSpanContents(span, {{"c1", "loaded"}, {"c2", "not used"}});
    QCOMPARE(after["ref"]["content"], OJson("loaded"));
    QCOMPARE(after["twice"][0]["content"], OJson("loaded"));
    QCOMPARE(after["twice"][1]["content"], OJson("loaded"));
    // A loaded text wins over an inline one; a blank id resolves nothing.
    QCOMPARE(after["kept"]["content"], OJson("not used"));
    // A blank id does not count as a reference, so this object also keeps its key order.
    QCOMPARE(keysOf(after["blank"]), QStringList({"content", "content_id"}));
    QCOMPARE(after["blank"]["content"], OJson("stays"));
    QCOMPARE(after["a_first"], OJson(1));
    // The span itself is left as it was.
    QVERIFY(span["ref"]["content"].is_null());
  }

  void jsonLinesCarryPathsAndCommas() {
    // The value is an OJson so that the lines follow the order of insertion: request, the quoted
    // key, ja.
    OJson value = OJson::object();
    value["request"]["messages"] = OJson::array();
    value["request"]["messages"].push_back(OJson{{"role", "system"}});
    // An empty object still takes two lines, an opening and a closing one, and the comma goes on
    // the closing line.
    value["request"]["messages"].push_back(OJson::object());
    value["request"]["messages"].push_back(OJson{{"content", "a\nb\"c"}, {"n", 1.5}});
    value["say \"hi\""] = OJson{{"k", nullptr}};
    value["ja"] = "テキスト";
    const QList<AuditJsonLine> lines = buildAuditJsonLines(value);
    QCOMPARE(lineTexts(lines),
             QStringList({QStringLiteral("{"), QStringLiteral("  \"request\": {"),
                          QStringLiteral("    \"messages\": ["), QStringLiteral("      {"),
                          QStringLiteral("        \"role\": \"system\""),
                          QStringLiteral("      },"), QStringLiteral("      {"),
                          QStringLiteral("      },"), QStringLiteral("      {"),
                          QStringLiteral("        \"content\": \"a\\nb\\\"c\","),
                          QStringLiteral("        \"n\": 1.5"), QStringLiteral("      }"),
                          QStringLiteral("    ]"), QStringLiteral("  },"),
                          QStringLiteral("  \"say \\\"hi\\\"\": {"),
                          QStringLiteral("    \"k\": null"), QStringLiteral("  },"),
                          QStringLiteral("  \"ja\": \"テキスト\""), QStringLiteral("}")}));
    const AuditJsonLine& content = lines[9];
    QVERIFY(content.content);
    QCOMPARE(content.path, QStringLiteral("$.request.messages[2].content"));
    // The line's text holds the escaped form, while contentText keeps the raw string with its real
    // line break and quote.
    QCOMPARE(content.contentText, QStringLiteral("a\nb\"c"));
    QVERIFY(content.trailingComma);
    // A path starts at $ and joins raw keys with dots, so the quotes in this key are not escaped
    // as they are in the line's text.
    QCOMPARE(lines[15].path, QStringLiteral("$.say \"hi\".k"));
  }

  void onlyContentTextsAreContentLines() {
    OJson value = OJson::object();
    // Only a string under the key "content" counts. The number, the object and the null that
    // follow have the same key but must not be marked.
    value["input"] = OJson::array({OJson{{"content", "text"}}});
    value["content"] = 12;
    value["other"] = OJson{{"content", OJson{{"x", 1}}}, {"c2", OJson{{"content", nullptr}}}};
    QStringList contentPaths;
    for (const AuditJsonLine& line : buildAuditJsonLines(value))
      if (line.content) contentPaths << line.path;
    QCOMPARE(contentPaths, QStringList({"$.input[0].content"}));
  }

  void copiedJsonIsIndentedByTwo() {
    // The content is filled in before the text is made, so the copy holds the loaded text behind
    // its id. The braces around 1 make an array.
    const OJson span = resolveSpanContents(Json{{"content_id", "c"}, {"k", {1}}}, {{"c", "t"}});
    const QString text = auditSpanJsonText(span);
    QCOMPARE(text, QStringLiteral("{\n  \"content_id\": \"c\",\n  \"content\": \"t\",\n  \"k\": [\n"
                                  "    1\n  ]\n}"));
    // With exceptions turned off, parse() returns a discarded value for bad text, so the check
    // fails without a throw.
    QVERIFY(!Json::parse(text.toStdString(), nullptr, false).is_discarded());
  }
};

YORB_TEST(AuditViewRulesTest)
#include "AuditViewRulesTest.moc"
