/*
 * Holds the display rules of the audit page as functions over JSON and plain numbers, plus the
 * geometry of the token chart. Formatters turn single values into texts, status looks and icons,
 * with a fallback for what they do not know. For the chart, auditSpanUsages gives one entry per
 * span, AuditTokenChartModel::layout takes the width and the count, and the other model methods
 * compute bars, zoom and hit tests from what it stored, so it has to run before them. For the span
 * sheet, pending content ids are collected, loaded texts are merged in by resolveSpanContents, and
 * the result is cut into lines by buildAuditJsonLines.
 */
#include "agentrun/AuditViewRules.h"

#include "agentrun/AuditReportData.h"
#include "core/i18n/Translations.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace yorb::agentrun {

namespace {

using json::Json;

const Json& member(const Json& map, const char* key) {
  return json::field(map, key);
}

// The JSON text of a value; broken UTF-8 is replaced rather than refused.
template <class J> QString encodeJson(const J& value, int indent = -1) {
  // The strict default of dump throws on invalid UTF-8. The false argument leaves characters
  // outside ASCII unescaped, and an indent of -1 puts everything on one line.
  return QString::fromStdString(value.dump(indent, ' ', false, J::error_handler_t::replace));
}

QString encodeJsonString(const QString& text) {
  return encodeJson(Json(text.toStdString()));
}

// Members are inserted in the iteration order of the source, which the ordered type then keeps.
AuditOrderedJson toOrdered(const Json& value) {
  if (value.is_object()) {
    AuditOrderedJson out = AuditOrderedJson::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = toOrdered(it.value());
    return out;
  }
  if (value.is_array()) {
    AuditOrderedJson out = AuditOrderedJson::array();
    for (const Json& item : value)
      out.push_back(toOrdered(item));
    return out;
  }
  // Scalars keep their exact kind (an unsigned stays unsigned, 17 stays apart from 17.0).
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  // Has to come before the integer test, which is true for unsigned numbers too: a value above the
  // signed maximum would otherwise be read as signed and turn negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  return nullptr;
}

void collectInto(const Json& value, QStringList& out, QSet<QString>& seen) {
  if (value.is_object()) {
    if (const std::optional<QString> id = nonEmptyAuditText(member(value, "content_id"))) {
      const auto content = value.find("content");
      // An id is pending only when its object has no content or a null one; an empty string counts
      // as content. It is marked as seen only when it is added, so an object with inline content
      // does not keep a later object with the same id from being collected.
      if ((content == value.end() || content->is_null()) && !seen.contains(*id)) {
        seen.insert(*id);
        out << *id;
      }
    }
    // Children are visited even when this object has an id of its own, since contents can be
    // nested.
    for (const Json& child : value)
      collectInto(child, out, seen);
  } else if (value.is_array()) {
    for (const Json& item : value)
      collectInto(item, out, seen);
  }
}

} // namespace

// ---- Header and report formatters

QString formatAuditDuration(std::optional<qint64> ms) {
  if (!ms) return QStringLiteral("—");
  // Negative values also end here and are printed as they are. The change of unit lies between
  // 999, "999ms", and 1000, "1.00s".
  if (*ms < 1000) return QString::number(*ms) + QStringLiteral("ms");
  // Whole hundredths, rounded half up: 48205 ms is 48.21s, which a double would miss.
  const qint64 hundredths = *ms / 10 + (*ms % 10 >= 5 ? 1 : 0);
  // The remainder is padded to two digits: 1050 ms is 105 hundredths and reads "1.05s", where an
  // unpadded 5 would read as "1.5s".
  return QStringLiteral("%1.%2s")
      .arg(hundredths / 100)
      .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString formatAuditClock(const Json& value, const QTimeZone& zone) {
  const QString text =
      value.is_string() ? QString::fromStdString(value.get<std::string>()) : json::textForm(value);
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (text.isEmpty() || !at.isValid()) return i18n::tr(u"chat_audit_detail_time_missing");
  // The time is converted to the given zone before printing: "10:00:00Z" reads "12:00:00" in a
  // zone two hours ahead. The date is dropped.
  return at.toTimeZone(zone).toString(QStringLiteral("HH:mm:ss"));
}

QString shortenAuditId(const Json& value) {
  const QString text = json::textForm(value);
  if (text.isEmpty()) return QStringLiteral("—");
  if (text.size() <= 20) return text;
  // Ten characters, the ellipsis and six more make 17, so a shortened id is shorter than any of
  // the ids that pass unshortened at the limit of 20.
  return text.left(10) + QChar(0x2026) + text.right(6);
}

bool isAuditQualityComplete(const Json& value) {
  if (value.is_null() || value.is_discarded()) return false;
  if (value.is_boolean()) return value.get<bool>();
  const QString s = json::textForm(value).toLower();
  // The comparison ignores case, and anything not listed, the number 1 included, counts as
  // incomplete.
  return s == u"complete" || s == u"completed" || s == u"captured" || s == u"true";
}

AuditStatusLook auditStatusLook(const Json& status) {
  const QString s = json::textForm(status).toLower();
  if (s == u"failed" || s == u"cancelled")
    return {YORB_TR_KEY("chat_audit_detail_status_failed"), AuditStatusTone::error};
  if (s == u"completed" || s == u"complete" || s == u"ok")
    return {YORB_TR_KEY("chat_audit_detail_status_completed"), AuditStatusTone::primary};
  if (s == u"partial")
    return {YORB_TR_KEY("chat_audit_detail_status_partial"), AuditStatusTone::tertiary};
  // Every other status, a missing one included, is shown as running.
  return {YORB_TR_KEY("chat_audit_detail_status_running"), AuditStatusTone::tertiary};
}

const std::array<AuditQualityRowSpec, 6>& auditQualityRows() {
  static const std::array<AuditQualityRowSpec, 6> rows = {{
      {"chat_audit_detail_quality_input", "input_complete"},
      {"chat_audit_detail_quality_output", "output_complete"},
      {"chat_audit_detail_quality_usage", "usage_complete"},
      {"chat_audit_detail_quality_tool_calls", "tool_calls_complete"},
      {"chat_audit_detail_quality_subagents", "subagents_complete"},
      {"chat_audit_detail_quality_raw_requests", "raw_requests_complete"},
  }};
  return rows;
}

bool auditQualityAllComplete(const Json& quality) {
  // A quality that is not an object becomes an empty one, whose rows all read as incomplete, so
  // the answer is false.
  const Json map = auditMap(quality);
  return std::all_of(auditQualityRows().begin(), auditQualityRows().end(),
                     [&](const AuditQualityRowSpec& row) {
                       return isAuditQualityComplete(member(map, row.qualityKey));
                     });
}

char32_t auditStatIcon(const QString& labelKey) {
  static const QHash<QString, char32_t> icons = {
      {QStringLiteral("chat_audit_detail_stat_model_calls"), 0xF497},
      {QStringLiteral("chat_audit_detail_stat_tool_calls"), 0xEF06},
      {QStringLiteral("chat_audit_detail_stat_input_token"), 0xF198},
      {QStringLiteral("chat_audit_detail_stat_output_token"), 0xF199},
      {QStringLiteral("chat_audit_detail_stat_cache_read"), 0xF3EC},
      {QStringLiteral("chat_audit_detail_stat_cache_hit_rate"), 0xF456},
      {QStringLiteral("chat_audit_detail_stat_total_token"), 0xE4C5},
  };
  // The keys above have to match those of auditStatItems; any other key gets this icon.
  return icons.value(labelKey, 0xE33D);
}

char32_t auditSpanKindIcon(const QString& kind) {
  if (kind == u"llm_request") return 0xEEA9;
  if (kind == u"tool_call") return 0xEF06;
  if (kind == u"subagent") return 0xEE36;
  if (kind == u"turn") return 0xE497;
  return 0xEEDD;
}

// ---- The span row

QString formatTokenCount(qint64 v) {
  // The largest unit is tested first. 1500 reads "1.5K" and 2000000 reads "2.0M"; values below
  // 1000, negative ones included, are printed whole.
  if (v > 999999999) return QString::number(double(v) / 1e9, 'f', 1) + QLatin1Char('B');
  if (v > 999999) return QString::number(double(v) / 1e6, 'f', 1) + QLatin1Char('M');
  if (v < 1000) return QString::number(v);
  return QString::number(double(v) / 1e3, 'f', 1) + QLatin1Char('K');
}

QString auditSpanUsageLine(const Json& span) {
  const Json usage = auditMap(member(span, "usage"));
  QStringList parts;
  // A side without a total adds nothing, so the arrow appears only when both sides have one. A
  // total of 0 is present and is shown.
  const auto part = [&](const char* side, QStringView labelKey) {
    const Json part = auditMap(member(usage, side));
    const Json& total = member(part, "total");
    if (!total.is_null() && !total.is_discarded())
      parts << json::textForm(total) + QLatin1Char(' ') + i18n::tr(labelKey);
  };
  part("input", u"chat_audit_detail_timeline_input");
  part("output", u"chat_audit_detail_timeline_output");
  return parts.join(QStringLiteral(" → "));
}

QString auditSpanDurationText(const Json& span) {
  const std::optional<qint64> d = auditInt(member(span, "duration_ms"));
  const QString kind = json::textForm(member(span, "kind"));
  if (!d)
    return i18n::tr(kind == u"llm_request" ? u"chat_audit_detail_llm_duration_unavailable"
                                           : u"chat_audit_detail_duration_missing");
  // A tool call of 0 ms whose start and end texts are equal is reported as imprecise instead of
  // "0ms". Two missing times compare equal as well and lead to the same text.
  if (*d == 0 && kind == u"tool_call" &&
      nonEmptyAuditText(member(span, "started_at")) == nonEmptyAuditText(member(span, "ended_at")))
    return i18n::tr(u"chat_audit_detail_duration_imprecise");
  return formatAuditDuration(d);
}

QString auditSpanTitle(const Json& span) {
  const QString name = json::textForm(member(span, "name"));
  return name.isEmpty() ? json::textForm(member(span, "kind")) : name;
}

// ---- The token chart

QList<AuditSpanUsage> auditSpanUsages(const QList<Json>& spans) {
  QList<AuditSpanUsage> out;
  out.reserve(spans.size());
  for (const Json& span : spans) {
    const Json usage = auditMap(member(span, "usage"));
    const auto total = [&](const char* side) {
      // Missing, unreadable and negative totals become 0, so the chart never gets a negative
      // height.
      return std::max<qint64>(auditInt(member(auditMap(member(usage, side)), "total")).value_or(0),
                              0);
    };
    // A span without usage still adds an entry, because the index in this list is the slot number
    // in the chart.
    out << AuditSpanUsage{total("input"), total("output")};
  }
  return out;
}

bool auditUsagePresent(const QList<AuditSpanUsage>& usages) {
  return std::any_of(usages.begin(), usages.end(),
                     [](const AuditSpanUsage& u) { return u.input >= 1 || u.output >= 1; });
}

void AuditTokenChartModel::layout(double availableWidth, int count) {
  // The margin is taken off here for the viewport and again below for the content inside it. The
  // floors of 1 keep a very narrow page from giving a zero or negative slot width, by which other
  // methods divide.
  viewport_ = std::max(availableWidth - 2 * kAuditChartMargin, 1.0);
  count_ = std::max(count, 0);
  fitSlot_ = count_ > 0 ? std::max((viewport_ - 2 * kAuditChartMargin) / count_, 1.0) : slotWidth;
}

double AuditTokenChartModel::contentWidth() const {
  return std::max(count_ * slot() + 2 * kAuditChartMargin, viewport_);
}

// Only the shown series count, so hiding the larger one rescales the bars of the other to the full
// height.
qint64 AuditTokenChartModel::maxVisibleValue(const QList<AuditSpanUsage>& usages) const {
  qint64 out = 0;
  for (const AuditSpanUsage& u : usages) {
    if (showInput) out = std::max(out, u.input);
    if (showOutput) out = std::max(out, u.output);
  }
  return out;
}

bool AuditTokenChartModel::toggleInput() {
  // The last shown series cannot be hidden; false tells the caller that nothing changed.
  if (showInput && !showOutput) return false;
  showInput = !showInput;
  return true;
}

bool AuditTokenChartModel::toggleOutput() {
  if (showOutput && !showInput) return false;
  showOutput = !showOutput;
  return true;
}

double AuditTokenChartModel::zoom(double factor, double offset) {
  const double current = slot();
  // The anchor is the fractional slot index at the middle of the viewport, measured with the old
  // slot width, so it has to be taken before the width changes. Leaving the margin aside, offset
  // 0, a viewport of 400 and slots of 20 give 10.
  const double anchor = (offset + viewport_ / 2 - kAuditChartMargin) / current;
  // The limits of 8 and 92 widen to take in the fitted width. A fitted slot of 3 lowers the
  // minimum to 3, and one of 190 raises the maximum to 190, so zooming can start from the fitted
  // view without a jump.
  const double lower = std::min(fitSlot_, 8.0);
  const double upper = std::max(fitSlot_, 92.0);
  fitAll = false;
  slotWidth = std::clamp(current * factor, lower, upper);
  return anchor;
}

double AuditTokenChartModel::scrollTargetFor(double anchor, double maxOffset) const {
  // The inverse of the anchor formula in zoom, using the new slot width. Continuing that example,
  // anchor 10 with slots of 40 gives 10 * 40 - 200 = 200, which keeps the same slot in the middle.
  // The upper bound is held at 0 or more because std::clamp needs ordered bounds.
  return std::clamp(anchor * slot() + kAuditChartMargin - viewport_ / 2, 0.0,
                    std::max(maxOffset, 0.0));
}

std::optional<int> AuditTokenChartModel::slotAt(double x) const {
  // Rounding down, not towards zero, makes a point just left of the first slot -1 and so a miss.
  // The range is checked before the conversion, so a huge value never reaches the int.
  const double index = std::floor((x - kAuditChartMargin) / slot());
  if (index < 0 || index >= count_) return std::nullopt;
  return int(index);
}

AuditSlotRange AuditTokenChartModel::visibleSlots(double offset) const {
  if (count_ == 0) return {};
  const double u = slot();
  const auto clampIndex = [&](double v) { return int(std::clamp(v, 0.0, double(count_ - 1))); };
  // The first index is rounded down and the last rounded up, so slots cut by an edge are included;
  // both are held within the existing slots.
  return {clampIndex(std::floor((offset - kAuditChartMargin) / u)),
          clampIndex(std::ceil((offset + viewport_ - kAuditChartMargin) / u))};
}

double AuditTokenChartModel::barGap() const {
  // The bars of a slot share 78% of its width. For a slot of 10 the group is 7.8; with two series
  // the gap is min(1.17, 1) = 1 and barWidth gives (7.8 - 1) / 2 = 3.4.
  const double group = std::max(0.78 * slot(), 0.8);
  return shownSeries() == 2 ? std::min(0.15 * group, 1.0) : 0.0;
}

double AuditTokenChartModel::barWidth() const {
  const double group = std::max(0.78 * slot(), 0.8);
  // The cap of 14 keeps bars slim in wide slots, and the divisor is held at 1 or more.
  return std::clamp((group - barGap()) / std::max(shownSeries(), 1), 0.4, 14.0);
}

QList<AuditChartBar> AuditTokenChartModel::bars(const QList<AuditSpanUsage>& usages, double height,
                                                double offset) const {
  QList<AuditChartBar> out;
  if (usages.isEmpty() || count_ == 0) return out;
  const double d = std::max(height - kAuditChartPlotTop - kAuditChartPlotBottom, 1.0);
  const double y0 = kAuditChartPlotTop + d;
  // At least 1, so usages that are all zero do not divide by zero.
  const double m = double(std::max<qint64>(maxVisibleValue(usages), 1));
  const double u = slot();
  const double b = barWidth();
  const double gap = barGap();
  const int r = shownSeries();
  const AuditSlotRange range = visibleSlots(offset);
  // The second bound covers a usage list shorter than the count last given to layout.
  for (int i = range.first; i <= range.last && i < usages.size(); ++i) {
    // Centres the group in its slot: with a slot of 10 and two bars of 3.4 with a gap of 1, it
    // starts 5 - 3.9 = 1.1 after the slot's left edge.
    double x = i * u + kAuditChartMargin + u / 2 - (r * b + std::max(r - 1, 0) * gap) / 2;
    const auto bar = [&](qint64 value, bool input) {
      AuditChartBar out1;
      out1.input = input;
      out1.slot = i;
      if (value == 0) {
        out1.stub = true;
        out1.rect = QRectF(x, y0 - 2, b, 2);
      } else {
        // A small value is raised to a height of 2 so that it stays visible. A zero has the same
        // height, and only the stub flag tells them apart.
        const double t = std::max(d * double(value) / m, 2.0);
        out1.rect = QRectF(x, y0 - t, b, t);
      }
      out << out1;
      // Moves on for the next series, so the order of the two calls below puts input left of
      // output.
      x += b + gap;
    };
    if (showInput) bar(usages[i].input, true);
    if (showOutput) bar(usages[i].output, false);
  }
  return out;
}

// ---- The span content sheet

QStringList collectPendingContentIds(const Json& value) {
  QStringList out;
  QSet<QString> seen;
  collectInto(value, out, seen);
  return out;
}

AuditOrderedJson resolveSpanContents(const Json& value, const QHash<QString, QString>& texts) {
  if (value.is_array()) {
    AuditOrderedJson out = AuditOrderedJson::array();
    for (const Json& item : value)
      out.push_back(resolveSpanContents(item, texts));
    return out;
  }
  if (!value.is_object()) return toOrdered(value);
  const std::optional<QString> id = nonEmptyAuditText(member(value, "content_id"));
  AuditOrderedJson out = AuditOrderedJson::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    // The content is left out at its own place and written right after `content_id` instead, so
    // the two stand together wherever the source had them.
    if (id && it.key() == "content") continue;
    out[it.key()] = resolveSpanContents(it.value(), texts);
    if (id && it.key() == "content_id") {
      // A loaded text wins over inline content. With neither, no content member is written, and a
      // null content without a loaded text stays null.
      if (const auto text = texts.constFind(*id); text != texts.cend())
        out["content"] = text->toStdString();
      else if (const auto inline_ = value.find("content"); inline_ != value.end())
        out["content"] = resolveSpanContents(*inline_, texts);
    }
  }
  return out;
}

QString auditSpanJsonText(const AuditOrderedJson& span) {
  // The indent of 2 matches the step per depth in auditJsonIndent, so the copied text and the
  // shown lines are indented alike.
  return encodeJson(span, 2);
}

QString auditJsonIndent(int depth) {
  return QString(std::max(depth, 0) * 2, QLatin1Char(' '));
}

// Walks the value depth first and returns its lines in reading order. The path grows by ".name"
// for a member and "[i]" for an item, so a nested line may have the path root + ".a[0].b". Array
// items are passed without a key and get no prefix.
QList<AuditJsonLine> buildAuditJsonLines(const AuditOrderedJson& value, int depth,
                                         const QString& path, bool trailingComma,
                                         const std::optional<QString>& key) {
  const QString indent = auditJsonIndent(depth);
  const QString keyPrefix = key ? encodeJsonString(*key) + QStringLiteral(": ") : QString();
  const QString comma = trailingComma ? QStringLiteral(",") : QString();
  const auto plain = [&](const QString& text) {
    AuditJsonLine line;
    line.text = text;
    line.depth = depth;
    line.path = path;
    // The opening line of an object or array carries this flag too, although the comma itself is
    // printed only after the closing bracket.
    line.trailingComma = trailingComma;
    return line;
  };
  QList<AuditJsonLine> out;
  // Only a string under the key "content" becomes a content line, which keeps its raw text beside
  // the encoded one. An object or array under that key is laid out like any other value.
  if (key && *key == u"content" && value.is_string()) {
    AuditJsonLine line = plain(QString());
    line.content = true;
    line.contentText = QString::fromStdString(value.get<std::string>());
    line.text = auditContentLineText(line);
    out << line;
    return out;
  }
  if (value.is_object()) {
    out << plain(indent + keyPrefix + QLatin1Char('{'));
    std::size_t left = value.size();
    for (auto it = value.begin(); it != value.end(); ++it) {
      const QString name = QString::fromStdString(it.key());
      // The count is lowered before the test: of two members the first sees 1 and gets a comma,
      // the last sees 0 and gets none.
      out << buildAuditJsonLines(it.value(), depth + 1, path + QLatin1Char('.') + name, --left > 0,
                                 name);
    }
    out << plain(indent + QLatin1Char('}') + comma);
    return out;
  }
  if (value.is_array()) {
    out << plain(indent + keyPrefix + QLatin1Char('['));
    for (std::size_t i = 0; i < value.size(); ++i)
      out << buildAuditJsonLines(value[i], depth + 1,
                                 path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                                 i + 1 < value.size());
    out << plain(indent + QLatin1Char(']') + comma);
    return out;
  }
  out << plain(indent + keyPrefix + encodeJson(value) + comma);
  return out;
}

// Rebuilds the line from its depth, raw text and comma flag, so these have to be set before the
// call, as buildAuditJsonLines does. Encoding turns line breaks into escapes, which keeps the
// result on one line.
QString auditContentLineText(const AuditJsonLine& line) {
  return auditJsonIndent(line.depth) + QStringLiteral("\"content\": ") +
         encodeJsonString(line.contentText) +
         (line.trailingComma ? QStringLiteral(",") : QString());
}

} // namespace yorb::agentrun
